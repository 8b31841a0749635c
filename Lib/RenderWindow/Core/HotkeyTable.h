// The window's hotkeys: keys that sprites claim whichever sprite has the focus, kept in registration order with no
// two records alike. Main thread only.
#pragma once

#include <vector>

class CSprite;
class CMessageSprite;

// One hotkey: receiver, window-library key code (27 Escape, 65 'A', 341 F2) and the modifiers that must be down
// (ctrl is the window library's Control modifier, the Command key on macOS).
struct _REG_HOT_KEY_
{
    CMessageSprite* pSprite = nullptr;
    unsigned int nKeyCode = 0;
    bool bShift = false;
    bool bCtrl = false;
    bool bAlt = false;
};

class CHotkeyTable
{
public:
    // Appends the record unless the same sprite, key and modifiers are registered. Note the argument order
    // shift, alt, ctrl (the callers' order), unlike the record's fields.
    void Register(CMessageSprite* pSprite, unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl);
    // Removes every record of the sprite; the others keep their order.
    void UnRegister(const CSprite* pSprite);
    // The records whose key and modifiers match exactly, in table order.
    std::vector<CMessageSprite*> Match(unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl) const;
    const std::vector<_REG_HOT_KEY_>& GetRecords() const { return m_rgHotkey; }

private:
    std::vector<_REG_HOT_KEY_> m_rgHotkey;
};
