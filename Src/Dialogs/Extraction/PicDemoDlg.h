// The picture demo popup: a demonstration picture in a modal dialog sized to it, with a title, an optional line of
// text under the picture and one OK button across the bottom. The layout "IDD_DLG_DEMO" gives only OK (5100) and,
// by its size, the centre the popup is placed around. ShowPicDemo runs it. Main thread; the picture is drawn on the
// render thread under the sprite's lock.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CPicDemoDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_TEXT = 9999;
    // The picture's place, and what the popup adds around it.
    static constexpr int PICTURE_X = 10;
    static constexpr int PICTURE_Y = 40;
    static constexpr int EXTRA_WIDTH = 20;
    static constexpr int EXTRA_HEIGHT = 80;
    static constexpr int TEXT_HEIGHT = 20;
    // The text line stands this far above the popup's bottom edge.
    static constexpr int TEXT_BOTTOM = 50;

    // The strings are not copied: they must outlive DoModal. A null title keeps the layout's; a null text shows
    // no text line.
    CPicDemoDlg(const wchar_t* pszPicture, const wchar_t* pszTitle, const wchar_t* pszText);
    ~CPicDemoDlg() override;

    // Sizes the popup to the picture around the centre of its layout rectangle and places the close button, OK and
    // the text line.
    void MoveDlg();

    const CHalvicImage8& GetPicture() const { return m_imgPicture; }
    // The text line, or null when there is none.
    CSStaticText* GetTextLine() { return m_bText ? &m_textLine : nullptr; }

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;

private:
    const wchar_t* m_pszPicture;
    const wchar_t* m_pszTitle;
    const wchar_t* m_pszText;
    CHalvicImage8 m_imgPicture;
    CSStaticText m_textLine;
    bool m_bText = false;
};

// Shows the picture (a path) under the title (null: the layout's) with the text line (null: none). Returns 5100 for
// OK, 5101 for the close button or Escape, 0 when the popup could not be made or the picture, title or text could
// not be loaded or rendered. bUnused has no effect.
int ShowPicDemo(const wchar_t* pszPicture, const wchar_t* pszTitle, bool bUnused, const wchar_t* pszText);
