// The top-level sprites created on each render core, by core.
#include "Lib/RenderWindow/Core/CreatedSprites.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace
{
struct REGISTRY
{
    std::mutex lock;
    std::unordered_map<const CRenderCore*, std::vector<CSprite*>> mapByCore;
};

// Never destroyed: sprites held by objects that live until exit may still be destroyed after the statics of this
// file.
REGISTRY& Registry()
{
    static REGISTRY* s_pRegistry = new REGISTRY;
    return *s_pRegistry;
}
} // namespace

namespace CreatedSprites
{
void Remember(const CRenderCore* pCore, CSprite* pSprite)
{
    REGISTRY& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.lock);
    std::vector<CSprite*>& rg = reg.mapByCore[pCore];
    if (std::find(rg.begin(), rg.end(), pSprite) == rg.end())
        rg.push_back(pSprite);
}

void Forget(const CRenderCore* pCore, CSprite* pSprite)
{
    REGISTRY& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.lock);
    auto it = reg.mapByCore.find(pCore);
    if (it == reg.mapByCore.end())
        return;
    std::vector<CSprite*>& rg = it->second;
    rg.erase(std::remove(rg.begin(), rg.end(), pSprite), rg.end());
    if (rg.empty())
        reg.mapByCore.erase(it);
}

std::vector<CSprite*> TakeAll(const CRenderCore* pCore)
{
    REGISTRY& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.lock);
    std::vector<CSprite*> rg;
    auto it = reg.mapByCore.find(pCore);
    if (it != reg.mapByCore.end())
    {
        rg.swap(it->second);
        reg.mapByCore.erase(it);
    }
    return rg;
}
} // namespace CreatedSprites
