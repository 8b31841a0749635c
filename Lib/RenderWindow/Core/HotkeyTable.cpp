// Hotkey records.
#include "Lib/RenderWindow/Core/HotkeyTable.h"

#include <algorithm>

// Keeps hotkey claims as a plain list searched from front to back, so registration order is also
// the order in which Match returns receivers.
void CHotkeyTable::Register(CMessageSprite* pSprite, unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    if (!pSprite)
        return;
    for (const _REG_HOT_KEY_& r : m_rgHotkey)
        if (r.pSprite == pSprite && r.nKeyCode == nKeyCode && r.bShift == bShift && r.bCtrl == bCtrl &&
            r.bAlt == bAlt)
            return;
    m_rgHotkey.push_back(_REG_HOT_KEY_{pSprite, nKeyCode, bShift, bCtrl, bAlt});
}

void CHotkeyTable::UnRegister(const CSprite* pSprite)
{
    // Both sprite classes are only declared here, so the pointers are compared as plain addresses.
    const void* p = pSprite;
    m_rgHotkey.erase(std::remove_if(m_rgHotkey.begin(), m_rgHotkey.end(),
                                    [p](const _REG_HOT_KEY_& r) { return static_cast<const void*>(r.pSprite) == p; }),
                     m_rgHotkey.end());
}

std::vector<CMessageSprite*> CHotkeyTable::Match(unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl) const
{
    // The result is a separate list, so a caller walking it is not disturbed when a receiver
    // registers or unregisters hotkeys.
    std::vector<CMessageSprite*> rg;
    for (const _REG_HOT_KEY_& r : m_rgHotkey)
        if (r.nKeyCode == nKeyCode && r.bShift == bShift && r.bAlt == bAlt && r.bCtrl == bCtrl)
            rg.push_back(r.pSprite);
    return rg;
}
