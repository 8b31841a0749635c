// CTextTool: the text tool, registry id 12. A left click where no text layer lies makes a new text layer there; a
// click on a text layer (never the bottom one) picks it up. While a layer is open the keys edit its text at a caret,
// a click in the frame places the caret, a drag outside it moves the layer, the panel sets face, size, colour,
// underline, italic, bold, alignment, line spacing and smoothing, and every change renders the text into the layer's
// image at once. The confirm box or a double click records one step "hisText" (the whole document for a new layer,
// the layer for a picked-up one) and writes the settings back as the next layer's defaults; leaving otherwise asks
// "textConfirm" and confirms, removes (new) or restores (picked up) the layer.
// The font list and the font menu are filled by the font thread (TextToolHelpThread.h), which the tool starts in
// start mode 0; TextToolFonts.cpp holds that half of the class.
// The open layer is held by a shared pointer and looked up in the document before each use: when undo, redo or the
// layers panel took it out, the tool closes it and touches it no more.
// Threads: main thread, except OnRender (render thread, under the view's sprite lock, under which the main thread
// changes what it reads) and the font thread's AddFont, SortFont and PrepareFontMenu.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "Lib/ImageCore/Document/TextLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/TextRasterizer.h"
#include "Src/Trevix/Tools/Text/TextLayout.h"
#include "Src/Trevix/Tools/Tool.h"

class COVDoc;
class CTextToolHelpThread;

class CTextTool : public CTool
{
public:
    // The panel's items, and the cells of "texttool.png".
    static constexpr uint32_t ITEM_FONT = 30001;
    static constexpr uint32_t ITEM_SIZE = 30002;
    static constexpr uint32_t ITEM_COLOR = 30003;
    static constexpr uint32_t ITEM_UNDERLINE = 30004;
    static constexpr uint32_t ITEM_ITALIC = 30005;
    static constexpr uint32_t ITEM_BOLD = 30006;
    static constexpr uint32_t ITEM_ALIGN = 30007;
    static constexpr uint32_t ITEM_LINESPACE = 30008;
    static constexpr uint32_t ITEM_SMOOTH = 30009;
    static constexpr int ICON_CELL = 24;
    static constexpr int ICON_COUNT = 10;
    static constexpr int ICON_UNDERLINE = 0;
    static constexpr int ICON_ITALIC = 1;
    static constexpr int ICON_BOLD = 2;
    static constexpr int ICON_ALIGN_FIRST = 3;
    static constexpr int ICON_LINESPACE = 6;
    static constexpr int ICON_SMOOTH_ON = 7;
    static constexpr int ICON_SMOOTH_OFF = 8;
    static constexpr int ICON_CONFIRM = 9;
    // Menu commands: the line spacing s has 3000801 + s / 10; the font at index i has 30001000 + i.
    static constexpr uint32_t ID_FONT = 30001;
    static constexpr uint32_t CMD_SPACE_FIRST = 3000800;
    static constexpr uint32_t CMD_SPACE_END = 3000900;
    static constexpr uint32_t CMD_FONT_FIRST = ID_FONT * 1000;
    static constexpr uint32_t CMD_FONT_END = (ID_FONT + 1) * 1000;
    // Text limits: typed characters, and pasted or picked-up ones.
    static constexpr int MAX_TYPED = 1024;
    static constexpr int MAX_PASTED = 1023;
    // The settings' ranges (a hand-edited settings file is clamped into them).
    static constexpr int MIN_SIZE = 1;
    static constexpr int MAX_SIZE = 256;
    static constexpr int MAX_ALIGNMENT = 2;
    static constexpr int MIN_LINESPACE = -10;
    static constexpr int MAX_LINESPACE = 70;
    static constexpr int LINESPACE_STEP = 10;
    // The face the settings fall back to when they name none.
    static const wchar_t* const DEFAULT_FACE;

    // One face of the font list: its name and its preview (black, alpha the coverage of "ABCdef").
    struct _FONT_
    {
        wchar_t szName[TEXT_SET_FONT_LEN] = {};
        CHalvicImage8 bmpPreview;
    };
    using _CHAR_ = TEXT_CHAR;
    using _LINE_ = TEXT_LINE;

    CTextTool();
    ~CTextTool();

    // ---------------------------------------------------------------- the tool interface
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt) override;
    void OnLossCapture() override;
    bool OnEnterTool() override;
    void OnLeaveTool() override;
    // The tool, its panel, icons and menus; starts the font thread in start mode 0. False at the first failing step.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Waits for and deletes the font thread, empties the font list, the font menu and the character list, and lets
    // the menus forget their window.
    void Free() override;

    // ---------------------------------------------------------------- editing
    void UpdatePanel();
    // The topmost text layer above the bottom one whose rectangle holds the document point, or null.
    std::shared_ptr<COVLayer> GetLayerUnderPoint(wxPoint pt) const;
    // A new, empty text layer at the document point with the stored settings, just above the current layer.
    std::shared_ptr<CTextLayer> CreateNewTextLayer(wxPoint pt);
    void BackupLayer();
    void RestoreLayer();
    // The characters from the open layer's text block (at most 1023, line breaks and codes from 32 on).
    void CopyAllChars();
    void ChangeCursorPosByPoint(wxPoint pt);
    void AddChar(uint32_t ch);
    void DeleteChar(int nIndex);
    void Paste();
    void PopupSpaceMenu();
    void OnFontChanged();
    static bool CreateFont(TEXT_FONT* pFont, const TEXT_SET& set);
    // Renders missing (bRerender: all) glyphs, lays the text out, renders it into the layer and rewrites its text.
    void UpdateText(bool bRerender);
    void ConfirmTextLayer();
    // Whether a layer is open; closes it first when the document no longer holds it.
    bool HasOpenLayer();
    // The stored settings of a new layer, each clamped into its range.
    static TEXT_SET ReadSettings();
    static void WriteSettings(const TEXT_SET& set);

    // ---------------------------------------------------------------- font list and menu (TextToolFonts.cpp)
    bool AddFont(const wxString& szName);
    bool SortFont();
    void PrepareFontMenu();
    void WaitEnumFonts();
    void PopupFontMenu();
    // The font command of the id (from CMD_FONT_FIRST up to CMD_FONT_END).
    void ChooseFont(uint32_t nCommand);
    // Which start mode the tool is created in: the main window's unless a test put another question in its place
    // (an empty function restores it).
    static void SetStartModeSource(std::function<int()> fnSource);

    CPanelSprite m_Panel;
    CHalvicImageList m_Icons;
    std::shared_ptr<CTextLayer> m_pTextLayer;  // the open layer; owned by the document
    TEXT_SET* m_pTextSet = nullptr;            // the open layer's settings
    bool m_bNewLayer = false;
    // The menus are made with the tool and deleted by Free while their window still stands (a menu opened once
    // belongs to that window's sprite lists).
    std::unique_ptr<CSMenu> m_menuSpace;
    std::unique_ptr<CSMenu> m_menuFont;
    COVDoc* m_pDoc = nullptr;                  // the view's document; not owned
    std::vector<std::shared_ptr<_FONT_>> m_rgpFonts;
    TextChars m_rgpChars;
    TEXT_FONT m_Font;
    int m_nPos = 0;
    std::vector<TEXT_LINE> m_rgLines;
    CTextToolHelpThread* m_pThread = nullptr;  // the running font thread; null once it finished its work
    std::mutex m_Mutex;                        // guards m_pThread
    wxRect m_rcFrame;                          // document points
    int m_nHitState = -1;                      // -1 no layer, 0 caret, 1 move, 2 confirm
    bool m_bDragging = false;
    wxPoint m_ptDragStart;
    wxPoint m_ptLayerStart;
    wxRect m_rcConfirm;                        // view points
    bool m_bEdited = false;
    bool m_bUntouched = false;
    CHalvicImage16 m_BackupImage;
    wxPoint m_ptBackupPos;
    wchar_t m_szBackupText[TEXT_LAYER_TEXT_LEN] = {};
    TEXT_SET m_BackupSet;
    // Glyphs rendered since creation: the re-rendering rules are measured by it.
    int m_nGlyphRenders = 0;

private:
    bool CreatePanelItems();
    bool StartFontThread();
    // Closes the open layer without asking: the characters go, nothing is recorded.
    void CloseLayer();
    // Takes the open layer out of the document without a step and forgets it.
    void RemoveOpenLayer();
    // The frame, its view rectangle and the confirm box from the open layer's place and size; under the view lock.
    void UpdateFrame();
    // The document point of a view point.
    wxPoint DocPoint(wxPoint ptView) const { return ScreenToLogic(ptView); }
    // Runs fn under the view's sprite lock, which the render pass holds while OnRender reads the tool.
    void UnderViewLock(const std::function<void()>& fn);
    // The bottom-right corner of a panel item in window coordinates.
    wxPoint PanelItemCorner(uint32_t nItem) const;
    void DeselectTool();

    std::unique_ptr<CTextToolHelpThread> m_pThreadOwner; // joined and deleted by Free
    wxSize m_sizeLayer;  // the open layer's image size, for the render pass
    wxRect m_rcShown;    // the frame in view points
};

// The sort order of two font list entries (pointers to shared pointers of _FONT_): their names compared code unit by
// code unit, so every upper-case initial sorts before every lower-case one.
int CompareFontsName(const void* a, const void* b);
