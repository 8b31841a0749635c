// CSStaticText: the label control of the sprite toolkit. It shows a block of text wrapped once, when the text is
// set, at the control's width; a control lower (or else narrower) than 5 pixels shows a two-pixel grey separator
// line instead. It takes no input, never takes the focus and posts nothing. Dialog data exchange sets and reads its
// text.
// Threads: setters on the main thread; the render step on the render thread under the sprite's own lock, under
// which the text and its picture are also replaced.
#pragma once

#include <string>

#include "Lib/RenderWindow/Core/DialogControl.h"

class CSStaticText : public CDialogControl
{
public:
    // Below this height (or, failing that, width) the control is a separator.
    static constexpr int SEPARATOR_LIMIT = 5;

    CSStaticText();
    ~CSStaticText() override;

    // Stores the text (null: empty), the style (kept, without behaviour) and the font size (points; 0 = the default
    // size), renders the text wrapped at the rectangle's width and only then creates the sprite. False when the
    // text cannot be rendered or the sprite cannot be created.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                const wchar_t* pszText, int nStyle, int nFontSize);
    // A new text (null: empty), wrapped at the current width with the stored size and shown at the next frame.
    // False when it cannot be rendered: the old picture stays while the stored text is the new one.
    bool SetText(const wchar_t* pszText);
    const std::wstring& GetText() const { return m_szText; }
    int GetStyle() const { return m_nStyle; }
    int GetFontSize() const { return m_nFontSize; }
    // The rendered text (a coverage mask).
    const CHalvicImage8& GetTextPicture() const { return m_imgText; }

    bool RenderBaseLayer(unsigned int now) override;
    // The text, cut to the buffer.
    void GetValueString(wchar_t* pszBuffer, int nLength, int nOption) override;
    // The same as SetText.
    void SetValue(const wchar_t* pszText) override;

private:
    // Renders szText at the width into a new picture that replaces the old one under the lock; false on failure.
    bool RenderText(const std::wstring& szText, int nWidth);
    void DrawSeparator(int nWidth, int nHeight);

    std::wstring m_szText;
    int m_nStyle = 0;
    int m_nFontSize = 0;
    CHalvicImage8 m_imgText;
};
