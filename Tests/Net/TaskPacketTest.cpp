// The task service's packets: the header and the request record equal goldens laid out byte by byte apart from the
// code, the texts are cut to their fields as the service expects, and the reply reader takes whole replies only,
// keeps the bytes of the next one and refuses a stream that breaks the framing.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Net/TaskPacket.h"
#include "Tests/Net/TaskServiceStandIn.h"

namespace
{
std::wstring Repeat(wchar_t ch, size_t n)
{
    return std::wstring(n, ch);
}

// Each wchar_t becomes one 32-bit unit, which is right where wchar_t holds a whole code point, as
// on Linux: U+1F600 gives a single unit. With a 16-bit wchar_t the two surrogates would be copied
// as two units.
std::u32string U32(const std::wstring& sz)
{
    return std::u32string(sz.begin(), sz.end());
}

std::vector<uint8_t> Bytes(const std::array<uint8_t, TASK_HEAD_SIZE>& rg)
{
    return std::vector<uint8_t>(rg.begin(), rg.end());
}

// Appends the bytes nStep at a time and takes every reply out after each; the replies.
std::vector<TASK_REPLY> ReadAll(CTaskReplyReader& reader, const std::vector<uint8_t>& rgBytes, size_t nStep,
                                CTaskReplyReader::RESULT* pLast)
{
    std::vector<TASK_REPLY> rgReplies;
    *pLast = CTaskReplyReader::RESULT::NeedMore;
    // As the upload reads: never more than the reader has room for.
    for (size_t i = 0; i < rgBytes.size() && *pLast != CTaskReplyReader::RESULT::Bad;)
    {
        // Even when nStep covers the whole stream, one append is held to the free room. For the
        // 4138 bytes of two replies (25 + 4113) the first append takes 4113; taking out the
        // 25-byte reply then leaves room for exactly the last 25.
        const size_t n = std::min({nStep, rgBytes.size() - i, reader.GetRoom()});
        // No room here means the reader is full and still gave no reply, so going on would loop
        // forever without moving i.
        if (n == 0 || !reader.Append(rgBytes.data() + i, n))
            break;
        i += n;
        TASK_REPLY reply;
        // One append can complete more than one reply, so the reader is drained until it says
        // something else. *pLast therefore ends as NeedMore or Bad, and Bad also ends the outer
        // loop.
        while ((*pLast = reader.Next(&reply)) == CTaskReplyReader::RESULT::Reply)
            rgReplies.push_back(reply);
    }
    return rgReplies;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST(TaskPacket, HeadersAndPacketsEqualTheGoldens)
{
    const struct
    {
        uint16_t nCommand;
        uint32_t nLength;
    } rgCases[] = {{210, 6661}, {211, 4096}, {211, 1}, {212, 0}, {0xFFFF, 0xFEDCBA98u}};
    // The last case has four different length bytes, so a wrong order shows: 0xFEDCBA98 must
    // appear as 98 BA DC FE at offset 6 and again at 11.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nCommand) + "/" + std::to_string(c.nLength));
        uint8_t rgHeader[TCP_PACKET_SIZE];
        WriteTcpPacket(c.nCommand, c.nLength, rgHeader);
        // rgHeader starts uninitialised, so WriteTcpPacket must itself write the bytes the golden
        // leaves zero (10, 15 and 16). It takes the length once and has to store it in both
        // places.
        EXPECT_EQ(GoldenHeader(c.nCommand, c.nLength, c.nLength), std::vector<uint8_t>(rgHeader, rgHeader + 17));
        const TCP_PACKET back = ReadTcpPacket(rgHeader);
        EXPECT_EQ(c.nCommand, back.nCommand);
        EXPECT_EQ(c.nLength, back.nLength);
        EXPECT_EQ(c.nLength, back.nLength2);
    }
    const std::vector<uint8_t> rgChunk = {9, 8, 7};
    // The payload follows the 17 header bytes directly. With length 0 a null pointer is accepted
    // and the packet is the header alone.
    EXPECT_EQ(Join(GoldenHeader(211, 3, 3), rgChunk), MakeTaskPacket(211, rgChunk.data(), 3));
    EXPECT_EQ(GoldenHeader(212, 0, 0), MakeTaskPacket(212, nullptr, 0));
}

TEST(TaskPacket, RequestRecordEqualsTheGoldenInUtf32LittleEndian)
{
    // Characters beyond one byte and beyond the basic plane show the 4-byte little-endian units.
    const std::wstring szName = L"Zo\u00eb \u6797";
    const std::wstring szEmail = L"zoe@example.org";
    const std::wstring szText = L"Hair on the left \U0001F600, please.";
    TASK_HEAD head;
    // The arguments run name, email, text, while the record stores the email first, at offset 1,
    // and the name at 257. The size 0x01020304 has distinct bytes, so it must end up as 04 03 02
    // 01 at offset 4609.
    FillTaskHead(&head, szName.c_str(), szEmail.c_str(), szText.c_str(), 0x01020304);
    const std::vector<uint8_t> rgHead = Bytes(EncodeTaskHead(head));
    ASSERT_EQ(6661u, rgHead.size());
    EXPECT_EQ(GoldenTaskHead(U32(szName), U32(szEmail), U32(szText), 0x01020304), rgHead);

    // Null texts are empty fields; whatever the record held before is gone.
    FillTaskHead(&head, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(GoldenTaskHead(U"", U"", U"", 0), Bytes(EncodeTaskHead(head)));
}

TEST(TaskPacket, LongTextsAreCutToTheirFieldsWithTwoDots)
{
    // A name or email field has 64 units and the text field 1024, terminator included. A text of
    // 62 stays whole, but one of 63 is already cut: 61 characters, two dots and the terminator
    // fill the 64 units. In the same way 1023 becomes 1021 plus the dots.
    const struct
    {
        const char* pszWhat;
        size_t nName, nEmail, nText; // characters given
        size_t nNameKept, nEmailKept, nTextKept; // characters kept before ".." (all when equal to the given)
    } rgCases[] = {
        {"62 and 1022 fit whole", 62, 62, 1022, 62, 62, 1022},
        {"63 and 1023 are cut", 63, 63, 1023, 61, 61, 1021},
        {"the edit boxes' most: 63 and 1024", 63, 63, 1024, 61, 61, 1021},
        {"far longer", 500, 500, 5000, 61, 61, 1021},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto cut = [](size_t nGiven, size_t nKept, wchar_t ch) {
            return nGiven == nKept ? Repeat(ch, nGiven) : Repeat(ch, nKept) + L"..";
        };
        TASK_HEAD head;
        // The email ends in "@x" to show that the tail is what gets lost: of 61 letters and "@x"
        // only the 61 letters stay before the dots, while at 62 the "@x" survives. The strings
        // passed here are temporaries that die with this statement, so the record must hold
        // copies.
        FillTaskHead(&head, Repeat(L'n', c.nName).c_str(), (Repeat(L'e', c.nEmail - 2) + L"@x").c_str(),
                     Repeat(L't', c.nText).c_str(), 7);
        const std::wstring szEmailGiven = Repeat(L'e', c.nEmail - 2) + L"@x";
        const std::wstring szEmailKept =
            c.nEmail == c.nEmailKept ? szEmailGiven : szEmailGiven.substr(0, c.nEmailKept) + L"..";
        EXPECT_EQ(cut(c.nName, c.nNameKept, L'n'), std::wstring(head.szName));
        EXPECT_EQ(szEmailKept, std::wstring(head.szEmail));
        EXPECT_EQ(cut(c.nText, c.nTextKept, L't'), std::wstring(head.szText));
        EXPECT_EQ(GoldenTaskHead(U32(cut(c.nName, c.nNameKept, L'n')), U32(szEmailKept),
                                 U32(cut(c.nText, c.nTextKept, L't')), 7),
                  Bytes(EncodeTaskHead(head)));
    }
}

TEST(TaskPacket, ReplyValueIsTakenOnlyFromPayloadsLongerThanFourBytes)
{
    // Four bytes would be enough to hold the value, yet length 4 must give none; 5 is the first
    // length that does.
    const struct
    {
        uint32_t nLength;
        bool bTaken;
    } rgCases[] = {{0, false}, {3, false}, {4, false}, {5, true}, {8, true}, {4096, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nLength);
        CTaskReplyReader reader;
        const std::vector<uint8_t> rgBytes = CTaskSession::ReplyBytes(211, 0xA1B2C3D4u, c.nLength);
        ASSERT_TRUE(reader.Append(rgBytes.data(), rgBytes.size()));
        TASK_REPLY reply;
        ASSERT_EQ(CTaskReplyReader::RESULT::Reply, reader.Next(&reply));
        uint32_t nValue = 0;
        EXPECT_EQ(c.bTaken, GetTaskReplyValue(reply, &nValue));
        if (c.bTaken)
        {
            EXPECT_EQ(0xA1B2C3D4u, nValue);
        }
    }
}

TEST(TaskPacket, ReaderTakesWholeRepliesHoweverTheBytesArrive)
{
    const std::vector<uint8_t> rgTwo = Join(CTaskSession::ReplyBytes(210, 1, 8), CTaskSession::ReplyBytes(211, 4096, 4096));
    // The first reply is 17 + 8 = 25 bytes long. Step 17 ends the first append exactly after its
    // header, step 25 exactly after the whole reply, step 1 stops at each possible place, and the
    // last step offers everything at once.
    for (size_t nStep : {size_t(1), size_t(5), size_t(17), size_t(25), rgTwo.size()})
    {
        SCOPED_TRACE(nStep);
        CTaskReplyReader reader;
        CTaskReplyReader::RESULT last;
        const std::vector<TASK_REPLY> rgReplies = ReadAll(reader, rgTwo, nStep, &last);
        ASSERT_EQ(2u, rgReplies.size());
        EXPECT_EQ(210, rgReplies[0].header.nCommand);
        EXPECT_EQ(8u, rgReplies[0].rgPayload.size());
        EXPECT_EQ(211, rgReplies[1].header.nCommand);
        EXPECT_EQ(4096u, rgReplies[1].rgPayload.size());
        EXPECT_EQ(CTaskReplyReader::RESULT::NeedMore, last);
        EXPECT_EQ(0u, reader.GetHeld());
    }

    // Bytes of the next reply stay for it.
    CTaskReplyReader reader;
    // These are 25 + 17 = 42 bytes: a whole reply and then a header whose 8 payload bytes have not
    // come. Taking the first reply must leave the 17 bytes in place, and asking again must not use
    // them up.
    const std::vector<uint8_t> rgPart = Join(CTaskSession::ReplyBytes(210, 1, 8), GoldenHeader(211, 8, 8));
    ASSERT_TRUE(reader.Append(rgPart.data(), rgPart.size()));
    TASK_REPLY reply;
    EXPECT_EQ(CTaskReplyReader::RESULT::Reply, reader.Next(&reply));
    EXPECT_EQ(CTaskReplyReader::RESULT::NeedMore, reader.Next(&reply));
    EXPECT_EQ(17u, reader.GetHeld());
}

TEST(TaskPacket, ReaderRefusesBrokenFramingAndStaysWithinItsCapacity)
{
    // The lengths start one past the largest payload of 4096. The last one would wrap if the
    // header size were added in 32 bits (0xFFFFFFFF + 17 gives 16) and so pass for a tiny packet.
    const struct
    {
        const char* pszWhat;
        std::vector<uint8_t> rgBytes;
    } rgCases[] = {
        {"wrong letters", GoldenHeader(210, 8, 8, "SEND")},
        {"unequal lengths", GoldenHeader(210, 8, 9)},
        {"a payload of 4097 bytes", GoldenHeader(211, 4097, 4097)},
        {"a payload of 5000 bytes", GoldenHeader(211, 5000, 5000)},
        {"a payload of 4 GiB", GoldenHeader(211, 0xFFFFFFFFu, 0xFFFFFFFFu)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CTaskReplyReader reader;
        // Only the 17 header bytes are given, so Bad must come from the header alone, before any
        // payload arrives.
        ASSERT_TRUE(reader.Append(c.rgBytes.data(), c.rgBytes.size()));
        TASK_REPLY reply;
        EXPECT_EQ(CTaskReplyReader::RESULT::Bad, reader.Next(&reply));
        EXPECT_EQ(CTaskReplyReader::RESULT::Bad, reader.Next(&reply)) << "a broken stream stays broken";
        EXPECT_EQ(0u, reader.GetRoom()) << "nothing more is read from it";
    }

    // The largest reply fills the reader exactly; more than its room is refused without taking anything.
    CTaskReplyReader reader;
    EXPECT_EQ(CTaskReplyReader::CAPACITY, reader.GetRoom());
    const std::vector<uint8_t> rgFull = CTaskSession::ReplyBytes(211, 5, 4096);
    // One byte more than the 17 + 4096 = 4113 that fit. Append takes all or nothing, so the reader
    // must still be empty after the refusal.
    const std::vector<uint8_t> rgOver = Join(rgFull, {0});
    EXPECT_FALSE(reader.Append(rgOver.data(), rgOver.size()));
    EXPECT_EQ(0u, reader.GetHeld());
    ASSERT_TRUE(reader.Append(rgFull.data(), rgFull.size()));
    EXPECT_EQ(0u, reader.GetRoom());
    TASK_REPLY reply;
    // Taking the reply out frees its space at once, which is what lets a reader of this size serve
    // a stream of any length.
    EXPECT_EQ(CTaskReplyReader::RESULT::Reply, reader.Next(&reply));
    EXPECT_EQ(CTaskReplyReader::CAPACITY, reader.GetRoom());
}
