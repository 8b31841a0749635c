// The top-level sprites created on each render core and not yet destroyed. A sprite may live off its core's
// top-level list (a menu between its popups, a page's menu never shown); a core that goes first detaches these too,
// so no sprite's destructor reaches a destroyed core. One leaf lock: creating a sprite never takes a render lock.
#pragma once

#include <vector>

class CRenderCore;
class CSprite;

namespace CreatedSprites
{
// Called when a top-level sprite is created on the core; a sprite remembered twice is listed once.
void Remember(const CRenderCore* pCore, CSprite* pSprite);
// Called by the sprite's destructor through its core.
void Forget(const CRenderCore* pCore, CSprite* pSprite);
// The core's sprites, handed over and forgotten (the core's destructor).
std::vector<CSprite*> TakeAll(const CRenderCore* pCore);
} // namespace CreatedSprites
