// The album's search condition: 25 comparisons (COMP_ITEM) of values derived from one photo-index record, a tag list
// and a tag mode. Both records are plain, packed and stored as they are in the user catalogue file and the GPS
// place-name file, so their layout is fixed byte for byte (checked below) and every writer zero-fills them first.
// Files never receive them by a dump: StoreCondition/LoadCondition move them field by field, little-endian, with
// the texts' terminators forced on the way in.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct COMP_ITEM
{
    static constexpr int TEXT_CHARS = 64;
    // A merged word list stays below this many characters (the field's last one is its terminator).
    static constexpr int MERGED_TEXT_LIMIT = 63;
    // Words of an operator-4 list that are tested; the rest are ignored.
    static constexpr int MAX_WORDS = 16;

    enum : uint32_t
    {
        OP_NONE = 0,
        OP_EQUAL = 1,       // value == nValue1
        OP_RANGE = 2,       // nValue1 <= value < nValue2 (numbers)
        OP_DATE_RANGE = 3,  // the same test (dates)
        OP_WORDS = 4,       // every word of szText occurs in the text
        OP_FLAGS = 5,       // always met; a merge ORs nValue1
        OP_NEAR = 6,        // nValue1 == 0, or |value - nValue1| <= nValue2
    };

    uint32_t nOperator;             // one of OP_*; 0 = not used; 7 and above are always met
    int32_t nValue1;                // first operand
    int32_t nValue2;                // second operand
    wchar_t szText[TEXT_CHARS];     // blank-separated words for OP_WORDS, zero-terminated

    // Whether the value (and, for OP_WORDS, the text; null for numeric items) meets the item. An OP_WORDS item
    // without any word turns itself off (nOperator = 0) and is met.
    bool Meet(int32_t nValue, const wchar_t* pszText);
    // Merges other into this item: an unused item takes all of it; equal operators OR flags (5) or append word
    // lists (4) while the joined text stays below 63 characters; otherwise this item wins.
    COMP_ITEM& operator|=(COMP_ITEM other);
};

struct SEARCH_CONDITION
{
    static constexpr int ITEM_COUNT = 25;
    static constexpr int TAG_CHARS = 256;

    // What each item compares, by its index.
    enum ITEM : int
    {
        FILE_NAME = 0,
        FILE_TYPE = 1,
        WIDTH = 2,
        HEIGHT = 3,
        LONG_SIDE = 4,
        LANDSCAPE = 5,
        FILE_LENGTH = 6,
        HAVE_EXIF = 7,
        SHOT_DATE = 8,
        MAKE = 9,
        MODEL = 10,
        COLOR_SPACE = 11,
        METERING = 12,
        FLASH = 13,
        ISO = 14,
        F_NUMBER = 15,
        EXPOSURE = 16,
        FLAGS0 = 17,
        FLAGS3 = 18,
        FLAG5 = 19,
        FLAG6 = 20,
        FLAG7 = 21,
        RESERVED = 22,
        LATITUDE = 23,
        LONGITUDE = 24,
    };

    COMP_ITEM rgItems[ITEM_COUNT];
    wchar_t szTags[TAG_CHARS];      // blank-separated tags, matched by MeetTag, zero-terminated
    uint8_t bTagAnd;                // 1: every tag must be on the photo; 0: one suffices

    // Merges each of other's items into the same item here (COMP_ITEM::operator|=); the tags are not touched.
    SEARCH_CONDITION& Combine(SEARCH_CONDITION other);
};
#pragma pack(pop)

static_assert(sizeof(wchar_t) == 4, "the stored texts are 4-byte code units");
static_assert(sizeof(COMP_ITEM) == 268, "COMP_ITEM is stored as 268 bytes");
static_assert(offsetof(COMP_ITEM, szText) == 12, "COMP_ITEM layout");
static_assert(sizeof(SEARCH_CONDITION) == 7725, "SEARCH_CONDITION is stored as 7725 bytes");
static_assert(offsetof(SEARCH_CONDITION, szTags) == 6700, "SEARCH_CONDITION layout");
static_assert(offsetof(SEARCH_CONDITION, bTagAnd) == 7724, "SEARCH_CONDITION layout");

// A zero-filled item and condition: nothing is tested.
COMP_ITEM EmptyCompItem();
SEARCH_CONDITION EmptyCondition();

// Field-by-field little-endian forms of the records: Store writes exactly sizeof bytes; Load reads them and forces a
// terminator into every text field (a stored text without one is cut at the field's last character).
void StoreCompItem(const COMP_ITEM& item, uint8_t* p);
COMP_ITEM LoadCompItem(const uint8_t* p);
void StoreCondition(const SEARCH_CONDITION& cond, uint8_t* p);
SEARCH_CONDITION LoadCondition(const uint8_t* p);

// Little-endian wide text of nChars 4-byte code units; Load forces the last one to be the terminator.
void StoreWideField(const wchar_t* psz, size_t nChars, uint8_t* p);
void LoadWideField(const uint8_t* p, size_t nChars, wchar_t* psz);
// Copies at most nChars - 1 characters of pszText into a zero-filled field of nChars.
void CopyToWideField(const wchar_t* pszText, wchar_t* pszField, size_t nChars);
