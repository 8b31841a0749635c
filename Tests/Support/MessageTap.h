// CMessageTap: a record of every sprite message posted to a window, in posting order, taken when the message is
// queued (before delivery, so a message whose target is gone by then is still seen). Posting may happen on any
// thread: the record has its own lock, and readers get copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CMessageTap
{
public:
    void Record(const SPRITE_MES& mes);
    void Clear();

    // Every message recorded, in posting order.
    std::vector<SPRITE_MES> All() const;
    // Those with message id nMessage; those posted to pTo; those posted to pTo with id nMessage.
    std::vector<SPRITE_MES> WithId(uint32_t nMessage) const;
    std::vector<SPRITE_MES> To(const CMessageSprite* pTo) const;
    std::vector<SPRITE_MES> To(const CMessageSprite* pTo, uint32_t nMessage) const;
    size_t Count() const;
    size_t Count(uint32_t nMessage) const;

    // "id(wParam,lParam)" for each message, joined by blanks: a readable sequence for EXPECT_EQ.
    static std::string Describe(const std::vector<SPRITE_MES>& rgMes);

private:
    mutable std::mutex m_cs;
    std::vector<SPRITE_MES> m_rgMes;
};
