// The comparison operators, the merge of items and conditions, and the records' stored forms.
#include "Src/Trevix/Album/Search/SearchCondition.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
// Tests single values against comparison items, merges items and whole conditions, and converts
// both records to and from their stored bytes. Meet decides one item at a time and may alter it,
// while Combine merges two conditions index by index through operator|=. The stored forms build up
// from 32-bit integers to wide fields, items and conditions, with each Load function reading the
// offsets its Store partner wrote. Integers are assembled byte by byte, so neither the host's byte
// order nor the address's alignment matters.
uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU32(uint32_t v, uint8_t* p)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Every word of the list occurs in the text (case-sensitive substring) or equals the whole text ignoring case.
// No words at all: -1.
int MeetWords(const wchar_t* pszWords, const wchar_t* pszText)
{
    CPhotoCache::_TAG_ rgWords[COMP_ITEM::MAX_WORDS];
    const int nWords = CPhotoCache::ParseTags(pszWords, rgWords, COMP_ITEM::MAX_WORDS);
    if (nWords <= 0)
        return -1;
    for (int i = 0; i < nWords; ++i)
    {
        const wchar_t* pszWord = rgWords[i].szTag;
        // The second test lets the word "canon" meet the text "Canon", which the case-sensitive
        // search misses; "canon" against "Canon EOS" still fails.
        if (!std::wcsstr(pszText, pszWord) && wcscasecmp(pszWord, pszText) != 0)
            return 0;
    }
    return 1;
}
} // namespace

// Not const: the word case writes the terminator into szText and can clear nOperator, so one item
// must not be tested from two threads at once.
bool COMP_ITEM::Meet(int32_t nValue, const wchar_t* pszText)
{
    switch (nOperator)
    {
    case OP_EQUAL:
        return nValue == nValue1;
    case OP_RANGE:
    case OP_DATE_RANGE:
        return nValue1 <= nValue && nValue < nValue2;
    case OP_WORDS:
    {
        // Comes before the parse, so a null text fails even a list without words and leaves
        // nOperator as it is.
        if (!pszText)
            return false;
        // A stored list may lack its terminator; the parser must never read past the field.
        szText[TEXT_CHARS - 1] = 0;
        const int nMet = MeetWords(szText, pszText);
        if (nMet < 0)
        {
            nOperator = OP_NONE;
            return true;
        }
        return nMet == 1;
    }
    case OP_NEAR:
        // In 64 bits: the difference of two extreme values does not fit an int32.
        return nValue1 == 0 || std::llabs(int64_t(nValue) - nValue1) <= int64_t(nValue2);
    default:
        return true;
    }
}

COMP_ITEM& COMP_ITEM::operator|=(COMP_ITEM other)
{
    if (nOperator == OP_NONE)
    {
        *this = other;
        return *this;
    }
    // An unused other item also ends here, since its operator 0 differs from this one's.
    if (nOperator != other.nOperator)
        return *this;
    if (nOperator == OP_FLAGS)
    {
        nValue1 |= other.nValue1;
    }
    else if (nOperator == OP_WORDS)
    {
        szText[TEXT_CHARS - 1] = 0;
        other.szText[TEXT_CHARS - 1] = 0;
        const size_t nOwn = std::wcslen(szText);
        const size_t nOther = std::wcslen(other.szText);
        // Lengths 30 and 31 give 30 + 31 + 1 = 62 and are joined; 31 and 31 give 63, and the other
        // list is dropped whole. The terminator thus lands at index 62 at most.
        if (nOwn + nOther + 1 < size_t(MERGED_TEXT_LIMIT))
        {
            szText[nOwn] = L' ';
            std::wmemcpy(szText + nOwn + 1, other.szText, nOther + 1);
        }
    }
    return *this;
}

SEARCH_CONDITION& SEARCH_CONDITION::Combine(SEARCH_CONDITION other)
{
    for (int i = 0; i < ITEM_COUNT; ++i)
        rgItems[i] |= other.rgItems[i];
    return *this;
}

COMP_ITEM EmptyCompItem()
{
    COMP_ITEM item;
    std::memset(&item, 0, sizeof(item));
    return item;
}

SEARCH_CONDITION EmptyCondition()
{
    SEARCH_CONDITION cond;
    std::memset(&cond, 0, sizeof(cond));
    return cond;
}

void StoreWideField(const wchar_t* psz, size_t nChars, uint8_t* p)
{
    // Characters after the terminator are written too, so leftovers in a field that was not
    // zero-filled would reach the file.
    for (size_t i = 0; i < nChars; ++i)
        StoreU32(uint32_t(psz[i]), p + 4 * i);
}

void LoadWideField(const uint8_t* p, size_t nChars, wchar_t* psz)
{
    for (size_t i = 0; i < nChars; ++i)
        psz[i] = wchar_t(LoadU32(p + 4 * i));
    // Without this test, nChars - 1 would wrap round for an empty field.
    if (nChars)
        psz[nChars - 1] = 0;
}

void CopyToWideField(const wchar_t* pszText, wchar_t* pszField, size_t nChars)
{
    // Clearing first means pszText must not point into the field: its text would be gone before
    // the copy.
    std::wmemset(pszField, 0, nChars);
    if (!pszText || !nChars)
        return;
    for (size_t i = 0; i + 1 < nChars && pszText[i]; ++i)
        pszField[i] = pszText[i];
}

void StoreCompItem(const COMP_ITEM& item, uint8_t* p)
{
    StoreU32(item.nOperator, p);
    StoreU32(uint32_t(item.nValue1), p + 4);
    StoreU32(uint32_t(item.nValue2), p + 8);
    StoreWideField(item.szText, COMP_ITEM::TEXT_CHARS, p + offsetof(COMP_ITEM, szText));
}

COMP_ITEM LoadCompItem(const uint8_t* p)
{
    COMP_ITEM item = EmptyCompItem();
    item.nOperator = LoadU32(p);
    item.nValue1 = int32_t(LoadU32(p + 4));
    item.nValue2 = int32_t(LoadU32(p + 8));
    LoadWideField(p + offsetof(COMP_ITEM, szText), COMP_ITEM::TEXT_CHARS, item.szText);
    return item;
}

void StoreCondition(const SEARCH_CONDITION& cond, uint8_t* p)
{
    for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
        StoreCompItem(cond.rgItems[i], p + sizeof(COMP_ITEM) * i);
    // The tags begin right after the items, at 25 x 268 = 6700.
    StoreWideField(cond.szTags, SEARCH_CONDITION::TAG_CHARS, p + offsetof(SEARCH_CONDITION, szTags));
    p[offsetof(SEARCH_CONDITION, bTagAnd)] = cond.bTagAnd;
}

SEARCH_CONDITION LoadCondition(const uint8_t* p)
{
    SEARCH_CONDITION cond = EmptyCondition();
    for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
        cond.rgItems[i] = LoadCompItem(p + sizeof(COMP_ITEM) * i);
    LoadWideField(p + offsetof(SEARCH_CONDITION, szTags), SEARCH_CONDITION::TAG_CHARS, cond.szTags);
    cond.bTagAnd = p[offsetof(SEARCH_CONDITION, bTagAnd)];
    return cond;
}
