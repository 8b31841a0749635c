// CSMainTabFrame: the main window's page container: a tab frame whose pages are the album page (first, when there is
// one), an editor page per open photo and the matting pages opened from them. Beside the tab frame it has its own
// frame picture, a "Go Album" button that brings the album back once its title has scrolled out of the strip, a close
// button over the title of the hovered editor page, a preview tip of a hidden editor page, wider title slots, no
// switching by the user while a matting page is current, a return to the album when an editor page closes, and photo
// files dropped on it opened as editor pages.
// The main window creates it and lays it out; the close, open and preview requests go to its host (the main window).
// Threads: main thread, as the tab frame; the render thread only draws it.
#pragma once

#include <wx/string.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"

// What the main tab frame asks of the main window.
class IMainTabFrameHost
{
public:
    virtual ~IMainTabFrameHost() = default;
    // Closes an editor or matting page (it may refuse: false) and takes it out of the frame.
    virtual bool OnClosePage(CSTabPage* pPage) = 0;
    // The set of editor pages changed: the crash-recovery status is written again.
    virtual void OnEditPageChanged() = 0;
    // Opens a photo file in a new editor page, or a project file in its page; false when nothing was opened (the
    // user was told why).
    virtual bool DevelopFile(const wxString& szPath) = 0;
    // The thumbnail an editor page's view keeps of its photo, or null when it has none.
    virtual const CHalvicImage8* GetPagePreview(CSTabPage* pPage) = 0;
};

class CSMainTabFrame : public CSTabFrame
{
public:
    static constexpr unsigned int GO_ALBUM_ID = 10;
    static constexpr unsigned int CLOSE_ID = 11;
    // Title area: from TITLE_LEFT (room for the Go-Album button) to the width less the base's right margin.
    static constexpr int MAIN_TITLE_LEFT = 150;
    // A title slot is the title picture's width plus this.
    static constexpr int MAIN_SLOT_PADDING = 65;
    // The Go-Album button's place on the strip.
    static constexpr int GO_ALBUM_X = 45;
    static constexpr int GO_ALBUM_Y = 6;
    static constexpr int GO_ALBUM_WIDTH = 100;
    static constexpr int GO_ALBUM_HEIGHT = 20;
    // The close button: its side, its distance left of a slot's right edge and its row.
    static constexpr int CLOSE_SIZE = 16;
    static constexpr int CLOSE_RIGHT = 20;
    static constexpr int CLOSE_Y = 8;
    // The preview tip of a hidden editor page stands this far below the frame's top.
    static constexpr int PREVIEW_Y = 40;
    // The part of the canvas the frame's own pixels cover: everything within this margin of its left, right and
    // bottom edges, and of the strip's bottom.
    static constexpr int BORDER_MARGIN = 10;

    explicit CSMainTabFrame(IMainTabFrameHost* pHost = nullptr);
    ~CSMainTabFrame() override;

    void SetHost(IMainTabFrameHost* pHost) { m_pHost = pHost; }

    // The tab frame's creation, then the frame picture "maintabframe.png" of the skin folder: false when either
    // fails.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder) override;
    // The scroll buttons, then the Go-Album button and the (hidden) close button.
    bool OnCreate() override;
    using CSTabFrame::MoveSprite;
    void MoveSprite(int x, int y, int w, int h) override;
    const CHalvicImage8* GetResFrame() override;
    // The base switch; then user switching is on exactly when the new page is not a matting page.
    bool SetCurPage(CSTabPage* pPage, bool bForce) override;
    // Slots of title width + MAIN_SLOT_PADDING.
    void GetPageTitlePos(int nIndex, int* pLeft, int* pRight) override;
    // The base rule, then the Go-Album button shown exactly when the album title has scrolled out of the strip.
    void UpdateButtons() override;
    // Takes a page out; closing an editor page (with the album first and three pages or more) returns to the album.
    void RemovePage(CSTabPage* pPage);
    // Hides the Go-Album button for good: the first page is no album page (a start without album).
    void RemoveAlbumPageButton();
    bool HasAlbumPage() const { return m_bHasAlbumPage; }

    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    // Close button (11) and Go-Album button (10), then the base (scroll buttons).
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Photo and project files dropped anywhere on the frame open as editor pages, in the order given, unless a
    // matting page is current; a child that takes drops itself (over it) has them first. Other files are skipped.
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override;
    // What a drag over the frame is told, so the window lets the drop come: files are welcome unless a matting page
    // is current.
    bool OnDragOver(wxPoint pt) override;
    // Whether a dropped file is one the frame opens: a photo or a project by its name.
    static bool IsOpenedOnDrop(const wxString& szPath);
    // Whether a changed rectangle touches the frame's own drawing: always during a page switch and while no page is
    // shown; otherwise only outside the interior the current page covers.
    bool InValidRectangle(wxRect rect) override;
    void Free(bool bAll) override;

    CSButton& GetGoAlbumButton() { return m_btnGoAlbum; }
    CSButton& GetCloseButton() { return m_btnClose; }

    // Page kinds by the sprite kind bits.
    static bool IsEditPage(const CSprite* pPage);
    static bool IsMaskPage(const CSprite* pPage);
    static bool IsAlbumPage(const CSprite* pPage);

private:
    CHalvicImage8 m_imgFrame;
    CSButton m_btnGoAlbum;
    CSButton m_btnClose;
    bool m_bHasAlbumPage = true;
    IMainTabFrameHost* m_pHost = nullptr;
};
