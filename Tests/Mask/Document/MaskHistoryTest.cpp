// Mask undo file: which record each request becomes, the file it writes (offsets, restart at the start, clipped
// rectangles), undo and redo with their edge cases, channel states at every base, the page seam, refused
// requests, failed writes and positions past 2 GiB.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Tests/Mask/Document/MaskHistoryTestSupport.h"

using namespace MaskHistoryTest;

namespace
{
// No request kind is negative: the store turns a request of -1 down, so this value can share the
// request table with the kinds.
constexpr int UNDO = -1; // a request-table entry that undoes one step instead of recording

// The helpers look at the file through its path and not through the store, so a check cannot
// inherit a mistake in the store's own bookkeeping.
class MaskHistory : public CMaskHistoryFixture
{
protected:
    // A file that cannot be opened gives an empty vector, not an error.
    std::vector<uint8_t> FileBytes() const
    {
        // Binary mode keeps the bytes as they are on disk, so that index positions can be used as
        // offsets into the vector.
        std::ifstream in(Narrow(m_his.m_szFileName), std::ios::binary);
        // The parentheses around the first argument keep the statement from being parsed as a
        // function declaration.
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Returns -1 when the file is missing, which keeps that case apart from an empty file with
    // length 0. It asks only for the size, so it stays cheap on the file with the 3 GiB hole.
    int64_t FileLength() const
    {
        struct stat st;
        return stat(Narrow(m_his.m_szFileName).c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    }
    CRectI StoredRect(int nStep) const
    {
        const std::vector<uint8_t> rg = FileBytes();
        const size_t n = size_t(m_his.m_rgIndex[size_t(nStep)].nPosition);
        using StreamIo::GetU32;
        return CRectI(int32_t(GetU32(&rg[n])), int32_t(GetU32(&rg[n + 4])), int32_t(GetU32(&rg[n + 8])),
                      int32_t(GetU32(&rg[n + 12])));
    }
};
} // namespace

// The fixture has already bound m_his to the document, so this looks at a store before its first
// record.
TEST_F(MaskHistory, CreateMakesAnEmptyPrivateFileWithThePrefix)
{
    // The current step is an index into the steps, so 0 would mean the first record; -1 stands for
    // none.
    EXPECT_EQ(m_his.m_nCurStep, -1);
    EXPECT_EQ(m_his.GetTotalStep(), 0);
    EXPECT_FALSE(m_his.CanUndo());
    EXPECT_FALSE(m_his.CanRedo());
    const std::string szPath = Narrow(m_his.m_szFileName);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test on the path.
    EXPECT_EQ(szPath.rfind(m_dir.Path() + "/mhis", 0), 0u) << szPath;
    struct stat st;
    // lstat describes the name itself. With stat a symbolic link to a regular file would pass the
    // next check too.
    ASSERT_EQ(lstat(szPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Masking with 0777 drops the file type bits; what remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
}

// Create takes numbered names and moves on to the next number even when it fails. So two calls
// fail here, on the link and on the file, and the third succeeds under a fresh name.
TEST_F(MaskHistory, CreateRefusesANameThatAlreadyExistsOrIsALink)
{
    // The fixture's store took mhis0; someone placed a link at the next name and a file at the one after.
    ASSERT_EQ(symlink(m_dir.File("elsewhere").c_str(), m_dir.File("mhis1.ovtmp").c_str()), 0);
    // The file is empty and closed at once: its mere existence has to make Create fail, not its
    // content or an open handle.
    FILE* pFile = std::fopen(m_dir.File("mhis2.ovtmp").c_str(), "wb");
    ASSERT_TRUE(pFile);
    std::fclose(pFile);
    CMaskHistory his;
    EXPECT_FALSE(his.Create(&m_doc));
    EXPECT_FALSE(his.Create(&m_doc));
    struct stat st;
    // The link dangles, as nothing here creates its target. If the target exists now, Create
    // opened the name through the link.
    EXPECT_NE(lstat(m_dir.File("elsewhere").c_str(), &st), 0) << "the link was followed";
    EXPECT_TRUE(his.Create(&m_doc));
    EXPECT_TRUE(his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
}

// The kind written may differ from the kind requested, because the store limits how many records a
// replay has to read. Each case gives the requests and the kinds that must stand in the index at
// the end.
TEST_F(MaskHistory, RequestSequencesBecomeTheseKinds)
{
    struct CASE
    {
        const char* pszWhy;
        std::vector<int> rgRequests; // kinds requested; UNDO undoes one step
        std::vector<uint8_t> rgKinds; // the kinds in the index afterwards
    };
    // Parentheses matter: this is eight elements of the region kind, whereas braces would make a
    // list of two values.
    const std::vector<int> rgRegions8(8, MASK_HIS_REGION);
    std::vector<int> rgStartRegions8 = {MASK_HIS_RESTART};
    rgStartRegions8.insert(rgStartRegions8.end(), rgRegions8.begin(), rgRegions8.end());
    // The table pins these rules. At most seven region or channel records follow a base, and the
    // eighth becomes a new base. That base is a whole-image record, or a full one if a channel
    // record came since the last full record or if three whole-image records already did. In the
    // last case ten regions give steps 0 to 10 with the whole-image record at 8; four undos lead
    // to step 6, which has six partial records behind it, so the next region is the seventh and
    // the one after it turns whole again at step 8.
    const CASE rgCases[] = {
        {"eight regions after a start: the eighth becomes a whole-image record", rgStartRegions8,
         {0, 1, 1, 1, 1, 1, 1, 1, 2}},
        {"a fourth whole-image record becomes a full record", {255, 2, 2, 2, 2}, {0, 2, 2, 2, 0}},
        {"a channel request on an empty index is a full record", {3}, {0}},
        {"the first record is always full: region", {1}, {0}},
        {"the first record is always full: whole image", {2}, {0}},
        {"eight channel records: the eighth becomes full", {255, 3, 3, 3, 3, 3, 3, 3, 3}, {0, 3, 3, 3, 3, 3, 3, 3, 0}},
        {"regions and channels share the bound", {255, 1, 3, 1, 3, 1, 3, 1, 3}, {0, 1, 3, 1, 3, 1, 3, 1, 0}},
        {"after a channel record a whole-image request is full, so its channels have a base", {255, 3, 2}, {0, 3, 0}},
        {"a forced whole-image record after a channel record is full", {255, 3, 1, 1, 1, 1, 1, 1, 1},
         {0, 3, 1, 1, 1, 1, 1, 1, 0}},
        {"a whole-image record resets the partial count", {255, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {0, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2}},
        {"a forced whole-image record counts toward the whole-image bound",
         {255, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},
         {0, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"a full request stays full and resets both counts", {255, 2, 2, 0, 2, 2, 2}, {0, 2, 2, 0, 2, 2, 2}},
        {"a restart drops every earlier step", {0, 1, 3, 255, 1}, {0, 1}},
        {"counts follow the current step after an undo: the dropped steps do not count",
         {255, 1, 1, 1, 1, 1, 1, UNDO, UNDO, UNDO, UNDO, UNDO, UNDO, 1, 1, 1, 1, 1, 1, 1},
         {0, 1, 1, 1, 1, 1, 1, 1}},
        {"counts follow the current step after an undo past a whole-image base",
         {255, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, UNDO, UNDO, UNDO, UNDO, 1, 1, 1, 1, 1},
         {0, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1}},
    };
    // Gives the channel and full records a filled plane to store, not only empty channels.
    PaintChannel(m_doc, 0, 1);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        // A new store for each case starts with an empty index, so no counts carry over; the
        // document is shared, since only the kinds are compared.
        CMaskHistory his;
        ASSERT_TRUE(his.Create(&m_doc));
        const CRectI rc(3, 4, 10, 6);
        for (int nRequest : c.rgRequests)
        {
            if (nRequest == UNDO)
                ASSERT_TRUE(his.Undo());
            else
                ASSERT_TRUE(his.Backup(nRequest, L"step", MASK_HIS_ALL_CHANNELS, &rc));
        }
        // Only the kinds are taken from the index. Steps dropped by a restart or by recording
        // after an undo must be missing here, not merely marked.
        std::vector<uint8_t> rgKinds;
        for (const auto& entry : his.m_rgIndex)
            rgKinds.push_back(entry.nType);
        EXPECT_EQ(rgKinds, c.rgKinds);
        // Each case ends with a recorded step, so the current step must be the last entry and no
        // redo steps may remain.
        EXPECT_EQ(his.m_nCurStep, int(c.rgKinds.size()) - 1);
    }
}

// Shows both placement rules: ordinary records go to the end of the file, while a restart writes
// over the beginning and leaves the rest of the old bytes where they are.
TEST_F(MaskHistory, RecordsAreAppendedAndARestartStartsAtOffsetZero)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_his.m_rgIndex[0].nPosition, 0);
    // With one record at offset 0, its length must account for the whole file, so there is no
    // header or trailer outside the records.
    EXPECT_EQ(m_his.m_rgIndex[0].nLength, FileLength());
    ASSERT_TRUE(Region(CRectI(1, 1, 5, 5)));
    ASSERT_TRUE(Step(MASK_HIS_WHOLE));
    // Each record begins at the byte where the one before it ends. This holds only until a
    // restart, after which unused bytes may lie between the first record and the second.
    for (size_t i = 1; i < m_his.m_rgIndex.size(); ++i)
        EXPECT_EQ(m_his.m_rgIndex[i].nPosition, m_his.m_rgIndex[i - 1].nPosition + m_his.m_rgIndex[i - 1].nLength);
    const int64_t nOldEnd = FileLength();
    EXPECT_EQ(nOldEnd, m_his.m_rgIndex.back().nPosition + m_his.m_rgIndex.back().nLength);

    PaintImage(m_doc, CRectI(0, 0, int(WIDTH), int(HEIGHT)), 21);
    const DOC_STATE stateRestart = ExpectedState(m_doc);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    ASSERT_EQ(m_his.GetTotalStep(), 1);
    EXPECT_EQ(m_his.m_rgIndex[0].nPosition, 0);
    EXPECT_EQ(FileLength(), nOldEnd) << "the file never shrinks";

    PaintImage(m_doc, CRectI(8, 8, 9, 9), 22);
    const DOC_STATE stateRegion = ExpectedState(m_doc);
    ASSERT_TRUE(Region(CRectI(8, 8, 9, 9)));
    // The position comes from the file's length and not from the end of the restart record, so it
    // differs from the sum checked in the loop above.
    EXPECT_EQ(m_his.m_rgIndex[1].nPosition, nOldEnd) << "the next step goes after the file's old end";

    // Undo reads the record at offset 0 and redo the one behind the old bytes, which proves that
    // both positions can be read and not just that they are listed.
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateRestart));
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateRegion));
}

// With one step there is nothing on either side, and a refused undo or redo must leave no trace in
// the document, its changed flag or the page.
TEST_F(MaskHistory, UndoAtTheFirstStepDoesNothing)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    // This makes a wrong reload visible: if undo replayed step 0 before returning false, these
    // pixels would be lost and the comparison below would fail.
    PaintImage(m_doc, CRectI(0, 0, 4, 4), 9); // not recorded
    const DOC_STATE before = StateOf(m_doc);
    const int nCalls = m_page.nCalls;
    // Painting or recording may have set the flag, so it is cleared here; if it is set afterwards,
    // undo or redo did it.
    m_doc.m_bContentChanged = false;
    EXPECT_FALSE(m_his.CanUndo());
    EXPECT_FALSE(m_his.Undo());
    EXPECT_FALSE(m_his.CanRedo());
    EXPECT_FALSE(m_his.Redo());
    EXPECT_EQ(m_his.m_nCurStep, 0);
    EXPECT_TRUE(SameState(StateOf(m_doc), before));
    EXPECT_FALSE(m_doc.m_bContentChanged);
    EXPECT_EQ(m_page.nCalls, nCalls);
}

// The page gets exactly one call for each recorded step, undo and redo, hence the running count
// from 1 to 4.
TEST_F(MaskHistory, UndoAndRedoTellThePageAndMarkTheDocument)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_page.nCalls, 1);
    ASSERT_TRUE(Region(CRectI(0, 0, 3, 3)));
    EXPECT_EQ(m_page.nCalls, 2);
    // Cleared before the undo and again before the redo, so each has to set the flag itself.
    m_doc.m_bContentChanged = false;
    ASSERT_TRUE(m_his.Undo());
    EXPECT_EQ(m_page.nCalls, 3);
    EXPECT_TRUE(m_doc.m_bContentChanged);
    m_doc.m_bContentChanged = false;
    ASSERT_TRUE(m_his.Redo());
    EXPECT_EQ(m_page.nCalls, 4);
    EXPECT_TRUE(m_doc.m_bContentChanged);

    // Without a page the store works alike and tells no one.
    m_his.m_pPage = nullptr;
    EXPECT_TRUE(Region(CRectI(0, 0, 3, 3)));
    EXPECT_TRUE(m_his.Undo());
    EXPECT_EQ(m_page.nCalls, 4);
}

// Steps 0 to 3 are recorded and two undos lead back to step 1. The new record takes index 2, so
// the total falls from four to three and the old steps 2 and 3 can no longer be reached.
TEST_F(MaskHistory, ANewStepAfterUndoDropsTheRedoSteps)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    std::vector<DOC_STATE> rgStates = {ExpectedState(m_doc)};
    for (int i = 0; i < 3; ++i)
    {
        PaintImage(m_doc, CRectI(4 * i, 2, 4, 4), uint32_t(30 + i));
        ASSERT_TRUE(Region(CRectI(4 * i, 2, 4, 4)));
        rgStates.push_back(ExpectedState(m_doc));
    }
    ASSERT_TRUE(m_his.Undo());
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[1]));
    EXPECT_TRUE(m_his.CanRedo());
    // Taken after the undos: this length still includes the records of steps 2 and 3, and the new
    // record has to start right here.
    const int64_t nLength = FileLength();

    PaintImage(m_doc, CRectI(40, 30, 6, 6), 40);
    ASSERT_TRUE(Region(CRectI(40, 30, 6, 6)));
    const DOC_STATE stateNew = ExpectedState(m_doc);
    EXPECT_EQ(m_his.GetTotalStep(), 3);
    EXPECT_EQ(m_his.m_nCurStep, 2);
    EXPECT_FALSE(m_his.CanRedo());
    EXPECT_FALSE(m_his.Redo());
    EXPECT_EQ(m_his.m_rgIndex[2].nPosition, nLength) << "the dropped steps' bytes stay in the file";

    // Undo and redo across the new step show that it builds on step 1 and not on the dropped
    // steps.
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[1]));
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateNew));
}

// Each case follows one caller's rectangle through to the sixteen bytes stored at the head of the
// record, then replays it to see that the pixels at the edges survive.
TEST_F(MaskHistory, RegionRectanglesAreStoredClippedAndRestoredToTheLastRowAndColumn)
{
    struct CASE
    {
        const char* pszWhy;
        CRectI rcCaller;
        CRectI rcStored; // width or height 0: the whole image follows
    };
    const int W = int(WIDTH), H = int(HEIGHT);
    // The stored rectangle is the caller's, turned to positive sizes and cut to the image. With an
    // image 64 wide and 48 high, the one dragged backwards over the corner starts at 67, 51 with
    // size -6, -6; it covers 61 to 67 and 45 to 51, and after clipping 61, 45, 3, 3 remain. A
    // rectangle without width or height is not clipped, so a negative x stays as it is, while one
    // wholly outside is replaced by zeros.
    const CASE rgCases[] = {
        {"inside", CRectI(5, 6, 7, 8), CRectI(5, 6, 7, 8)},
        {"past the right and bottom edges", CRectI(W - 5, H - 4, 20, 20), CRectI(W - 5, H - 4, 5, 4)},
        {"before the left and top edges", CRectI(-3, -2, 10, 8), CRectI(0, 0, 7, 6)},
        {"the whole image and more", CRectI(-1, -1, W + 2, H + 2), CRectI(0, 0, W, H)},
        {"dragged backwards", CRectI(10, 12, -5, -7), CRectI(5, 5, 5, 7)},
        {"dragged backwards over the last corner", CRectI(W + 3, H + 3, -6, -6), CRectI(W - 3, H - 3, 3, 3)},
        {"the last pixel only", CRectI(W - 1, H - 1, 1, 1), CRectI(W - 1, H - 1, 1, 1)},
        {"zero width is kept as given", CRectI(3, 4, 0, 9), CRectI(3, 4, 0, 9)},
        {"zero height is kept as given", CRectI(-3, 4, 7, 0), CRectI(-3, 4, 7, 0)},
        {"wholly outside: stored as the whole image", CRectI(W + 2, 0, 5, 5), CRectI(0, 0, 0, 0)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CMaskDoc doc;
        auto img = ExactNoise16(WIDTH, HEIGHT, 1);
        ASSERT_TRUE(doc.Create(img.get()));
        CMaskHistory his;
        ASSERT_TRUE(his.Create(&doc));
        ASSERT_TRUE(his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
        const DOC_STATE state0 = ExpectedState(doc);
        // The change covers the stored rectangle exactly (the whole image when nothing is clipped out of it).
        const bool bWhole = c.rcStored.width == 0 || c.rcStored.height == 0;
        PaintImage(doc, bWhole ? CRectI(0, 0, W, H) : c.rcStored, 2);
        ASSERT_TRUE(his.Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &c.rcCaller));
        const DOC_STATE state1 = ExpectedState(doc);
        // The record keeps the region kind even where the whole image is stored; the zero width or
        // height in the file tells the two forms apart.
        ASSERT_EQ(his.m_rgIndex[1].nType, MASK_HIS_REGION);

        // The fixture's helpers look at m_his, but this case has a store of its own, so its file
        // is read here.
        std::ifstream in(Narrow(his.m_szFileName), std::ios::binary);
        std::vector<uint8_t> rg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t n = size_t(his.m_rgIndex[1].nPosition);
        using StreamIo::GetU32;
        // The words are read as unsigned, and the casts bring back the sign: 4294967293 becomes
        // the x of -3 in the zero-height case.
        EXPECT_EQ(CRectI(int32_t(GetU32(&rg[n])), int32_t(GetU32(&rg[n + 4])), int32_t(GetU32(&rg[n + 8])),
                         int32_t(GetU32(&rg[n + 12]))),
                  c.rcStored);

        // Every pixel is changed and recorded as a third step, so the jumps back to steps 1 and 0
        // must restore the image from the file and cannot pass on pixels left over in the
        // document.
        PaintImage(doc, CRectI(0, 0, W, H), 3);
        ASSERT_TRUE(his.Backup(MASK_HIS_WHOLE, L"step", 0, nullptr));
        ASSERT_TRUE(his.GotoStep(1));
        EXPECT_TRUE(SameState(StateOf(doc), state1));
        ASSERT_TRUE(his.GotoStep(0));
        EXPECT_TRUE(SameState(StateOf(doc), state0));
    }
}

// When the document has fewer channels than a full record, the record's channels are skipped
// altogether, rather than the first ones being filled from it.
TEST_F(MaskHistory, AFullRecordIntoFewerChannelsRestoresTheImageOnly)
{
    for (int i = 0; i < 3; ++i)
        PaintChannel(m_doc, i, uint32_t(50 + i));
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    const DOC_STATE state0 = ExpectedState(m_doc);

    // The document now has two channels, unlike the three the full record stored.
    m_doc.Free();
    ASSERT_TRUE(m_doc.PrepareMask(2));
    PaintChannel(m_doc, 0, 60);
    PaintImage(m_doc, CRectI(0, 0, 10, 10), 61);
    ASSERT_TRUE(Region(CRectI(0, 0, 10, 10)));
    // Taken before the undo, because the channels must come out exactly as they are now, not as
    // any record has them.
    const DOC_STATE stateNow = StateOf(m_doc);

    // Undo from step 1 replays step 0, the full record with three channels, into a document with
    // two.
    ASSERT_TRUE(m_his.Undo());
    const DOC_STATE after = StateOf(m_doc);
    EXPECT_EQ(after.rgImage, state0.rgImage);
    EXPECT_TRUE(after.rgChannels == stateNow.rgChannels) << "the channels were touched";
}

// The opposite case: the record's three channels go into the first three of four, and the fourth
// keeps what it holds.
TEST_F(MaskHistory, AFullRecordIntoMoreChannelsLeavesTheLaterOnes)
{
    PaintChannel(m_doc, 0, 70);
    ASSERT_TRUE(Step(MASK_HIS_RESTART)); // three channels
    const DOC_STATE state0 = ExpectedState(m_doc);
    // PrepareMask adds to the channels already present, so this makes a fourth one with index 3.
    // That is also why the test above frees the document before it asks for two.
    ASSERT_TRUE(m_doc.PrepareMask(1));
    PaintChannel(m_doc, 0, 71);
    PaintChannel(m_doc, 3, 72);
    const DOC_STATE::CHANNEL chFourth = StateOf(m_doc).rgChannels[3];
    // Step 0 is already the current step, yet the jump still replays it; a jump to the current
    // step throws away unrecorded changes.
    ASSERT_TRUE(m_his.GotoStep(0));
    const DOC_STATE after = StateOf(m_doc);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(after.rgChannels[size_t(i)] == state0.rgChannels[size_t(i)]) << i;
    EXPECT_TRUE(after.rgChannels[3] == chFourth);
}

// Empty is a state of its own. Step 0 has a filled plane in channel 1, step 1 an empty channel and
// step 2 a filled plane again, so undo and redo have to free the plane as well as fill it.
TEST_F(MaskHistory, AnEmptyChannelIsStoredEmptyAndRestoredEmpty)
{
    PaintChannel(m_doc, 1, 80);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    const DOC_STATE state0 = ExpectedState(m_doc);
    m_doc.GetChannel(1)->Free();
    ASSERT_TRUE(Step(MASK_HIS_CHANNEL, 1));
    EXPECT_EQ(m_his.m_rgIndex[1].nLength, 4) << "an empty channel record is four zero bytes";
    const DOC_STATE state1 = ExpectedState(m_doc);
    PaintChannel(m_doc, 1, 81);
    ASSERT_TRUE(Step(MASK_HIS_CHANNEL, MASK_HIS_ALL_CHANNELS));

    ASSERT_TRUE(m_his.Undo());
    // The plane must be gone, not merely filled with zeros. The replay first loads it from step 0,
    // and the empty record then has to free it again.
    EXPECT_EQ(m_doc.GetChannel(1)->m_pBits, nullptr);
    EXPECT_TRUE(SameState(StateOf(m_doc), state1));
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), state0));
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), state1));
}

// An argument below the channel count picks that one channel; any other value means all of them.
// With three channels, 2 stores only the last one, while 3 stores channels 0 to 2.
TEST_F(MaskHistory, ChannelRecordsHoldOneChannelOrEvery)
{
    struct CASE
    {
        unsigned nArgument;
        uint16_t nFirst, nCount;
    };
    // Five records stay below the limit of seven partial ones after a base, so none is turned into
    // a full record and the kind check in the loop can hold.
    const CASE rgCases[] = {{0, 0, 1}, {2, 2, 1}, {3, 0, 3}, {MASK_HIS_ALL_CHANNELS, 0, 3}, {UINT32_MAX, 0, 3}};
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    const DOC_STATE state0 = ExpectedState(m_doc);
    std::vector<DOC_STATE> rgStates = {state0};
    uint32_t nSeed = 90;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nArgument);
        for (int i = 0; i < 3; ++i)
            PaintChannel(m_doc, i, nSeed++);
        ASSERT_TRUE(Step(MASK_HIS_CHANNEL, c.nArgument));
        const auto& entry = m_his.m_rgIndex.back();
        EXPECT_EQ(entry.nType, MASK_HIS_CHANNEL);
        // The index keeps the argument as the caller gave it; the range that it led to stands in
        // the two fields checked next.
        EXPECT_EQ(entry.nArgument, c.nArgument);
        EXPECT_EQ(entry.nFirstChannel, c.nFirst);
        EXPECT_EQ(entry.nChannels, c.nCount);
        // Going back to the step gives back the recorded channels, and the unrecorded ones as at the step before.
        DOC_STATE expected = rgStates.back();
        const DOC_STATE now = ExpectedState(m_doc);
        for (int i = c.nFirst; i < c.nFirst + c.nCount; ++i)
            expected.rgChannels[size_t(i)] = now.rgChannels[size_t(i)];
        // All three channels were painted, but the replay brings back only those on record. With
        // argument 2, channels 0 and 1 return to their state at the step before.
        ASSERT_TRUE(m_his.GotoStep(m_his.m_nCurStep));
        EXPECT_TRUE(SameState(StateOf(m_doc), expected));
        // The replayed state is kept, not the painted one, because the next case builds on what
        // the records can give back.
        rgStates.push_back(expected);
    }
}

// A whole-image record holds no channels, so a replay that starts from one must first take them
// from the full record before it.
TEST_F(MaskHistory, AWholeImageBaseGetsTheChannelsOfTheFullRecordBeforeIt)
{
    PaintChannel(m_doc, 0, 100);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    PaintImage(m_doc, CRectI(0, 0, int(WIDTH), int(HEIGHT)), 101);
    ASSERT_TRUE(Step(MASK_HIS_WHOLE));
    const DOC_STATE state1 = ExpectedState(m_doc);
    PaintChannel(m_doc, 0, 102);
    PaintChannel(m_doc, 2, 103);
    ASSERT_TRUE(Step(MASK_HIS_CHANNEL, MASK_HIS_ALL_CHANNELS));
    PaintImage(m_doc, CRectI(2, 2, 5, 5), 104);
    ASSERT_TRUE(Region(CRectI(2, 2, 5, 5)));
    const DOC_STATE state3 = ExpectedState(m_doc);
    EXPECT_EQ(Kinds(), (std::vector<uint8_t>{0, 2, 3, 1}));

    // The plan for step 1 has two entries: step 0 for its channels alone, then step 1 for the
    // image. Decoding the image of step 0 would be wasted, since step 1 replaces all of it.
    std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
    ASSERT_TRUE(m_his.PlanReplay(1, &rgPlan));
    ASSERT_EQ(rgPlan.size(), 2u);
    EXPECT_EQ(rgPlan[0].nStep, 0);
    EXPECT_TRUE(rgPlan[0].bChannelsOnly);
    EXPECT_EQ(rgPlan[1].nStep, 1);

    // The document holds the channels of step 2 at this point. Without the first entry of the plan
    // they would stay, and channels 0 and 2 would be wrong for step 1.
    ASSERT_TRUE(m_his.GotoStep(1));
    EXPECT_TRUE(SameState(StateOf(m_doc), state1)) << "the channels of step 1 are those of the start";
    ASSERT_TRUE(m_his.GotoStep(3));
    EXPECT_TRUE(SameState(StateOf(m_doc), state3));
}

// Valid steps run from 0 to the number of steps less one, so an empty index has none and even step
// 0 fails.
TEST_F(MaskHistory, GotoStepOutsideTheIndexFails)
{
    EXPECT_FALSE(m_his.GotoStep(0));
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_FALSE(m_his.GotoStep(-1));
    EXPECT_FALSE(m_his.GotoStep(1));
    EXPECT_FALSE(m_his.RecoverStep(1));
    EXPECT_TRUE(m_his.GotoStep(0));
}

// Unlike GotoStep, RecoverStep does not go back to a base: it applies one record, and whatever
// that record does not cover stays as it is.
TEST_F(MaskHistory, RecoverStepAppliesOneRecordToTheDocumentAsItStands)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    PaintImage(m_doc, CRectI(10, 10, 8, 8), 110);
    ASSERT_TRUE(Region(CRectI(10, 10, 8, 8)));
    const DOC_STATE recorded = ExpectedState(m_doc);
    // Outside the rectangle the document changes; RecoverStep keeps that and puts the rectangle back.
    PaintImage(m_doc, CRectI(0, 0, int(WIDTH), int(HEIGHT)), 111);
    Quantise8(m_doc.m_imgWork);
    const DOC_STATE before = StateOf(m_doc);
    ASSERT_TRUE(m_his.RecoverStep(1));
    const DOC_STATE after = StateOf(m_doc);
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            // The rectangle starts at 10 and is 8 wide and high, so 17 is the last column and row
            // inside and 18 is already outside.
            const bool bIn = x >= 10 && x < 18 && y >= 10 && y < 18;
            // Byte offset of the pixel in a state's image, which is stored row by row without
            // gaps: pixel 10, 10 begins at (10 * 64 + 10) times the pixel size.
            const size_t n = (size_t(y) * WIDTH + x) * sizeof(CPixel16);
            const auto& rgFrom = bIn ? recorded.rgImage : before.rgImage;
            ASSERT_TRUE(std::equal(&after.rgImage[n], &after.rgImage[n] + sizeof(CPixel16), &rgFrom[n]))
                << x << ", " << y;
        }
}

TEST_F(MaskHistory, RequestsItCannotRecordAreRefusedWithTheIndexUnchanged)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    // Runs one request that must fail and checks that it added no step, wrote no byte and did not
    // call the page. The length is compared as well because an index left alone would not reveal
    // stray bytes.
    const auto Refused = [&](const char* pszWhy, const std::function<bool()>& fn) {
        SCOPED_TRACE(pszWhy);
        const size_t nSteps = m_his.m_rgIndex.size();
        const int64_t nLength = FileLength();
        const int nCalls = m_page.nCalls;
        EXPECT_FALSE(fn());
        EXPECT_EQ(m_his.m_rgIndex.size(), nSteps);
        EXPECT_EQ(FileLength(), nLength);
        EXPECT_EQ(m_page.nCalls, nCalls);
    };
    Refused("an unknown request", [&] { return Step(4); });
    Refused("a negative request", [&] { return Step(-1); });

    PaintChannel(m_doc, 1, 120);
    // Channel 2 is one column too narrow, although the request below names channel 1. The sizes of
    // all channels are checked, and once channel 2 is empty the same request goes through.
    ASSERT_TRUE(m_doc.GetChannel(2)->Create(WIDTH - 1, HEIGHT));
    Refused("a channel of another size than the image", [&] { return Step(MASK_HIS_CHANNEL, 1); });
    m_doc.GetChannel(2)->Free();
    EXPECT_TRUE(Step(MASK_HIS_CHANNEL, 1));

    m_doc.Free();
    Refused("a channel request when there are no channels", [&] { return Step(MASK_HIS_CHANNEL, 0); });

    // Binding to a document without an image succeeds; it is recording that fails, and the index
    // stays empty, so the jump fails as well.
    CMaskDoc docEmpty;
    CMaskHistory his;
    ASSERT_TRUE(his.Create(&docEmpty));
    EXPECT_FALSE(his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr)) << "a document without an image";
    EXPECT_FALSE(his.GotoStep(0));
    // This store was never given a document or a file, and recording must return false instead of
    // relying on either.
    CMaskHistory hisUnbound;
    EXPECT_FALSE(hisUnbound.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
}

// An open handle would outlive the unlink, so these failures show that the store opens its file by
// name for each operation and does not create a missing one anew, not even for a restart.
TEST_F(MaskHistory, ARemovedFileFailsEveryStepAndChangesNothing)
{
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    ASSERT_TRUE(Region(CRectI(0, 0, 5, 5)));
    ASSERT_EQ(unlink(Narrow(m_his.m_szFileName).c_str()), 0);
    PaintImage(m_doc, CRectI(0, 0, 5, 5), 130);
    const DOC_STATE before = StateOf(m_doc);
    EXPECT_FALSE(Region(CRectI(0, 0, 5, 5)));
    EXPECT_FALSE(Step(MASK_HIS_RESTART));
    EXPECT_FALSE(m_his.Undo());
    EXPECT_FALSE(m_his.GotoStep(1));
    EXPECT_EQ(m_his.GetTotalStep(), 2);
    EXPECT_EQ(m_his.m_nCurStep, 1);
    EXPECT_TRUE(SameState(StateOf(m_doc), before));
}

// Redo steps may be dropped only after the new record is written in full. If they went first, a
// full disk would cost the user steps that are still intact in the file.
TEST_F(MaskHistory, AFailedWriteKeepsEveryStepTheRedoStepsIncluded)
{
    CFullDiskFiles files;
    m_his.SetFiles(&files);
    PaintChannel(m_doc, 0, 140);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    std::vector<DOC_STATE> rgStates = {ExpectedState(m_doc)};
    for (int i = 0; i < 3; ++i)
    {
        PaintImage(m_doc, CRectI(5 * i, 0, 5, 5), uint32_t(141 + i));
        ASSERT_TRUE(Region(CRectI(5 * i, 0, 5, 5)));
        rgStates.push_back(ExpectedState(m_doc));
    }
    ASSERT_TRUE(m_his.Undo());
    ASSERT_TRUE(m_his.Undo()); // steps 2 and 3 are redo steps now
    const std::vector<CMaskHistory::INDEX> rgIndex = m_his.m_rgIndex;

    struct CASE
    {
        const char* pszWhy;
        int nType;
        int64_t nBudget;
    };
    // The budget is counted in bytes, and each case stops in another part of a record. Ten bytes
    // end within the sixteen of the rectangle, and three do not even cover the four bytes that an
    // empty channel takes.
    const CASE rgCases[] = {
        {"nothing can be written", MASK_HIS_REGION, 0},
        {"the disk fills inside the rectangle", MASK_HIS_REGION, 10},
        {"the disk fills inside the image", MASK_HIS_WHOLE, 200},
        {"the disk fills inside a channel", MASK_HIS_CHANNEL, 3},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        files.nBudget = c.nBudget;
        PaintImage(m_doc, CRectI(30, 30, 5, 5), 150);
        PaintChannel(m_doc, 0, 151);
        const CRectI rc(30, 30, 5, 5);
        EXPECT_FALSE(m_his.Backup(c.nType, L"step", MASK_HIS_ALL_CHANNELS, &rc));
        ASSERT_EQ(m_his.m_rgIndex.size(), rgIndex.size());
        EXPECT_EQ(m_his.m_nCurStep, 1);
        EXPECT_TRUE(m_his.CanRedo());
        files.nBudget = INT64_MAX;
        // Two redos reach step 3 and read the records beyond the current step, so they would fail
        // if the broken write had touched those bytes. Channel 0 must also lose the paint from
        // this pass.
        ASSERT_TRUE(m_his.Redo());
        ASSERT_TRUE(m_his.Redo());
        EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[3]));
        // Back to step 1, so that each case starts from the same place with two redo steps ahead.
        ASSERT_TRUE(m_his.Undo());
        ASSERT_TRUE(m_his.Undo());
        EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[1]));
    }

    // With room again, the next step lands after the failed bytes and drops the redo steps only now.
    files.nBudget = INT64_MAX;
    PaintImage(m_doc, CRectI(40, 40, 3, 3), 160);
    ASSERT_TRUE(Region(CRectI(40, 40, 3, 3)));
    const DOC_STATE stateNew = ExpectedState(m_doc);
    // Steps 0 and 1 and the new one remain: this is the first write that succeeded, and only it
    // removed the two redo steps.
    EXPECT_EQ(m_his.GetTotalStep(), 3);
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[1]));
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateNew));
}

// A restart writes over the first record, which every later step needs as its base. What a failure
// costs therefore depends on whether any byte was written.
TEST_F(MaskHistory, AFailedRestartKeepsTheStepsUnlessItOverwroteTheStart)
{
    CFullDiskFiles files;
    m_his.SetFiles(&files);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    const DOC_STATE state0 = ExpectedState(m_doc);
    PaintImage(m_doc, CRectI(0, 0, 6, 6), 170);
    ASSERT_TRUE(Region(CRectI(0, 0, 6, 6)));
    const int nCalls = m_page.nCalls;

    // No byte gets out, so the first record is intact and both steps stay usable, as the undo
    // below confirms by reading it.
    files.nBudget = 0;
    EXPECT_FALSE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_his.GetTotalStep(), 2) << "nothing was overwritten";
    files.nBudget = INT64_MAX;
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), state0));

    // Now the write gets through its first 100 bytes at offset 0 before it fails. The first record
    // is damaged, so the index has to be emptied rather than left pointing at it.
    files.nBudget = 100;
    const DOC_STATE before = StateOf(m_doc);
    EXPECT_FALSE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_his.GetTotalStep(), 0) << "the first step's bytes are gone, and with them every step";
    EXPECT_EQ(m_his.m_nCurStep, -1);
    EXPECT_FALSE(m_his.CanUndo());
    // The undo above accounts for one call since the count was taken. Anything beyond that must
    // tell the page that the steps are gone.
    EXPECT_GT(m_page.nCalls, nCalls + 1);
    EXPECT_TRUE(SameState(StateOf(m_doc), before)) << "the document keeps its state";

    // The store starts over with the next step, a full record again.
    files.nBudget = INT64_MAX;
    ASSERT_TRUE(Region(CRectI(0, 0, 2, 2)));
    EXPECT_EQ(Kinds(), std::vector<uint8_t>{MASK_HIS_FULL});
    ASSERT_TRUE(m_his.GotoStep(0));
    EXPECT_TRUE(SameState(StateOf(m_doc), ExpectedState(m_doc)));
}

// Checks that offsets are kept in 64 bits from the index through to reading. The hole makes the
// file long without 3 GiB of data having to be written.
TEST_F(MaskHistory, PositionsPastTwoGigabytesStayExact)
{
    CFarFiles files;
    m_his.SetFiles(&files);
    // The fixture's own file was made before the far files were set, so a new one has to be
    // created to begin with the hole.
    ASSERT_TRUE(m_his.Create(&m_doc)); // a new file that begins with the 3 GiB hole
    ASSERT_EQ(FileLength(), CFarFiles::HOLE);

    PaintChannel(m_doc, 0, 180);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_his.m_rgIndex[0].nPosition, 0);
    std::vector<DOC_STATE> rgStates = {ExpectedState(m_doc)};
    // The start record lies at 0, inside the hole, and does not lengthen the file. The first
    // appended step therefore begins exactly at the end of the hole.
    int64_t nExpected = CFarFiles::HOLE;
    for (int i = 0; i < 10; ++i)
    {
        // Steps 3, 6 and 9 are channel steps and the rest are regions. The eighth request meets
        // the limit of seven and becomes a full record, so the walk back below crosses two bases.
        const bool bChannel = i % 3 == 2;
        if (bChannel)
            PaintChannel(m_doc, 1, uint32_t(190 + i));
        else
            PaintImage(m_doc, CRectI(3 * i, 2 * i, 7, 5), uint32_t(181 + i));
        ASSERT_TRUE(bChannel ? Step(MASK_HIS_CHANNEL, 1) : Region(CRectI(3 * i, 2 * i, 7, 5)));
        rgStates.push_back(ExpectedState(m_doc));
        const auto& entry = m_his.m_rgIndex.back();
        EXPECT_EQ(entry.nPosition, nExpected) << "step " << i + 1;
        // The first position is 3221225472, while a signed 32-bit value ends at 2147483647 and
        // would turn it into -1073741824.
        EXPECT_GT(entry.nPosition, int64_t(INT32_MAX));
        nExpected += entry.nLength;
    }
    EXPECT_EQ(FileLength(), nExpected);
    for (int k = int(rgStates.size()) - 1; k >= 0; --k)
    {
        ASSERT_TRUE(m_his.GotoStep(k)) << k;
        EXPECT_TRUE(SameState(StateOf(m_doc), rgStates[size_t(k)])) << k;
    }

    // A restart writes at 0 again; the step after it goes after the old end, past 3 GiB.
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_EQ(m_his.m_rgIndex[0].nPosition, 0);
    PaintImage(m_doc, CRectI(1, 1, 4, 4), 199);
    ASSERT_TRUE(Region(CRectI(1, 1, 4, 4)));
    // The restart fitted within the existing file and left its length alone, so the sum from the
    // loop is still the place for the next record.
    EXPECT_EQ(m_his.m_rgIndex[1].nPosition, nExpected);
    const DOC_STATE stateLast = ExpectedState(m_doc);
    ASSERT_TRUE(m_his.Undo());
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateLast));
}
