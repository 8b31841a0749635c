// CSTip: the one tooltip of the window, a small sprite above everything else that shows a text on a skinned
// background (plain, or with a pointer at its top edge) or a ready-made picture. The window shows it through
// ShowTipAt and takes it away with HideTip (CWindowSpriteCore); opening a popup hides it.
// Threads: built on the main thread or, for a button's tip, from the render pass; both hold the render lock while
// they change it, and the render pass paints it under its own lock.
#pragma once

#include <string>

#include "Lib/RenderWindow/Core/MessageSprite.h"

class CSTip : public CMessageSprite
{
public:
    static constexpr unsigned int TIP_ID = 0xFFFFFD;
    // The tip text field, terminator included: a text of 1023 characters or more keeps its first 1021 followed by
    // "..".
    static constexpr int TEXT_FIELD_CHARS = 1024;
    // A single-line tip wraps at this width.
    static constexpr int WRAP_WIDTH = 1024;
    // Corners of the pointer background "tippoint.png", and how much of its height the pointer takes.
    static constexpr int POINTER_CORNER_X = 19;
    static constexpr int POINTER_CORNER_Y = 9;
    static constexpr int POINTER_HEIGHT = 5;
    // An opaque tip keeps this many edge pixels of the background's own alpha.
    static constexpr int OPAQUE_EDGE = 2;

    CSTip();
    ~CSTip() override;

    // Loads "tip.png" and "tippoint.png"; the tip then drops its kind flags so input routing never picks it.
    bool OnCreate() override;
    // Prepares a text tip: the text (escapes expanded, one picture line per text line) is rendered unless the same
    // text was rendered last for the same pointer setting. False when the text picture cannot be made.
    bool CreateFromText(const wchar_t* pszText, bool bPointer);
    // Prepares a picture tip; false when the copy fails.
    bool CreateFromImage(const CHalvicImage8* pPicture);
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;

    const CHalvicImage8& GetTextPicture() const { return m_imgText; }
    const std::wstring& GetText() const { return m_szText; }
    bool HasPointer() const { return m_bPointer; }

    // The inner area is made fully opaque (set by ShowTipAt).
    bool m_bOpaque = false;

private:
    // Frees the canvas under the render lock: the render pass may be merging the tip.
    void FreeCanvas();

    CHalvicImage8 m_imgBack;
    CHalvicImage8 m_imgPointBack;
    std::wstring m_szSource; // the text as given, which with the pointer setting keys the rendered picture
    std::wstring m_szText;   // the text after the escapes
    bool m_bPointer = false;
    CHalvicImage8 m_imgText;
    CHalvicImage8 m_imgTip;
};
