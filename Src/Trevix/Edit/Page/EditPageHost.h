// IEditPageHost: what an editor page asks of the main window: the start mode (which decides whether the page has a
// layers panel), the message box of the closing questions, deselecting the current tool, the current editor page
// (whose view the palette's tool changes), making the page current, handing a result back to the host plug-in,
// opening a matting page on a layer's image, the language list its menus offer, and the application commands of the
// menus (close the page, About, help, settings, skin, language). The main window implements it; tests give a recording
// host with scripted answers. Main thread only.
#pragma once

#include <wx/string.h>

class CHalvicImage16;
class CLocalize;
class CSEditPage;
class CSTabPage;
class IAfterExtractionUi;

// A matting page's completion callback: called with the matting page (a CMaskPage) when the user returns its result,
// with null when the user abandoned the extraction; true lets the matting page close.
using MaskingCallback = bool (*)(void* pMattingPage);
// The completion callback of an extraction started from an editor page (MaskingOver.cpp): the after-extraction
// dialog's choice is carried out on that page's document.
bool OnMaskingOverFromDoc(void* pMattingPage);

class IEditPageHost
{
public:
    // Message box icons and button sets, and the buttons a box answers with (-1: the box could not be shown).
    static constexpr int ICON_QUESTION = 2;
    static constexpr int ICON_ERROR = 3;
    static constexpr int BUTTONS_OK = 4;
    static constexpr int BUTTONS_YES_NO = 5;
    static constexpr int BUTTONS_YES_NO_CANCEL = 6;
    static constexpr int ANSWER_OK = 5100;
    static constexpr int ANSWER_CANCEL = 5101;
    static constexpr int ANSWER_YES = 5103;
    static constexpr int ANSWER_NO = 5104;
    static constexpr int ANSWER_NONE = -1;
    // Matting page kinds: the colour-key page, the in/out page and the in/out page started with a stroke.
    static constexpr int MASK_KIND_COLOR_KEY = 0;
    static constexpr int MASK_KIND_INOUT = 1;
    static constexpr int MASK_KIND_INOUT_STROKE = 2;

    virtual ~IEditPageHost() = default;

    virtual int GetStartMode() const = 0;
    // Shows the text in a modal message box with the icon and the button set; the pressed button's id.
    virtual int AskUser(const wxString& szText, int nIcon, int nButtons) = 0;
    // Deselects the current tool of the current editor page.
    virtual void ResetTool() = 0;
    // The current page when it is an editor page, else null: the tool palette changes the tool of its view.
    virtual CSEditPage* GetCurEditingPage() = 0;
    // Makes the page the current page of the main tab frame.
    virtual void ShowPage(CSTabPage* pPage) = 0;
    // Writes the image into the host plug-in's hand-over file and closes the program.
    virtual void SaveResultToPlugin(const CHalvicImage16& image) = 0;
    // The extraction road and the menus' languages. A host without matting pages opens none and answers false;
    // one without languages answers null.
    // Whether a matting page of the kind can be opened: the extraction items are enabled only then.
    virtual bool CanMaskImage(int /*nKind*/) const { return false; }
    // Opens a matting page of the kind on the image (the page copies it), with the completion callback and the
    // photo's path (null: none); true when the page is open and current.
    virtual bool MaskImage(const CHalvicImage16& /*image*/, int /*nKind*/, MaskingCallback /*pCallback*/,
                           const wchar_t* /*pszSourcePath*/)
    {
        return false;
    }
    // The interface languages found and the chosen one.
    virtual const CLocalize* GetLanguages() const { return nullptr; }
    // A file was saved: the album re-reads its folder, which may now hold it.
    virtual void RefreshCurDir() {}
    // The dialogs of the after-extraction actions; null when the host has none.
    virtual IAfterExtractionUi* GetAfterExtractionUi() { return nullptr; }
    // Makes the page current even while a matting page forbids switching.
    virtual void ReturnToPage(CSTabPage* pPage) { ShowPage(pPage); }

    // The application commands of the editor's menus. A host without them does nothing.
    // Closes the page as its tab's close button does: the page's OnClose decides, and a closed page is freed and
    // deleted before this returns.
    virtual void ClosePage(CSTabPage* /*pPage*/) {}
    virtual void ShowAbout() {}
    // Opens the user manual (the window's help request).
    virtual void ShowHelp() {}
    virtual void OpenSettings() {}
    // Stores the skin for the next start; null: the default skin.
    virtual void SetSkin(const wchar_t* /*pszName*/) {}
    // Stores the interface language for the next start; empty: the built-in texts.
    virtual void SetLanguage(const wchar_t* /*pszName*/) {}
};
