// The fixture of the control tests: the sprite harness (resources with the fixed-width text or the real Pango text,
// a headless window core with the window-level sprites, a recording stand-in for the native window, the frame
// driver) under the names these tests use.
#pragma once

#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/SpriteHarness.h"

namespace ControlsTestEnv
{
// Loads g_App once from the build folder and picks the text backend: the fixed 7 x 13 cells, or Pango.
inline bool InitResources(bool bFixedText = true)
{
    return TestResources::Init(bFixedText ? SpriteText::Fixed : SpriteText::Real);
}

using ::CFakeFrameHost;

// A window core with its window-level sprites, an active window of the given canvas size, a frame host and a
// frame driver that owns its clock.
class CControlsCore : public CSpriteHarness
{
public:
    explicit CControlsCore(int nWidth = 640, int nHeight = 480, bool bFixedText = true)
        : CSpriteHarness(nWidth, nHeight, bFixedText ? SpriteText::Fixed : SpriteText::Real)
    {
    }
    const bool m_bCreated = IsReady();
};

// A plain message sprite to parent controls in tests (the frame is not always wanted).
using CParent = TestSprites::CLogSprite;

inline wxMouseEvent Mouse(wxEventType type, int x = 0, int y = 0)
{
    return TestSprites::Mouse(type, x, y);
}
} // namespace ControlsTestEnv
