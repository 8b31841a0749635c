// CDialogSprite: the base of every modal dialog. A dialog is a popup sprite over the main window, built from a named
// layout file ("rc/<name>.xrc" under the resource folder): each control of the layout becomes a sprite control at
// the layout's place, 30 pixels down, under a 25-pixel title strip with a centred title and a close button, on a
// nine-slice frame. DoModal shows it and runs a nested loop of the window until an end code is set. Controls and
// member variables exchange values through the data pairs (AddUpdateDataPair, UpdateData; DialogDataExchange.cpp).
// Usage: construct, Create with the layout name and an empty rectangle (centred), set input members, DoModal, read
// output members when it returned ID_OK. A dialog object serves one run.
// Threads: Create, DoModal and every handler run on the main thread; RenderBaseLayer on the render thread under the
// sprite's own lock. The teardown at the end of DoModal holds the render lock and the sprite lock, so the render
// thread never paints a dialog that is being freed.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/DialogControl.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"

class CSMenu;
class CWindowSpriteCore;
struct DIALOG_LAYOUT;

// Control types of a layout, by the window library's class of the control.
constexpr int CTRL_TYPE_UNKNOWN = 0;
constexpr int CTRL_TYPE_STATIC = 1;   // wxStaticText -> CSStaticText
constexpr int CTRL_TYPE_BUTTON = 2;   // wxButton -> CSButton
constexpr int CTRL_TYPE_EDIT = 3;     // wxTextCtrl -> CEditSprite
constexpr int CTRL_TYPE_LIST = 4;     // wxListBox -> CFlatSimpleList
constexpr int CTRL_TYPE_CHECK = 5;    // wxCheckBox -> CSCheckBox
constexpr int CTRL_TYPE_SLIDER = 6;   // wxSlider -> CSliderSprite
constexpr int CTRL_TYPE_RADIO = 7;    // wxRadioBox, wxRadioButton -> CSRatioButton

// Binding types of the data exchange.
constexpr int DATA_TYPE_INT = 1;      // int32_t
constexpr int DATA_TYPE_TEXT = 2;     // VAR_STR
constexpr int DATA_TYPE_UINT = 3;     // uint32_t, refused when negative
constexpr int DATA_TYPE_RANGE = 4;    // int32_t within [min, max]

// Message a dialog posts to itself every N frames while its frame timer runs (wParam N).
constexpr uint32_t MSG_DIALOG_FRAME_TIMER = 101;

// One control of the layout.
struct _CTRL_INFO_
{
    int nType = CTRL_TYPE_UNKNOWN;
    wxRect rect;                        // the layout's place moved 30 pixels down: the control's place in the dialog
    int nID = -1;                       // the layout id
    std::wstring szLabel;               // at most 255 characters, as the layout gives it
    CDialogControl* pCtrl = nullptr;    // the control made for it; null until CreateEachCtrl made it
};

// One binding of a control to a member variable.
struct _DATA_PAIR_
{
    size_t nCtrl = 0;          // index in the control list
    void* pVariable = nullptr; // int32_t, uint32_t or VAR_STR by the type
    int nType = 0;             // DATA_TYPE_*
    int nMax = 0;              // inclusive bounds of DATA_TYPE_RANGE
    int nMin = 0;
};

class CDialogSprite : public CPopupSprite
{
public:
    // The fixed control ids of every layout; the base acts on OK and Cancel only.
    static constexpr unsigned int ID_OK = 5100;
    static constexpr unsigned int ID_CANCEL = 5101; // also the close button's
    static constexpr unsigned int ID_YES = 5103;
    static constexpr unsigned int ID_NO = 5104;
    static constexpr unsigned int ID_APPLY = 1049;

    // Height of the title strip the dialog adds above the layout, and how far the controls move down.
    static constexpr int TITLE_HEIGHT = 25;
    static constexpr int CONTROL_OFFSET_Y = 30;
    // Z-order of the first dialog; each dialog shown lies one above the one it was opened from.
    static constexpr int FIRST_Z_ORDER = 160;
    // Title: centred at this height, at most the dialog's width less this margin; texts of MAX_TITLE characters or
    // more are cut to MAX_TITLE - 2 and two dots.
    static constexpr int TITLE_Y = 9;
    static constexpr int TITLE_MARGIN = 40;
    static constexpr size_t MAX_TITLE = 255;
    // The close button's square at the top right.
    static constexpr int CLOSE_SIZE = 31;
    // A press above this line (dialog coordinates) outside any control drags the dialog.
    static constexpr int DRAG_STRIP_HEIGHT = 40;
    // Rows of the title shading, and its strength out of 256.
    static constexpr int SHADE_ROWS = 32;
    static constexpr int SHADE_WEIGHT = 120;
    // Dialogs under this many pixels (or flagged translucent) are drawn at most this opaque.
    static constexpr int SMALL_DIALOG_PIXELS = 200000;
    static constexpr int SMALL_DIALOG_ALPHA = 220;
    // Fade-in time, and the pause after the loop that lets the fade effect's first frame reach the screen.
    static constexpr uint32_t FADE_IN_MS = 100;
    static constexpr int CLOSE_PAUSE_MS = 50;
    // Animation kinds.
    static constexpr uint32_t ANIM_NONE = 0;
    static constexpr uint32_t ANIM_FADE_IN = 1;
    static constexpr uint32_t ANIM_FADE_OUT = 2;
    // Characters a control's text is read into.
    static constexpr int VALUE_CHARS = 4096;

    CDialogSprite();
    ~CDialogSprite() override;

    // Builds the dialog from the layout szName: an empty rectangle (width 0) centres it on the main window, any
    // other is used unchanged. Hidden afterwards. False, with nothing shown, when the layout is missing or broken,
    // holds a control class outside the table, a control or the close button cannot be made, or "defwndicon.png" or
    // "dialogframe.png" does not load.
    bool Create(const std::wstring& szName, wxRect rect);
    // Shows the dialog modally; the end code, or 0 when OnInitDialog failed (the dialog is then released unshown).
    int DoModal();

    // The control of the first layout control with this layout id, or null.
    CDialogControl* GetDlgItem(unsigned int nID) const;
    // The layout control with this layout id, or null.
    const _CTRL_INFO_* GetCtrlInfo(unsigned int nID) const;
    const std::vector<_CTRL_INFO_>& GetControls() const { return m_rgCtrls; }
    // Pops the menu, owned by the dialog, at the right end of the top edge of control nID (the place of a list
    // button's menu); nothing when the control is missing or the menu is empty.
    void PopupMenuBeside(unsigned int nID, CSMenu* pMenu);
    // Releases the controls, the data pairs and the canvases; the close button stays.
    void Free(bool bAll) override;
    bool IsNeedClose() const override { return m_nEndCode != 0; }
    bool WantsBackdrop() const override { return m_bBackdrop; }
    int GetEndCode() const { return m_nEndCode; }
    // The layout's size: its client size and the title strip.
    wxSize GetLayoutSize() const { return m_sizeLayout; }
    const std::wstring& GetTitle() const { return m_szTitle; }
    // The name of the layout the dialog was built from (empty before Create).
    const std::wstring& GetLayoutName() const { return m_szLayout; }
    // Replaces the title (MAX_TITLE characters or more are cut to MAX_TITLE - 2 and two dots) and renders it bold
    // within nMaxWidth pixels (0: the dialog's width less TITLE_MARGIN); false, with the old title kept, when it
    // cannot be rendered.
    bool SetTitle(const std::wstring& szTitle, int nMaxWidth = 0);
    CSButton& GetCloseButton() { return m_btnClose; }
    // The frame picture ("dialogframe.png"); its pixel (5, 5) is the dialog's background colour.
    const CHalvicImage8& GetFramePicture() const { return m_imgFrame; }

    // The strip for the bottom buttons: (1, height - 30, width - 2, 29).
    wxRect GetBottomButtonArea() const;
    // OK (5100) and Cancel (5101) side by side in the bottom strip; nothing for a control the layout lacks.
    void ArrangeOKCancel();
    // Enables or disables the first control with layout id nID, a button with its dimmed look; nothing when the
    // layout has no such control.
    void EnableControl(unsigned int nID, bool bEnable);

    // Binds the first control with layout id nID to a variable (DATA_TYPE_*; nMax and nMin for DATA_TYPE_RANGE).
    // Nothing is recorded when the layout has no such control.
    void AddUpdateDataPair(unsigned int nID, void* pVariable, int nType, int nMax, int nMin);
    size_t GetDataPairCount() const { return m_rgDataPairs.size(); }

    // Overridable steps of a dialog.
    virtual void OnCancel();
    // Reads the controls back (UpdateData(true)); ends with ID_OK when they were all accepted.
    virtual void OnOK();
    // bSave: controls into variables, else variables into controls. False at the first binding whose control is
    // missing or whose value is refused (the user is told); the bindings before it are already exchanged.
    virtual bool UpdateData(bool bSave);
    virtual void OnBtnClicked(unsigned int nID);
    // Gives the keyboard focus to the OK button when there is one.
    virtual void OnSetDefaultFocus();
    // Runs inside DoModal before the dialog is shown, with the controls made; false ends the run with 0.
    virtual bool OnInitDialog();
    // Runs last in DoModal, after the dialog is taken off the window, with the run's end code (0 when
    // OnInitDialog failed); nothing here.
    virtual void OnModalEnded(int nEndCode);

    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLossMouseCapture() override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool AcceptFocus() override { return true; }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // The z-order the next dialog created gets.
    static int GetNextZOrder();
    // The window dialogs open on: the main window, or the window a test put in its place (null: the main window).
    static CWindowSpriteCore* GetDialogWindow();
    static void SetDialogWindow(CWindowSpriteCore* pWindow);

protected:
    // Fills the control list from the layout's controls, in the layout's order (children before their parent).
    void EnumEachCtrl(const DIALOG_LAYOUT& layout);
    // Makes the sprite control of every layout control; false at the first that cannot be made.
    bool CreateEachCtrl();
    void SetEndCode(int nCode) { m_nEndCode = nCode; }
    // Posts MSG_DIALOG_FRAME_TIMER to the dialog every nPeriod frames; 0 stops it.
    void SetFrameTimer(int nPeriod) { m_nFramePeriod = nPeriod; }
    // The text of a string-table key when the table has it, else the text itself.
    static std::wstring TextOrKey(const std::wstring& szText);

    bool m_bBackdrop = false;     // dim the window under the dialog; no dialog of the system sets it
    bool m_bFadeOut = true;       // leave a fade effect over the dialog's place when it closes
    bool m_bTranslucent = false;  // cap the alpha also on a large dialog
    CHalvicImage8 m_icon;         // the window icon picture

private:
    // The centred rectangle on the dialog window's canvas for a dialog of this size.
    wxRect CentredRect(wxSize size) const;
    // The fade step of RenderBaseLayer; sets the redraw flag while the fade runs.
    void StepAnimation(unsigned int now);
    void PaintFrame();
    // Takes the dialog off the window and releases it (render lock, then the sprite lock).
    void TearDown();
    // One binding exchanged; false stops the exchange.
    bool SaveBinding(const _DATA_PAIR_& pair, CDialogControl* pCtrl);
    void LoadBinding(const _DATA_PAIR_& pair, CDialogControl* pCtrl);

    CWindowSpriteCore* m_pDialogWnd = nullptr;
    bool m_bCreated = false; // Create succeeded and the run has not ended
    wxSize m_sizeLayout;
    std::wstring m_szLayout;
    std::vector<_CTRL_INFO_> m_rgCtrls;
    std::wstring m_szTitle;
    CHalvicImage8 m_imgTitle;
    CHalvicImage8 m_imgFrame;
    CSButton m_btnClose;
    std::atomic<int> m_nEndCode{0};
    int m_nFrameCounter = 0;
    std::atomic<int> m_nFramePeriod{0};
    bool m_bDragging = false;
    wxPoint m_ptDragOrigin;
    std::vector<_DATA_PAIR_> m_rgDataPairs;
};
