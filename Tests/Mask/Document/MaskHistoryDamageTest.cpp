// Mask undo file with damaged bytes or a damaged index: truncation at and inside every record, every byte flipped
// (length and rectangle fields in particular), rectangles outside the image, channel records of the wrong size or
// length, entries beyond the file. A replay that meets damage fails, and the document and the current step stay
// bit-identical; damage outside the records a replay reads never stops it.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Tests/Mask/Document/MaskHistoryTestSupport.h"

using namespace MaskHistoryTest;

namespace
{
constexpr uint32_t SMALL_WIDTH = 12; // small records, so every byte can be flipped
constexpr uint32_t SMALL_HEIGHT = 9;
const CRectI RECT_A(2, 1, 5, 4);
const CRectI RECT_B(6, 3, 6, 6); // reaches the last column and row

void SetState(CMaskDoc& doc, const DOC_STATE& state)
{
    std::memcpy(doc.m_imgWork.m_pBits, state.rgImage.data(), state.rgImage.size());
    for (size_t i = 0; i < state.rgChannels.size(); ++i)
    {
        CChannel8* pChannel = doc.GetChannel(int(i));
        const DOC_STATE::CHANNEL& ch = state.rgChannels[i];
        if (!ch.bPlane)
        {
            pChannel->Free();
            continue;
        }
        ASSERT_TRUE(pChannel->Create(ch.nWidth, ch.nHeight));
        std::memcpy(pChannel->m_pBits, ch.rgBytes.data(), ch.rgBytes.size());
    }
}

// Steps: 0 restart (full, channel 1 empty), 1 whole image, 2 region A, 3 channel 1, 4 every channel, 5 region B.
// The document then holds unrecorded changes, so no step's state equals it.
class MaskHistoryDamage : public CMaskHistoryFixture
{
protected:
    std::vector<DOC_STATE> m_rgModel;
    std::vector<uint8_t> m_rgFile;
    DOC_STATE m_stateNow;
    int m_nLast = 0;

    void SetUp() override
    {
        CMaskHistoryFixture::SetUp();
        auto img = ExactNoise16(SMALL_WIDTH, SMALL_HEIGHT, 1);
        ASSERT_TRUE(m_doc.Create(img.get()));
        PaintChannel(m_doc, 0, 2);
        PaintChannel(m_doc, 2, 3);
        ASSERT_TRUE(Record(MASK_HIS_RESTART, 0, nullptr));
        PaintImage(m_doc, CRectI(0, 0, int(SMALL_WIDTH), int(SMALL_HEIGHT)), 4);
        ASSERT_TRUE(Record(MASK_HIS_WHOLE, 0, nullptr));
        PaintImage(m_doc, RECT_A, 5);
        ASSERT_TRUE(Record(MASK_HIS_REGION, 0, &RECT_A));
        PaintChannel(m_doc, 1, 6);
        ASSERT_TRUE(Record(MASK_HIS_CHANNEL, 1, nullptr));
        PaintChannel(m_doc, 0, 7);
        m_doc.GetChannel(2)->Free();
        ASSERT_TRUE(Record(MASK_HIS_CHANNEL, MASK_HIS_ALL_CHANNELS, nullptr));
        PaintImage(m_doc, RECT_B, 8);
        ASSERT_TRUE(Record(MASK_HIS_REGION, 0, &RECT_B));
        ASSERT_EQ(Kinds(), (std::vector<uint8_t>{0, 2, 1, 3, 3, 1}));
        m_nLast = m_his.m_nCurStep;
        PaintImage(m_doc, CRectI(0, 0, 3, 3), 9);
        PaintChannel(m_doc, 1, 10);
        m_stateNow = StateOf(m_doc);
        m_rgFile = ReadFile();
    }
    bool Record(int nType, unsigned nArgument, const CRectI* pRect)
    {
        if (!m_his.Backup(nType, L"step", nArgument, pRect))
            return false;
        m_rgModel.push_back(ExpectedState(m_doc));
        return true;
    }
    std::vector<uint8_t> ReadFile() const
    {
        std::ifstream in(Narrow(m_his.m_szFileName), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::vector<uint8_t>& rg) const
    {
        std::ofstream out(Narrow(m_his.m_szFileName), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
    }
    // Whether any byte in [nFrom, nTo) of the file belongs to a record the replay of step k reads.
    bool PlanTouches(int k, int64_t nFrom, int64_t nTo) const
    {
        std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
        EXPECT_TRUE(m_his.PlanReplay(k, &rgPlan));
        for (const auto& step : rgPlan)
        {
            const auto& entry = m_his.m_rgIndex[size_t(step.nStep)];
            if (nFrom < entry.nPosition + entry.nLength && entry.nPosition < nTo)
                return true;
        }
        return false;
    }
    // Goes to step k and checks the outcome: a failure changes nothing; a success gives the step's state. The
    // document and the current step are put back afterwards. Returns whether the step could be reached.
    bool TryStep(int k)
    {
        const bool bOk = m_his.GotoStep(k);
        if (!bOk)
        {
            EXPECT_EQ(m_his.m_nCurStep, m_nLast);
            EXPECT_TRUE(StateOf(m_doc) == m_stateNow) << "a failed replay changed the document";
        }
        else
        {
            EXPECT_EQ(m_his.m_nCurStep, k);
            const DOC_STATE state = StateOf(m_doc);
            EXPECT_EQ(state.nWidth, SMALL_WIDTH);
            for (const auto& ch : state.rgChannels)
                EXPECT_TRUE(!ch.bPlane || (ch.nWidth == SMALL_WIDTH && ch.nHeight == SMALL_HEIGHT));
            SetState(m_doc, m_stateNow);
            m_his.m_nCurStep = m_nLast;
        }
        return bOk;
    }
    // Byte offset of a field within step k's record.
    size_t At(int k, size_t nOffset) const { return size_t(m_his.m_rgIndex[size_t(k)].nPosition) + nOffset; }
};
} // namespace

TEST_F(MaskHistoryDamage, TheUndamagedFileReachesEveryStep)
{
    for (int k = 0; k <= m_nLast; ++k)
    {
        ASSERT_TRUE(m_his.GotoStep(k)) << k;
        EXPECT_TRUE(SameState(StateOf(m_doc), m_rgModel[size_t(k)])) << k;
    }
}

TEST_F(MaskHistoryDamage, TruncationAtAndInsideEveryRecordFailsTheStepsThatReadIt)
{
    for (int r = 0; r <= m_nLast; ++r)
    {
        const auto& entry = m_his.m_rgIndex[size_t(r)];
        for (int64_t nCut : {entry.nPosition, entry.nPosition + 1, entry.nPosition + entry.nLength / 2,
                             entry.nPosition + entry.nLength - 1})
        {
            SCOPED_TRACE("file cut at " + std::to_string(nCut) + " in record " + std::to_string(r));
            WriteFile(std::vector<uint8_t>(m_rgFile.begin(), m_rgFile.begin() + nCut));
            for (int k = 0; k <= m_nLast; ++k)
            {
                SCOPED_TRACE("step " + std::to_string(k));
                EXPECT_EQ(TryStep(k), !PlanTouches(k, nCut, INT64_MAX));
            }
        }
    }
    WriteFile(m_rgFile);
    EXPECT_TRUE(TryStep(m_nLast));
}

TEST_F(MaskHistoryDamage, AnyFlippedByteFailsCleanlyAndBytesOutsideTheReadRecordsDoNotMatter)
{
    int nFailures = 0;
    for (size_t n = 0; n < m_rgFile.size(); ++n)
    {
        std::vector<uint8_t> rg = m_rgFile;
        rg[n] ^= 0xFF;
        WriteFile(rg);
        for (int k = 0; k <= m_nLast; ++k)
        {
            SCOPED_TRACE("byte " + std::to_string(n) + ", step " + std::to_string(k));
            const bool bOk = TryStep(k);
            if (!PlanTouches(k, int64_t(n), int64_t(n) + 1))
            {
                EXPECT_TRUE(bOk) << "a byte outside the records of the replay stopped it";
            }
            nFailures += !bOk;
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // Raw pixel bytes flip without notice; everything else (sizes, lengths, compressed data) must be caught.
    EXPECT_GT(nFailures, int(m_rgFile.size()) / 4);
}

TEST_F(MaskHistoryDamage, FlippedLengthCountAndRectangleFieldsFail)
{
    struct CASE
    {
        const char* pszWhy;
        int nStep;
        size_t nOffset, nBytes;
        std::vector<uint8_t> rgMasks; // the flips tried on each byte
    };
    const std::vector<uint8_t> rgAny = {0xFF, 0x01, 0x80};
    // A small move of a rectangle keeps it inside the image and cannot be told; flips that push it out can.
    const std::vector<uint8_t> rgOut = {0xFF, 0x80};
    const size_t nPixelsA = size_t(RECT_A.width) * RECT_A.height;
    const CASE rgCases[] = {
        {"a full record's channel count", 0, 0, 2, rgAny},
        {"a region record's x and y, pushed out", 2, 0, 8, rgOut},
        {"a region record's width and height", 2, 8, 8, rgAny},
        // The raster record: the low bytes of every pixel, then the colour block's 64-bit length.
        {"a region record's colour block length", 2, 16 + nPixelsA, 8, rgAny},
        {"a channel record's width, height and length", 3, 0, 8, rgAny},
        {"the first of several channel records", 4, 0, 8, rgAny},
    };
    for (const CASE& c : rgCases)
        for (size_t i = 0; i < c.nBytes; ++i)
            for (uint8_t nMask : c.rgMasks)
            {
                SCOPED_TRACE(std::string(c.pszWhy) + ", byte " + std::to_string(i) + ", mask " +
                             std::to_string(nMask));
                std::vector<uint8_t> rg = m_rgFile;
                rg[At(c.nStep, c.nOffset + i)] ^= nMask;
                WriteFile(rg);
                EXPECT_FALSE(TryStep(c.nStep));
            }
}

TEST_F(MaskHistoryDamage, AWholeImageBaseWithARealRectangleFails)
{
    // A base must cover the image: both sides non-zero would leave most of it unread. One side 0 is the
    // whole image, as written for a zero-sized caller's rectangle.
    struct CASE
    {
        CRectI rc;
        bool bOk;
    };
    const CASE rgCases[] = {
        {CRectI(0, 0, 0, 0), true},
        {CRectI(3, 2, 0, 7), true},
        {CRectI(0, 0, int(SMALL_WIDTH), int(SMALL_HEIGHT)), false},
        {CRectI(0, 0, 1, 1), false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.rc.width) + " x " + std::to_string(c.rc.height));
        std::vector<uint8_t> rg = m_rgFile;
        StreamIo::PutU32(&rg[At(1, 0)], uint32_t(c.rc.x));
        StreamIo::PutU32(&rg[At(1, 4)], uint32_t(c.rc.y));
        StreamIo::PutU32(&rg[At(1, 8)], uint32_t(c.rc.width));
        StreamIo::PutU32(&rg[At(1, 12)], uint32_t(c.rc.height));
        WriteFile(rg);
        EXPECT_EQ(TryStep(1), c.bOk);
    }
}

TEST_F(MaskHistoryDamage, RectanglesOutsideTheImageFail)
{
    const int W = int(SMALL_WIDTH), H = int(SMALL_HEIGHT);
    // The stored record holds 5 x 4 pixels; each rectangle keeps that size or is otherwise impossible.
    const CRectI rgRects[] = {
        CRectI(W - 4, 1, 5, 4),  CRectI(-1, 1, 5, 4),        CRectI(2, H - 3, 5, 4), CRectI(2, -1, 5, 4),
        CRectI(INT_MAX - 2, 1, 5, 4), CRectI(2, INT_MAX, 5, 4), CRectI(7, 1, -5, 4),    CRectI(2, 5, 5, -4),
        CRectI(INT_MIN, 1, 5, 4),
    };
    for (const CRectI& rc : rgRects)
    {
        SCOPED_TRACE(std::to_string(rc.x) + ", " + std::to_string(rc.y) + ", " + std::to_string(rc.width) + ", " +
                     std::to_string(rc.height));
        std::vector<uint8_t> rg = m_rgFile;
        StreamIo::PutU32(&rg[At(2, 0)], uint32_t(rc.x));
        StreamIo::PutU32(&rg[At(2, 4)], uint32_t(rc.y));
        StreamIo::PutU32(&rg[At(2, 8)], uint32_t(rc.width));
        StreamIo::PutU32(&rg[At(2, 12)], uint32_t(rc.height));
        WriteFile(rg);
        EXPECT_FALSE(TryStep(2));
        EXPECT_TRUE(TryStep(1)) << "the step before does not read the rectangle";
    }
}

TEST_F(MaskHistoryDamage, ChannelRecordsOfTheWrongSizeOrLengthFail)
{
    // A well-formed channel record of another size, appended to the file, and step 3's entry pointed at it.
    auto chWrong = TestChannels::Noise8(SMALL_WIDTH, SMALL_HEIGHT - 1, 11);
    CTestStreamFile file;
    CLosslessCodec codec;
    ASSERT_TRUE(codec.EncodeChannel(chWrong.get(), file.Get()));
    std::vector<uint8_t> rgRecord = file.Bytes();
    std::vector<uint8_t> rg = m_rgFile;
    rg.insert(rg.end(), rgRecord.begin(), rgRecord.end());
    WriteFile(rg);
    const CMaskHistory::INDEX entrySaved = m_his.m_rgIndex[3];
    m_his.m_rgIndex[3].nPosition = int64_t(m_rgFile.size());
    m_his.m_rgIndex[3].nLength = int64_t(rgRecord.size());
    EXPECT_FALSE(TryStep(3));
    EXPECT_FALSE(TryStep(m_nLast)) << "every later step replays it";
    m_his.m_rgIndex[3] = entrySaved;
    WriteFile(m_rgFile);

    struct CASE
    {
        const char* pszWhy;
        int64_t nPositionDelta, nLengthDelta;
    };
    const CASE rgCases[] = {
        {"one byte short: the record would be read past its length", 0, -1},
        {"one byte of the next record included", 0, 1},
        {"starting one byte late", 1, -1},
        {"starting one byte early", -1, 1},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        m_his.m_rgIndex[3].nPosition = entrySaved.nPosition + c.nPositionDelta;
        m_his.m_rgIndex[3].nLength = entrySaved.nLength + c.nLengthDelta;
        EXPECT_FALSE(TryStep(3));
        EXPECT_TRUE(TryStep(2));
        m_his.m_rgIndex[3] = entrySaved;
    }
    EXPECT_TRUE(TryStep(3));
}

TEST_F(MaskHistoryDamage, EntriesThatDoNotFitTheFileFail)
{
    const int64_t nSize = int64_t(m_rgFile.size());
    struct CASE
    {
        const char* pszWhy;
        int64_t nPosition, nLength;
    };
    const CASE rgCases[] = {
        {"past the end", nSize, 10},
        {"reaching past the end", nSize - 5, 10},
        {"negative position", -1, 10},
        {"zero length", 0, 0},
        {"negative length", 0, -5},
        {"far past 4 GiB", int64_t(5) << 30, 10},
        {"a length that overflows with the position", 10, INT64_MAX},
    };
    for (int nStep : {0, 2, 3})
        for (const CASE& c : rgCases)
        {
            SCOPED_TRACE(std::string(c.pszWhy) + ", step " + std::to_string(nStep));
            const CMaskHistory::INDEX entrySaved = m_his.m_rgIndex[size_t(nStep)];
            m_his.m_rgIndex[size_t(nStep)].nPosition = c.nPosition;
            m_his.m_rgIndex[size_t(nStep)].nLength = c.nLength;
            EXPECT_FALSE(TryStep(nStep));
            EXPECT_FALSE(m_his.RecoverStep(nStep));
            EXPECT_TRUE(StateOf(m_doc) == m_stateNow);
            m_his.m_rgIndex[size_t(nStep)] = entrySaved;
        }
}

TEST_F(MaskHistoryDamage, AnIndexWithoutABaseFails)
{
    // Only a whole-image record with no full record before it: its channels have nowhere to come from.
    m_his.m_rgIndex.erase(m_his.m_rgIndex.begin());
    m_nLast = m_his.m_nCurStep = int(m_his.m_rgIndex.size()) - 1;
    for (int k = 0; k <= m_nLast; ++k)
        EXPECT_FALSE(TryStep(k)) << k;
    m_his.m_rgIndex.erase(m_his.m_rgIndex.begin());
    m_nLast = m_his.m_nCurStep = int(m_his.m_rgIndex.size()) - 1;
    for (int k = 0; k <= m_nLast; ++k)
        EXPECT_FALSE(TryStep(k)) << k;
}

TEST_F(MaskHistoryDamage, ACutFileRefusesNewStepsButARestartStartsItOver)
{
    const auto& entry = m_his.m_rgIndex[3];
    WriteFile(std::vector<uint8_t>(m_rgFile.begin(), m_rgFile.begin() + entry.nPosition + entry.nLength / 2));
    const CRectI rc(0, 0, 2, 2);
    EXPECT_FALSE(m_his.Backup(MASK_HIS_REGION, L"step", 0, &rc)) << "it would lie over the records of steps 3 to 5";
    EXPECT_FALSE(m_his.Backup(MASK_HIS_CHANNEL, L"step", 0, nullptr));
    EXPECT_EQ(m_his.GetTotalStep(), m_nLast + 1);
    EXPECT_TRUE(StateOf(m_doc) == m_stateNow);

    EXPECT_TRUE(m_his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
    const DOC_STATE state0 = ExpectedState(m_doc);
    PaintImage(m_doc, rc, 12);
    EXPECT_TRUE(m_his.Backup(MASK_HIS_REGION, L"step", 0, &rc));
    EXPECT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), state0));
}

TEST_F(MaskHistoryDamage, AFailedUndoLeavesTheStoreUsable)
{
    std::vector<uint8_t> rg = m_rgFile;
    rg[At(2, 3)] ^= 0xFF; // region A's rectangle
    WriteFile(rg);
    EXPECT_FALSE(m_his.Undo()); // step 4 replays region A
    EXPECT_EQ(m_his.m_nCurStep, m_nLast);
    EXPECT_TRUE(StateOf(m_doc) == m_stateNow);
    // Recording still works: it appends and does not read the damaged record.
    const CRectI rc(0, 0, 2, 2);
    EXPECT_TRUE(m_his.Backup(MASK_HIS_REGION, L"step", 0, &rc));
    WriteFile(m_rgFile);
}
