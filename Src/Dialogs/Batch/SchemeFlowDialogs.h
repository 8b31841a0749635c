// The two dialogs of the history's scheme flow that come with other work, as the flow reaches them: the batch dialog
// that runs a confirmed scheme starting with the current photo, and the question how a recorded image-size step
// applies to other photos. Each registers itself when it exists; until then the flow offers nothing that would need
// it (the make-scheme dialog's OK stays disabled without a batch dialog; without the question, histories holding a
// replayable image-size step cannot start the flow). Tests register stand-ins. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CAutoSchemeSteps;
class CHalvicImage16;

// Step id of the image-size operation, whose record the question edits.
constexpr uint16_t SCHEME_STEP_IMAGE_SIZE = 12;

// The batch dialog as the scheme flow drives it: made, given its output folder (only when the photo has a source
// path), the scheme and the current photo, then run modally. The photo's image belongs to the caller and lives
// until Run has returned.
class ISchemeBatchDialog
{
public:
    virtual ~ISchemeBatchDialog() = default;
    virtual void SetOutputFolder(const std::wstring& szFolder) = 0;
    virtual void SetScheme(std::shared_ptr<CAutoSchemeSteps> pScheme) = 0;
    // A list row whose picture is already in memory: its shown name, the source path (may be empty) and the image.
    // False when the row was not taken.
    virtual bool AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage) = 0;
    // Creates the dialog from its layout and runs it modally; the end code (0 when it could not be created).
    virtual int Run() = 0;
};

using SchemeBatchDialogFactory = std::function<std::unique_ptr<ISchemeBatchDialog>()>;
// Registers the batch dialog's factory; an empty one takes the registration back.
void RegisterSchemeBatchDialog(SchemeBatchDialogFactory factory);
bool HasSchemeBatchDialog();
// A new batch dialog, or null when none is registered or it cannot be made.
std::unique_ptr<ISchemeBatchDialog> MakeSchemeBatchDialog();

// Asks how an image-size step applies to other photos and writes the answer into its record (nLength bytes);
// true on OK.
using ImageSizeQuestion = std::function<bool(uint8_t* pParam, int nLength)>;
// Registers the question; an empty one takes the registration back.
void RegisterImageSizeQuestion(ImageSizeQuestion question);
bool HasImageSizeQuestion();
// Runs the registered question; false when none is registered, the record is missing or the user cancelled.
bool AskImageSizeType(uint8_t* pParam, int nLength);
