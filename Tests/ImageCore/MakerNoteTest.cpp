// Maker-note ISO: the headers that locate the entry table, the two ISO entries, and malformed notes that must be
// read without leaving their buffer (each note sits in a block of exactly its size).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Lib/ImageCore/Meta/MakerNote.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// High byte first, the order that get2 and get4 read back; Put32 builds on it, so 400 goes out as
// 00 00 01 90.
void Put16(Bytes& rg, uint16_t n)
{
    rg.push_back(static_cast<unsigned char>(n >> 8));
    rg.push_back(static_cast<unsigned char>(n));
}

void Put32(Bytes& rg, uint32_t n)
{
    Put16(rg, static_cast<uint16_t>(n >> 16));
    Put16(rg, static_cast<uint16_t>(n));
}

// One 12-byte table record. nValue is a raw four-byte field: the tag 2 cases put the ISO itself
// there, the shot-information cases an offset.
struct ENTRY
{
    uint16_t nTag, nType;
    uint32_t nCount, nValue;
};

// Two bytes of entry count, then the entries. 0xFFFF as nDeclared stands for the real number of
// entries; another value lets the count disagree with what follows.
Bytes Table(const std::vector<ENTRY>& rgEntries, uint16_t nDeclared = 0xFFFF)
{
    Bytes rg;
    Put16(rg, nDeclared == 0xFFFF ? static_cast<uint16_t>(rgEntries.size()) : nDeclared);
    for (const ENTRY& e : rgEntries)
    {
        Put16(rg, e.nTag);
        Put16(rg, e.nType);
        Put32(rg, e.nCount);
        Put32(rg, e.nValue);
    }
    return rg;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length is passed explicitly because these literals contain zero bytes, at which a string
// constructor would stop.
Bytes Raw(const char* psz, size_t n)
{
    return Bytes(psz, psz + n);
}

// Nikon: 10-byte header, then a big-endian TIFF header whose offset leads to the table.
Bytes NikonNote(uint32_t nTableOffset, const Bytes& rgTable)
{
    // The offset counts from the MM at byte 10, not from the start of the note: 8 steps over the
    // eight-byte TIFF header to a table at byte 18.
    Bytes rg = Raw("Nikon\0\x02\x10\0\0", 10);
    rg = Concat(rg, Raw("MM\0\x2a", 4));
    Put32(rg, nTableOffset);
    return Concat(rg, rgTable);
}

// A shot-information array of 30 shorts whose third value is the base-ISO code, placed behind the table.
Bytes ShotInfoNote(uint16_t nCode, uint32_t nCount = 30)
{
    // The offset 14 is the size of this table (2 + 12), counted from the start of the note. nCount
    // changes the declared count alone; 30 shorts follow regardless.
    Bytes rgTable = Table({{4, 3, nCount, 14}});
    for (int i = 0; i < 30; ++i)
        Put16(rgTable, i == 2 ? nCode : 0);
    return rgTable;
}

struct NOTE_CASE
{
    const char* pszName;
    Bytes rgNote;
    uint16_t nIsoBefore;
    uint16_t nExpected;
};

// iso goes in with the value known beforehand and comes out as the parser leaves it.
int Parse(const Bytes& rgNote, SHORTNUM& iso)
{
    // An exact-size copy so that the sanitizer sees any read past the end.
    std::vector<unsigned char>* pCopy = new std::vector<unsigned char>(rgNote);
    // Spare capacity would hide a read just past the end from the sanitizer.
    pCopy->shrink_to_fit();
    ParseMakerNoteIso(pCopy->empty() ? nullptr : pCopy->data(), static_cast<int>(pCopy->size()), iso);
    delete pCopy;
    return iso.nValue;
}
} // namespace

TEST(MakerNote, BigEndianReaders)
{
    const unsigned char rg[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(get2(rg), 0x1234);
    EXPECT_EQ(get4(rg), 0x12345678u);
}

TEST(MakerNote, IsoFromTheNotesOfKnownLayouts)
{
    const uint16_t UNSET = SHORTNUM::UNSET;
    // A tag 2 value of 400 with count 2 is the shorts 0 and 400, so the ISO is the second one. The
    // shot codes fit 32 steps per doubling: 224 - 160 = 64, two doublings from 100 to 400.
    const NOTE_CASE rgCases[] = {
        {"Nikon tag 2", NikonNote(8, Table({{1, 7, 4, 0}, {2, 3, 2, 400}})), UNSET, 400},
        {"Nikon tag 2 keeps a set ISO", NikonNote(8, Table({{2, 3, 2, 400}})), 200, 200},
        {"Nikon table further on", NikonNote(12, Concat(Raw("pad.", 4), Table({{2, 3, 2, 1600}}))), UNSET, 1600},
        {"tag 2 outside a Nikon note is passed over", Table({{2, 3, 2, 400}}), UNSET, UNSET},
        {"Nikon with a little-endian TIFF header", Concat(Raw("Nikon\0\x02\x10\0\0II\x2a\0", 14),
                                                           Table({{2, 3, 2, 400}})), UNSET, UNSET},
        {"shot information: code 160 is ISO 100", ShotInfoNote(160), UNSET, 100},
        {"shot information: code 224 is ISO 400", ShotInfoNote(224), UNSET, 400},
        {"shot information: 0x7FFF means none", ShotInfoNote(0x7FFF), UNSET, UNSET},
        {"shot information: 26 values is another entry", ShotInfoNote(160, 26), UNSET, UNSET},
        {"skipped header KDK", Concat(Raw("KDK INFO\0\0", 10), Table({{2, 3, 2, 400}})), UNSET, UNSET},
        {"more than 100 entries", Table({{2, 3, 2, 400}}, 101), UNSET, UNSET},
    };
    for (const NOTE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        SHORTNUM iso;
        iso.nValue = c.nIsoBefore;
        EXPECT_EQ(Parse(c.rgNote, iso), c.nExpected);
    }
}

TEST(MakerNote, MalformedNotesStayInsideTheirBuffer)
{
    // 80 entries would need 962 bytes, and the note has 14.
    Bytes rgLong = Table({{1, 3, 1, 0}}, 80); // declares 80 entries, holds one
    // Offset 9 lands on byte 19 of a 20-byte note, where a two-byte count no longer fits. Shot
    // offset 12 in a 14-byte note leaves room for one short, not the third. The huge offsets turn
    // negative when taken as signed 32-bit values. The two numbers ending each row are not used by
    // this test.
    const NOTE_CASE rgCases[] = {
        {"empty", Bytes(), 0, 0},
        {"shorter than the header", Raw("Nikon\0", 6), 0, 0},
        {"header only", Raw("Nikon\0\x02\x10\0\0", 10), 0, 0},
        {"Nikon offset points backwards before the note", NikonNote(0, Table({{2, 3, 2, 100}})), 0, 0},
        {"Nikon offset far beyond the end", NikonNote(0xFFFFFFF0u, Bytes()), 0, 0},
        {"Nikon offset to the last byte", NikonNote(9, Bytes(2, 0)), 0, 0},
        {"counts beyond the buffer", rgLong, 0, 0},
        {"shot information offset beyond the end", Table({{4, 3, 30, 0xFFFFFFFEu}}), 0, 0},
        {"shot information offset at the end", Table({{4, 3, 30, 12}}), 0, 0},
        {"OLYMP moves back", Concat(Raw("OLYMP\0\x01\0", 8), Bytes(4, 0)), 0, 0},
        {"AOC moves back", Raw("AOC\0II\0\0\0\0", 10), 0, 0},
        {"FUJIFILM moves on past the end", Raw("FUJIFILM\x0c\0\0", 11), 0, 0},
    };
    for (const NOTE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // Left as constructed, so the expectation also relies on a new SHORTNUM being UNSET.
        SHORTNUM iso;
        EXPECT_EQ(Parse(c.rgNote, iso), SHORTNUM::UNSET);
    }
}
