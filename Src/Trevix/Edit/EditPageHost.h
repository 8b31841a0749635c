// IEditPageHost: what an editor page asks of the main window: the start mode (which decides whether the page has a
// layers panel), the message box of the closing questions, deselecting the current tool, making the page current,
// and handing a result back to the host plug-in. The main window implements it; tests give a recording host with
// scripted answers. Main thread only.
#pragma once

#include <wx/string.h>

class CHalvicImage16;
class CSTabPage;

class IEditPageHost
{
public:
    // Message box icons and button sets, and the buttons a box answers with (-1: the box could not be shown).
    static constexpr int ICON_QUESTION = 2;
    static constexpr int BUTTONS_OK = 4;
    static constexpr int BUTTONS_YES_NO = 5;
    static constexpr int BUTTONS_YES_NO_CANCEL = 6;
    static constexpr int ANSWER_OK = 5100;
    static constexpr int ANSWER_CANCEL = 5101;
    static constexpr int ANSWER_YES = 5103;
    static constexpr int ANSWER_NO = 5104;
    static constexpr int ANSWER_NONE = -1;

    virtual ~IEditPageHost() = default;

    virtual int GetStartMode() const = 0;
    // Shows the text in a modal message box with the icon and the button set; the pressed button's id.
    virtual int AskUser(const wxString& szText, int nIcon, int nButtons) = 0;
    // Deselects the current tool of the current editor page.
    virtual void ResetTool() = 0;
    // Makes the page the current page of the main tab frame.
    virtual void ShowPage(CSTabPage* pPage) = 0;
    // Writes the image into the host plug-in's hand-over file and closes the program.
    virtual void SaveResultToPlugin(const CHalvicImage16& image) = 0;
};
