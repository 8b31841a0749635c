// What happens to an editor page's document after an extraction started from it: the after-extraction dialog's
// choice carried out on the document, each as one undo step. The object replaces the current layer (10), is cut (11)
// or copied (12) into a new layer, is placed on a new background photo (101) or a generated one (103), or is copied
// into a new layer while its area on the source layer is filled from its surroundings and an editor command opens on
// that background layer (102, 104-111). Afterwards the extraction mask may become the document's selection.
// The dialogs are reached through IAfterExtractionUi (the main window; tests give scripted stand-ins); everything
// else here works on the document alone. Main thread; SmartExtend blocks it while the inpainting runs.
#pragma once

#include <memory>

class CChannel8;
class CHalvicImage16;
class COVDoc;
class COVHistory;
class COVLayer;

// The after-extraction dialog's action codes.
constexpr int AFTER_MAT_DELETE = 10;
constexpr int AFTER_MAT_SEPARATE = 11;
constexpr int AFTER_MAT_DUPLICATE = 12;
constexpr int AFTER_MAT_CHANGE_BACK = 101;
constexpr int AFTER_MAT_BLUR_BACK = 102;
constexpr int AFTER_MAT_PRESET_BACK = 103;
constexpr int AFTER_MAT_LAST_BACKGROUND_ACTION = 111; // 104..111: the background-layer commands after 102

// The dialogs' end codes.
constexpr int AFTER_MAT_END_OK = 5100;
constexpr int AFTER_MAT_END_CANCEL = 5101;
// A dialog that could not be created.
constexpr int AFTER_MAT_NO_DIALOG = -1;

struct AFTER_MATTING_CHOICE
{
    int nCode = 0;
    bool bKeepSelection = false;
};

class IAfterExtractionUi
{
public:
    virtual ~IAfterExtractionUi() = default;
    // Whether the after-extraction dialog exists in this build: without it an extraction started from an editor page
    // could only be thrown away, so the editor offers none.
    virtual bool HasAfterMattingDialog() const = 0;
    // The modal dialogs: their end codes, AFTER_MAT_NO_DIALOG when one cannot be created. The after-extraction dialog
    // fills the choice on OK.
    virtual int RunAfterMattingDialog(COVDoc& doc, const CHalvicImage16& extracted, AFTER_MATTING_CHOICE* pChoice) = 0;
    virtual int RunChangeBaseDialog(COVDoc& doc) = 0;
    virtual int RunGraphicBackDialog(COVDoc& doc, const CHalvicImage16& extracted) = 0;
    // The "unexpect" message.
    virtual void ShowUnexpected() = 0;
    // The busy cursor around a long step.
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

// What the caller does after the action: nothing more, show the dialog again (a background change cancelled), or
// report the failure; then select the free transform tool, or post the editor command to the page.
struct AFTER_MAT_OUTCOME
{
    enum RESULT
    {
        Done,
        AskAgain,
        Failed,
    } result = Done;
    bool bSelectTransformTool = false;
    unsigned int nEditorCommand = 0; // 0: none
};

// The 8-bit mask of the image's alpha (the high byte of each alpha); false when the channel cannot be sized.
bool StoreMask(const CHalvicImage16* pImage, CChannel8* pMask);

// The current layer becomes the extracted image, cropped when floating; false when its pixel count differs or a copy
// fails (the layer is then unchanged).
bool OnDeleteOutSide(COVDoc& doc, const CHalvicImage16& extracted);
// The object into a new floating layer "matLayer" on top, cropped to its pixels and made current; with bCut the
// object is then removed from the source layer (its alpha becomes 65535 - the object's). The source layer, or an
// empty pointer when its pixel count differs or a step fails - the document is then as it was.
std::shared_ptr<COVLayer> OnSplitToLayer(COVDoc& doc, const CHalvicImage16& extracted, bool bCut);
// Fills the masked area of the image from its surroundings (the mask grown by 2 pixels, the inpainting on this
// thread); false for an empty mask or when a step fails.
bool SmartExtend(CHalvicImage16* pImage, const CChannel8* pMask, IAfterExtractionUi* pUi);
// The object above the current layer and the background-change dialog: 1 done, -1 cancelled (the object layer
// removed again, the current layer restored), 0 failure.
int OnChangeBack(COVDoc& doc, const CHalvicImage16& extracted, bool bKeepSelection, IAfterExtractionUi& ui);
// The generated-background dialog: -1 cancelled, else 1.
int OnGraphicBack(COVDoc& doc, const CHalvicImage16& extracted, IAfterExtractionUi& ui);

// Carries out the choice on the document and records its undo step in the history; then the keep-selection rule.
AFTER_MAT_OUTCOME ApplyAfterMatting(COVDoc& doc, COVHistory& history, const CHalvicImage16& extracted,
                                    const AFTER_MATTING_CHOICE& choice, IAfterExtractionUi& ui);
