// CSFadeEffect: makes an area vanish. A picture of it (given, or cut from what the window shows) grows lighter and
// blurrier while the sprite's alpha falls over eleven frames (CRenderCore::AddFadeEffect in CWindowSpriteCore).
// A heap sprite the window deletes: its last frame asks for its own removal.
#pragma once

#include "Lib/RenderWindow/Core/Sprite.h"

class CSFadeEffect : public CSprite
{
public:
    // Transparent margin around the faded picture, into which the glow spreads.
    static constexpr int MARGIN = 10;
    static constexpr int Z_ORDER = 170;
    // Alpha of the first frame and the fall per frame: 254, 230, ... 14, then gone.
    static constexpr int FIRST_ALPHA = 254;
    static constexpr int ALPHA_STEP = 24;
    static constexpr int MAX_FRAMES = 12;

    CSFadeEffect();
    ~CSFadeEffect() override;

    // The working picture: the given one, lightened a quarter of the way to white, inside a transparent margin;
    // bOpaque makes its alpha 255. False for a null or empty picture (nothing changes).
    bool SetFadeOriginal(const CHalvicImage8* pPicture, bool bOpaque);
    // One frame of the fade; the render time is not used (the fade counts frames).
    bool OnRender(unsigned int now) override;

    const CHalvicImage8& GetFadePicture() const { return m_imgFade; }
    int GetFrameCount() const { return m_nFrame; }

private:
    CHalvicImage8 m_imgFade;
    int m_nFrame = 0;
};
