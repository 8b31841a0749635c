// The batch runner: step ids 1000 + i and 2000 + i through the worker, the posted end of files saved without a
// scheme, the overall percentage, cancel before the next file, the list's de-duplication and its 1000-file bound,
// the overwrite question (once per batch, also for another entry's source, "No" keeps what is done), sources the
// batch cannot write back, PNG and BMP entries marked done, failed writes that leave nothing behind and let the batch
// go on, names only ever as text inside the messages, the refused affix, metadata carried into JPEG and PNG outputs and the
// folder watcher given back however the batch ends.
#include "Src/Batch/BatchRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Tests/Common/BatchTestHost.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
using namespace BatchTestHost;
namespace fs = std::filesystem;

// The tests hand these to CRecordedBoxes as the user's reply, and the runner has to take them as
// yes and no to its overwrite question.
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;
// Width and height differ on purpose: a quarter turn swaps them, so an output 32 wide has been
// turned once and one 48 wide not at all or twice. The size checks below rest on this.
constexpr uint32_t PHOTO_WIDTH = 48;
constexpr uint32_t PHOTO_HEIGHT = 32;

// Copies char by char without decoding, so it suits plain ASCII paths only.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> ReadBytes(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after the call.
void WriteBytes(const std::string& szPath, const std::string& szBytes)
{
    std::ofstream(szPath, std::ios::binary) << szBytes;
}

// A photo written as a file of the kind its extension names (JPEG at quality 90, PNG or BMP).
void WritePhoto(const std::string& szPath, uint32_t nSeed)
{
    // The ASSERT macros in this helper leave only the helper; the calling test carries on and
    // fails later at its own checks.
    std::unique_ptr<CHalvicImage8> pImage = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, nSeed);
    ASSERT_TRUE(pImage);
    const std::wstring szWide = Wide(szPath);
    if (GetImageFileType(szWide.c_str()) == IMAGE_TYPE_JPEG)
        ASSERT_TRUE(CImageCodec().SaveJpegFile(szWide.c_str(), pImage.get(), 90, 72));
    else
        ASSERT_TRUE(pImage->SaveToFile(szWide.c_str(), false));
}

// A scheme of one quarter turn to the right: its result tells a file that ran through it.
std::shared_ptr<CAutoSchemeSteps> TurnScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = SCHEME_STEP_ROTATE_RIGHT;
    pScheme->m_rgSteps.push_back(pStep);
    return pScheme;
}

bool LoadPicture(const std::string& szPath, CHalvicImage8& image)
{
    return image.LoadFile(Wide(szPath).c_str());
}

// Sorted because directory_iterator promises no order. Subfolders are listed by name like files
// but not entered, so a comparison with the expected list also reveals leftovers.
std::vector<std::string> FolderEntries(const std::string& szFolder)
{
    std::vector<std::string> rg;
    for (const auto& entry : fs::directory_iterator(szFolder))
        rg.push_back(entry.path().filename().string());
    std::sort(rg.begin(), rg.end());
    return rg;
}

// Takes the wording from the same string resource as the program, so the tests check which message
// was shown and for which entry without repeating its text.
std::wstring EntryMessage(const char* pszKey, const std::wstring& szName)
{
    return FormatWithText(Str(pszKey), szName);
}

// With a scheme and JPEG output a file needs two jobs, 1000 + i for the scheme and 2000 + i for
// the save. The order of the ids shows that a file's save starts before the scheme of the next
// file.
TEST(BatchRunner, StepIdsRouteThroughTheWorker)
{
    // Declared ahead of the host and the runner, which are built on its address, so it is
    // destroyed after both of them.
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CTempDir dir;
    CRecordedBoxes boxes;
    CRecordingWatch watch(L"/album/");
    CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    for (int i = 0; i < 3; ++i)
    {
        WritePhoto(dir.File("p" + std::to_string(i) + ".jpg"), 10 + i);
        ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(Wide(dir.File("p" + std::to_string(i) + ".jpg"))));
    }
    runner.m_pScheme = TurnScheme();
    // Gives p0.out.jpg and so on. Without an affix the outputs would be the sources themselves and
    // the overwrite question would come up.
    runner.m_Settings.szAffix = L"out";

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    EXPECT_EQ((std::vector<int>{1000, 2000, 1001, 2001, 1002, 2002}), host.m_rgStarted);
    EXPECT_EQ((std::vector<int>{1000, 2000, 1001, 2001, 1002, 2002}), host.m_rgDelivered);
    // A posted end stands in for the scheme job of a file that runs none. All three files had a
    // scheme here, so nothing was posted.
    EXPECT_TRUE(host.m_rgPosted.empty());
    EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
    EXPECT_TRUE(ShownBoxes().empty());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(i).nStatus);
        CHalvicImage8 out;
        ASSERT_TRUE(LoadPicture(dir.File("p" + std::to_string(i) + ".out.jpg"), out));
        EXPECT_EQ(PHOTO_HEIGHT, out.m_nWidth); // turned by the scheme
        EXPECT_EQ(PHOTO_WIDTH, out.m_nHeight);
    }
    // The watcher is removed at the start and given its old folder back before the refresh, which
    // then covers the new files.
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change /album/", L"refresh"}), watch.m_rgCalls);
}

// No scheme is set and PNG output starts no save job, so the host needs no worker at all. The
// files still advance through the same step ends, 1000 + i, which are posted instead of coming
// back from a job.
TEST(BatchRunner, WithoutSchemeEveryFileIsSavedAsLoaded)
{
    CTempDir dir;
    CRecordedBoxes boxes;
    CTestBatchHost host;
    CBatchRunner runner(&host);
    for (int i = 0; i < 2; ++i)
    {
        WritePhoto(dir.File("s" + std::to_string(i) + ".png"), 20 + i);
        runner.AddFile(Wide(dir.File("s" + std::to_string(i) + ".png")));
    }
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;
    runner.m_Settings.szAffix = L"copy";

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    EXPECT_TRUE(host.m_rgStarted.empty());
    EXPECT_EQ((std::vector<int>{1000, 1001}), host.m_rgPosted);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The runner sets this flag itself when it has no scheme; AddFile was not told to skip
        // anything.
        EXPECT_EQ(1, runner.GetFile(i).bSkipScheme);
        CHalvicImage8 source, copy;
        ASSERT_TRUE(LoadPicture(dir.File("s" + std::to_string(i) + ".png"), source));
        ASSERT_TRUE(LoadPicture(dir.File("s" + std::to_string(i) + ".copy.png"), copy));
        // 8-bit sRGB through the 16-bit linear working image and back with dithering: at most one level apart.
        EXPECT_LE(TestImages::Compare(source, copy).nMaxError, 1);
    }
}

TEST(BatchRunner, SecondOfFourFilesHalfDoneShows37Percent)
{
    CTempDir dir;
    CRecordedBoxes boxes;
    CTestBatchHost host; // jobs are only recorded: the test ends them
    CBatchRunner runner(&host);
    for (int i = 0; i < 4; ++i)
    {
        WritePhoto(dir.File("f" + std::to_string(i) + ".png"), 30 + i);
        runner.AddFile(Wide(dir.File("f" + std::to_string(i) + ".png")));
    }
    runner.m_pScheme = TurnScheme();
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;
    runner.m_Settings.szAffix = L"t";

    ASSERT_TRUE(runner.Start());
    EXPECT_EQ(std::vector<int>{1000}, host.m_rgStarted);
    // Only the load of file 0 is done, so the overall value is (0 x 100 + BATCH_LOADED_PERCENT) /
    // 4 in whole numbers.
    EXPECT_EQ(BATCH_LOADED_PERCENT / 4, runner.GetOverallPercent());

    // The scheme's output is the empty result image: the scheme never ran, so no picture can be written.
    runner.OnStepEnd(1003, 1); // not the running file's: ignored
    EXPECT_EQ(std::vector<int>{1000}, host.m_rgStarted);
    // Makes sure the entry refers to the loaded picture while its scheme runs; otherwise the null
    // check after the failure would prove nothing.
    CHalvicImage16* pLoaded = runner.GetFile(0).pImage;
    ASSERT_NE(nullptr, pLoaded);
    runner.OnStepEnd(1000, 0); // the scheme failed: the next file starts
    EXPECT_EQ(BATCH_STATUS_FAILED, runner.GetFile(0).nStatus);
    EXPECT_EQ(nullptr, runner.GetFile(0).pImage); // no longer refers to the working image
    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(EntryMessage("Errinbat", L"f0.png"), ShownBoxes()[0].szText);
    // The next file was started from inside OnStepEnd. A failed scheme costs its own entry and one
    // message, not the batch.
    EXPECT_EQ((std::vector<int>{1000, 1001}), host.m_rgStarted);

    // Progress counts for the file that is running, now index 1. The failed file 0 still counts as
    // a full 100, and the exact value 37.5 is cut to 37.
    runner.OnProgress(50);
    EXPECT_EQ(1u, runner.GetCurrentIndex());
    EXPECT_EQ(37, runner.GetOverallPercent()); // (1 x 100 + 50) / 4
    EXPECT_EQ(BATCH_STATUS_BUSY, runner.GetFile(1).nStatus);
    EXPECT_EQ(BATCH_STATUS_WAITING, runner.GetFile(2).nStatus);
}

// Cancelling is a request that the runner looks at between two files. The running one is still
// saved, and those after it stay waiting and write nothing.
TEST(BatchRunner, CancelEndsTheBatchBeforeTheNextFile)
{
    CTempDir dir;
    CRecordedBoxes boxes;
    CRecordingWatch watch(L"/album/");
    CTestBatchHost host;
    CBatchRunner runner(&host);
    EXPECT_FALSE(runner.Cancel()); // idle: the dialog closes itself
    for (int i = 0; i < 2; ++i)
    {
        WritePhoto(dir.File("c" + std::to_string(i) + ".png"), 40 + i);
        runner.AddFile(Wide(dir.File("c" + std::to_string(i) + ".png")));
    }
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;
    runner.m_Settings.szAffix = L"x";
    ASSERT_TRUE(runner.Start());
    // True tells the caller that a batch is running and will end by itself later, so the dialog
    // has to stay open until then.
    EXPECT_TRUE(runner.Cancel());
    EXPECT_TRUE(runner.IsBusy()); // the running file is finished first

    ASSERT_TRUE(host.Pump(runner));
    // The end is reported with false after a cancel, against true for a batch that went through
    // its whole list.
    EXPECT_EQ(std::vector<bool>{false}, host.m_rgEnds);
    EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus);
    EXPECT_EQ(BATCH_STATUS_WAITING, runner.GetFile(1).nStatus);
    EXPECT_TRUE(fs::exists(dir.File("c0.x.png")));
    EXPECT_FALSE(fs::exists(dir.File("c1.x.png")));
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change /album/", L"refresh"}), watch.m_rgCalls);
}

TEST(BatchRunner, FilesAreListedOnceAndAtMostAThousand)
{
    CRecordedBoxes boxes;
    CTestBatchHost host;
    CBatchRunner runner(&host);
    // The path need not exist: adding a file does not open it, and an unreadable one is noticed
    // when its turn comes.
    EXPECT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(L"/p/Beach.JPG"));
    EXPECT_EQ(CBatchRunner::ADD_RESULT::DUPLICATE, runner.AddFile(L"/p/beach.jpg"));
    // The path decides, not the shown name: a new name for a listed path is still a duplicate.
    EXPECT_EQ(CBatchRunner::ADD_RESULT::DUPLICATE, runner.AddEntry(L"again", L"/P/BEACH.jpg", nullptr, false));
    EXPECT_EQ(CBatchRunner::ADD_RESULT::INVALID, runner.AddFile(L""));
    // An entry needs a path or an image. With neither there is nothing to load or save; with an
    // image the empty path is accepted, as the next test shows.
    EXPECT_EQ(CBatchRunner::ADD_RESULT::INVALID, runner.AddEntry(L"nothing", L"", nullptr, false));
    ASSERT_EQ(1u, runner.GetFileCount());
    // The first spelling is kept; the refused duplicates change neither name nor path.
    EXPECT_EQ(std::wstring(L"Beach.JPG"), runner.GetFile(0).szName);
    EXPECT_EQ(std::wstring(L"/p/Beach.JPG"), runner.GetFile(0).szPath);
    EXPECT_EQ(nullptr, runner.GetFile(0).pImage);

    // One file is listed already, so counting from 1 adds BATCH_MAX_FILES - 1 more and fills the
    // list exactly.
    for (int i = 1; i < static_cast<int>(BATCH_MAX_FILES); ++i)
        ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(L"/p/" + std::to_wstring(i) + L".jpg"));
    EXPECT_EQ(CBatchRunner::ADD_RESULT::FULL, runner.AddFile(L"/p/more.jpg"));
    CHalvicImage16 image;
    // Entries that bring their own image count toward the same bound as files.
    EXPECT_EQ(CBatchRunner::ADD_RESULT::FULL, runner.AddEntry(L"img", L"", &image, true));
    // Adding one at a time reports through the return value alone. AddFiles is the call that tells
    // the user, and it returns how many were taken.
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(0u, runner.AddFiles({L"/p/more.jpg", L"/p/more2.jpg"}));
    ASSERT_EQ(1u, ShownBoxes().size()); // told once for the whole choice
    EXPECT_EQ(std::wstring(Str("BatTooManyFiles")), ShownBoxes()[0].szText);
    EXPECT_EQ(BATCH_MAX_FILES, runner.GetFileCount());

    EXPECT_TRUE(runner.RemoveFile(0));
    // After the removal the valid indexes end at BATCH_MAX_FILES - 2, so this one is out of range
    // and is refused without touching the list.
    EXPECT_FALSE(runner.RemoveFile(BATCH_MAX_FILES));
    EXPECT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(L"/p/more.jpg"));
}

// A name of up to 62 characters is kept. From 63 on, the first 61 are kept and two dots follow, 63
// characters in all, so even a name of exactly 63 is changed.
TEST(BatchRunner, OpenerNamesTooLongForTheFieldEndInTwoDots)
{
    CTestBatchHost host;
    CBatchRunner runner(&host);
    CHalvicImage16 image;
    const std::wstring szLong(70, L'n');
    const std::wstring szFits(62, L'f');
    ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddEntry(szLong, L"", &image, true));
    // The same image may be listed again, since the duplicate check compares paths and these
    // entries have none.
    ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddEntry(szFits, L"", &image, true));
    ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddEntry(std::wstring(63, L'x'), L"", &image, true));
    EXPECT_EQ(std::wstring(61, L'n') + L"..", runner.GetFile(0).szName);
    EXPECT_EQ(szFits, runner.GetFile(1).szName);
    EXPECT_EQ(std::wstring(61, L'x') + L"..", runner.GetFile(2).szName);
    // The entry refers to the caller's image and does not copy it, so the image has to outlive the
    // batch.
    EXPECT_EQ(&image, runner.GetFile(0).pImage);
    EXPECT_EQ(1, runner.GetFile(0).bSkipScheme);
}

// The question comes up at the first output that would replace a listed source. Yes then holds for
// the rest of the batch, so two replaced files show a single box.
TEST(BatchRunner, OverwriteIsAskedOncePerBatchAndYesWritesOverEverySource)
{
    CTempDir dir;
    CRecordedBoxes boxes(ANSWER_YES);
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    ASSERT_TRUE(worker.Started());
    CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    std::vector<std::vector<char>> rgBefore;
    for (int i = 0; i < 2; ++i)
    {
        WritePhoto(dir.File("o" + std::to_string(i) + ".jpg"), 50 + i);
        rgBefore.push_back(ReadBytes(dir.File("o" + std::to_string(i) + ".jpg")));
        runner.AddFile(Wide(dir.File("o" + std::to_string(i) + ".jpg")));
    }
    runner.m_pScheme = TurnScheme();
    // JPEG into the source folder, keep-name, no affix, no numbering: every output is its own source.
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("Askoverwrite")), ShownBoxes()[0].szText);
    EXPECT_EQ(MB_ICON_QUESTION, ShownBoxes()[0].nIcon);
    EXPECT_EQ(MB_BUTTONS_YES_NO, ShownBoxes()[0].nButtons);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(i).nStatus);
        // Changed bytes alone could come from encoding again; the swapped width checked below
        // proves that the scheme's result was written.
        EXPECT_NE(rgBefore[i], ReadBytes(dir.File("o" + std::to_string(i) + ".jpg")));
        CHalvicImage8 out;
        ASSERT_TRUE(LoadPicture(dir.File("o" + std::to_string(i) + ".jpg"), out));
        EXPECT_EQ(PHOTO_HEIGHT, out.m_nWidth);
    }
    // The folder holds the two names it began with, so replacing a file leaves no temporary file
    // beside it.
    EXPECT_EQ((std::vector<std::string>{"o0.jpg", "o1.jpg"}), FolderEntries(dir.Path()));
}

// The next file is read while a JPEG is written, except the one that write replaces: b.png becomes b.jpg, the next
// entry's source, which is then read as the write left it (turned once already, so turned back by its own run).
TEST(BatchRunner, TheSourceAWriteReplacesIsReadAfterTheWrite)
{
    CTempDir dir;
    CRecordedBoxes boxes(ANSWER_YES);
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    // The order matters: b.png has to run directly before b.jpg, so that its output is the very
    // file that would otherwise be read ahead during the write.
    for (const char* pszName : {"a.jpg", "b.png", "b.jpg", "c.jpg"})
    {
        WritePhoto(dir.File(pszName), 70);
        runner.AddFile(Wide(dir.File(pszName)));
    }
    runner.m_pScheme = TurnScheme();
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    ASSERT_EQ(1u, ShownBoxes().size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(i).nStatus) << i;
    // The width tells when b.jpg was read. The write from b.png leaves it 32 wide, and its own run
    // turns it back to 48. Had it been read ahead, its old 48-wide picture would have been turned
    // once and come out 32 wide.
    for (const auto& [pszName, nWidth] : {std::pair<const char*, uint32_t>{"a.jpg", PHOTO_HEIGHT},
                                          {"b.jpg", PHOTO_WIDTH},
                                          {"c.jpg", PHOTO_HEIGHT}})
    {
        SCOPED_TRACE(pszName);
        CHalvicImage8 out;
        ASSERT_TRUE(LoadPicture(dir.File(pszName), out));
        EXPECT_EQ(nWidth, out.m_nWidth);
    }
}

// No is neither an end nor a failure: the batch stops where it is, and the entries that have not
// been written stay waiting, so that a later Start can take them up.
TEST(BatchRunner, NoToTheQuestionAboutAnotherEntrysSourceStopsWithFinishedFilesKept)
{
    CTempDir dir;
    CRecordedBoxes boxes(ANSWER_NO);
    CRecordingWatch watch(L"/album/");
    CTestBatchHost host;
    CBatchRunner runner(&host);
    WritePhoto(dir.File("x.jpg"), 60);
    WritePhoto(dir.File("a.jpg"), 61);
    WritePhoto(dir.File("a.png"), 62);
    const std::vector<char> rgPngBefore = ReadBytes(dir.File("a.png"));
    // a.jpg is listed before a.png, so the conflict is with a source that has not been run yet.
    // The runner therefore has to compare an output with the whole list, not just with its own
    // entry.
    for (const char* pszName : {"x.jpg", "a.jpg", "a.png"})
        runner.AddFile(Wide(dir.File(pszName)));
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    // x.jpg gives x.png, which nobody listed; a.jpg would give a.png, the third entry's source.
    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("Askoverwrite")), ShownBoxes()[0].szText);
    // Stopping by the answer is told to the host through a separate call, and no end is recorded,
    // neither true nor false.
    EXPECT_EQ(1, host.m_nStops);
    EXPECT_TRUE(host.m_rgEnds.empty());
    EXPECT_FALSE(runner.IsBusy());
    EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus);
    EXPECT_EQ(BATCH_STATUS_WAITING, runner.GetFile(1).nStatus);
    EXPECT_EQ(BATCH_STATUS_WAITING, runner.GetFile(2).nStatus);
    EXPECT_EQ(rgPngBefore, ReadBytes(dir.File("a.png")));
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change /album/", L"refresh"}), watch.m_rgCalls);

    // OK again: the finished file is skipped, the question comes again, and Yes goes on to the end.
    BoxAnswer() = ANSWER_YES;
    // Emptied so that the list below shows the second run alone.
    host.m_rgPosted.clear();
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));
    // The ids keep the place in the list: the finished entry 0 is passed over and the others are
    // not renumbered.
    EXPECT_EQ((std::vector<int>{1001, 1002}), host.m_rgPosted);
    // One box from each run, since the recorder was not emptied. The answer does not carry over
    // from one Start to the next.
    EXPECT_EQ(2u, ShownBoxes().size());
    EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
    EXPECT_NE(rgPngBefore, ReadBytes(dir.File("a.png")));
}

// With overwrite-sources set, the user has agreed beforehand. The prepared answer is No, so a
// question asked by mistake would stop the batch and show up in the checks.
TEST(BatchRunner, OverwriteSourcesWritesEachSourceWithoutAsking)
{
    CTempDir dir;
    CRecordedBoxes boxes(ANSWER_NO);
    CTestBatchHost host;
    CBatchRunner runner(&host);
    WritePhoto(dir.File("w.bmp"), 70);
    const std::vector<char> rgBefore = ReadBytes(dir.File("w.bmp"));
    runner.AddFile(Wide(dir.File("w.bmp")));
    runner.m_Settings.bOverwriteSources = 1;
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG; // not used: a BMP source stays a BMP
    auto pTurned = TestImages::Ramp16(PHOTO_HEIGHT, PHOTO_WIDTH);
    // An entry that already has an image is saved from it and not from its file. The file is 48
    // wide and this picture 32, so the width read back tells which one was written. The entry only
    // points to it, so pTurned has to live until the batch is done.
    runner.GetFile(0).pImage = pTurned.get();

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus);
    CHalvicImage8 out;
    ASSERT_TRUE(LoadPicture(dir.File("w.bmp"), out));
    EXPECT_EQ(PHOTO_HEIGHT, out.m_nWidth);
    EXPECT_EQ((std::vector<std::string>{"w.bmp"}), FolderEntries(dir.Path()));
}

// Overwrite-sources is on, yet these kinds go through the naming rule and get a new file beside
// the source. The answer No would expose a needless question.
TEST(BatchRunner, SourcesTheBatchCannotWriteBackAreSavedByTheNamingRule)
{
    const struct
    {
        const char* pszSource;
        int nFormat;
        const char* pszOutput;
    } cases[] = {
        {"raw.nef", BATCH_FORMAT_PNG, "raw.png"}, {"scan.tif", BATCH_FORMAT_BMP, "scan.bmp"},
        {"anim.gif", BATCH_FORMAT_PNG, "anim.png"}, {"old.tga", BATCH_FORMAT_BMP, "old.bmp"},
        {"paint.pcx", BATCH_FORMAT_PNG, "paint.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszSource);
        CTempDir dir;
        CRecordedBoxes boxes(ANSWER_NO);
        CTestBatchHost host;
        CBatchRunner runner(&host);
        // Plain text is enough as the source, because the entry brings its own picture. The exact
        // text is compared afterwards to show that the source was not written to.
        WriteBytes(dir.File(c.pszSource), "the user's original");
        auto pImage = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
        ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED,
                  runner.AddEntry(Wide(c.pszSource), Wide(dir.File(c.pszSource)), pImage.get(), true));
        runner.m_Settings.bOverwriteSources = 1;
        runner.m_Settings.nFormat = c.nFormat;

        ASSERT_TRUE(runner.Start());
        ASSERT_TRUE(host.Pump(runner));
        EXPECT_TRUE(ShownBoxes().empty());
        EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus); // PNG and BMP saves mark the entry done
        const std::vector<char> rgSource = ReadBytes(dir.File(c.pszSource));
        EXPECT_EQ("the user's original", std::string(rgSource.begin(), rgSource.end()));
        CHalvicImage8 out;
        ASSERT_TRUE(LoadPicture(dir.File(c.pszOutput), out));
        EXPECT_EQ(PHOTO_WIDTH, out.m_nWidth);
    }
}

// Two entries fail in different ways, one because no file can be created in the folder and one
// because the target name is taken by a directory. The good file comes last, so its success shows
// that the batch went on after both.
TEST(BatchRunner, AFailedWriteLeavesNothingBehindAndTheBatchGoesOn)
{
    const struct
    {
        int nFormat;
        const char* pszBlocked; // the output of "blocked.png", made a directory so that no file can take its place
    } cases[] = {{BATCH_FORMAT_PNG, "blocked.k.png"}, {BATCH_FORMAT_BMP, "blocked.k.bmp"},
                 {BATCH_FORMAT_JPEG, "blocked.k.jpg"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszBlocked);
        CTempDir dir;
        CRecordedBoxes boxes;
        CTestAlgorithmWorker worker(/*nHelpers=*/1);
        ASSERT_TRUE(worker.Started());
        CTestBatchHost host(&worker);
        CBatchRunner runner(&host);
        // First an entry beside a source in a folder where nobody can create a file.
        auto pImage = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
        runner.AddEntry(L"in proc", L"/proc/batch-photo.png", pImage.get(), true);
        WritePhoto(dir.File("blocked.png"), 80);
        WritePhoto(dir.File("fine.png"), 81);
        fs::create_directory(dir.File(c.pszBlocked));
        runner.AddFile(Wide(dir.File("blocked.png")));
        runner.AddFile(Wide(dir.File("fine.png")));
        runner.m_Settings.nFormat = c.nFormat;
        runner.m_Settings.szAffix = L"k";

        ASSERT_TRUE(runner.Start());
        ASSERT_TRUE(host.Pump(runner));

        // True means that the list was worked through, even though two entries failed; the outcome
        // of a single file is in its nStatus.
        EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
        EXPECT_EQ(BATCH_STATUS_FAILED, runner.GetFile(0).nStatus);
        EXPECT_EQ(BATCH_STATUS_FAILED, runner.GetFile(1).nStatus);
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(2).nStatus);
        ASSERT_EQ(2u, ShownBoxes().size());
        EXPECT_EQ(EntryMessage("ErrBatSave", L"in proc"), ShownBoxes()[0].szText);
        EXPECT_EQ(EntryMessage("ErrBatSave", L"blocked.png"), ShownBoxes()[1].szText);
        EXPECT_EQ(MB_ICON_ERROR, ShownBoxes()[1].nIcon);
        // The sources, the blocking directory (still empty) and the one output: no temp file was left anywhere.
        const std::string szDone = std::string("fine.k") + fs::path(c.pszBlocked).extension().string();
        // The extension differs by format, so the names are sorted again to match the order of
        // FolderEntries.
        std::vector<std::string> rgExpected{"blocked.png", c.pszBlocked, "fine.png", szDone};
        std::sort(rgExpected.begin(), rgExpected.end());
        EXPECT_EQ(rgExpected, FolderEntries(dir.Path()));
        EXPECT_TRUE(fs::is_empty(dir.File(c.pszBlocked)));
        EXPECT_FALSE(fs::exists("/proc/batch-photo.png"));
    }
}

TEST(BatchRunner, MessagesTakeNamesOnlyAsText)
{
    CTempDir dir;
    CRecordedBoxes boxes;
    CTestBatchHost host;
    CBatchRunner runner(&host);
    // A name holding conversions: shown as it stands, never read as a format.
    const std::string szOdd = "odd%s%n%d.png";
    // Listed without complaint, this file fails only when the batch tries to open it, with the
    // message for unreadable files.
    WriteBytes(dir.File(szOdd), "not a picture");
    runner.AddFile(Wide(dir.File(szOdd)));
    auto pImage = TestImages::Ramp16(8, 8);
    // The picture alone is not enough to save: without a source path there is no folder or name to
    // build the output from. The entry fails with a message of its own.
    runner.AddEntry(L"no file %s", L"", pImage.get(), true);
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));
    ASSERT_EQ(2u, ShownBoxes().size());
    EXPECT_EQ(EntryMessage("ErrOpeninbat", Wide(szOdd)), ShownBoxes()[0].szText);
    // The expected text was built by the same formatting helper, so a wrong substitution could
    // match on both sides. Looking for the plain name checks it independently.
    EXPECT_NE(std::wstring::npos, ShownBoxes()[0].szText.find(Wide(szOdd)));
    EXPECT_EQ(EntryMessage("IgnoreNoFileinbat", L"no file %s"), ShownBoxes()[1].szText);
    EXPECT_EQ(BATCH_STATUS_FAILED, runner.GetFile(0).nStatus);
    EXPECT_EQ(BATCH_STATUS_FAILED, runner.GetFile(1).nStatus);
    EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
}

// The affix is checked before anything else happens: the one box shown is about the affix,
// although the listed file is not there to be read, and the entry keeps its waiting state.
TEST(BatchRunner, AnAffixThatCouldLeaveTheFolderIsRefusedAtStart)
{
    for (const wchar_t* pszAffix : {L"../x", L"sub/x", L"a\\b", L".."})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pszAffix)));
        CRecordedBoxes boxes;
        CRecordingWatch watch(L"/album/");
        CTestBatchHost host;
        CBatchRunner runner(&host);
        runner.AddFile(L"/p/a.jpg");
        runner.m_Settings.szAffix = pszAffix;
        EXPECT_FALSE(runner.Start());
        EXPECT_FALSE(runner.IsBusy());
        ASSERT_EQ(1u, ShownBoxes().size());
        EXPECT_EQ(std::wstring(Str("BatBadAffix")), ShownBoxes()[0].szText);
        // The watcher was never removed, so there is nothing to give back on this early return.
        EXPECT_TRUE(watch.m_rgCalls.empty());
        EXPECT_EQ(BATCH_STATUS_WAITING, runner.GetFile(0).nStatus);
    }
}

// The same photo is run under two presets. With META_KIND_ALL its aperture must reach the output,
// and with META_KIND_NONE the field must read 0.
TEST(BatchRunner, JpegOutputsCarryTheSourceMetadataByThePresetMode)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    ASSERT_TRUE(worker.Started());
    std::unique_ptr<CHalvicImage8> pPhoto = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, 90);
    std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(16, 16, 91);
    // The aperture is given in tenths, so 28 is the 2.8 looked for below. It serves as the mark by
    // which the source's metadata is recognised in the output.
    const std::vector<uint8_t> rgJpeg =
        ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(*pPhoto, 90), ExifThumbJpeg::Encode(*pThumb, 80),
                                     /*nFNumberTenths=*/28);
    ASSERT_FALSE(rgJpeg.empty());
    for (const uint8_t nMode : {META_KIND_NONE, META_KIND_ALL})
    {
        // The cast prints the mode as a number; a uint8_t would be shown as a character.
        SCOPED_TRACE(int(nMode));
        CTempDir dir;
        CRecordedBoxes boxes;
        WriteBytes(dir.File("cam.jpg"), std::string(rgJpeg.begin(), rgJpeg.end()));
        CTestBatchHost host(&worker);
        CBatchRunner runner(&host);
        runner.AddFile(Wide(dir.File("cam.jpg")));
        runner.m_Settings.szAffix = L"web";
        runner.m_JpegParam.nQuality = 90;
        runner.m_JpegParam.nExifMode = nMode;
        ASSERT_TRUE(runner.Start());
        ASSERT_TRUE(host.Pump(runner));
        ASSERT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus);

        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(Wide(dir.File("cam.web.jpg")).c_str()));
        EXPECT_EQ(nMode == META_KIND_ALL ? 2.8 : 0.0, meta.m_Info.m_FNumber.GetDouble());
    }
}
} // namespace

// PNG outputs carry their source's metadata in an eXIf chunk, whatever the JPEG preset says about JPEG outputs; an
// entry that came with its own image takes its own source's metadata, not that of the file run before it.
TEST(BatchRunner, PngOutputsCarryEachEntrysOwnSourceMetadata)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    ASSERT_TRUE(worker.Started());
    std::unique_ptr<CHalvicImage8> pPhoto = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, 92);
    std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(16, 16, 93);
    const std::vector<uint8_t> rgJpeg =
        ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(*pPhoto, 90), ExifThumbJpeg::Encode(*pThumb, 80),
                                     /*nFNumberTenths=*/56);
    ASSERT_FALSE(rgJpeg.empty());
    CTempDir dir;
    CRecordedBoxes boxes;
    WriteBytes(dir.File("cam.jpg"), std::string(rgJpeg.begin(), rgJpeg.end()));
    WritePhoto(dir.File("plain.jpg"), 94); // no EXIF
    std::unique_ptr<CHalvicImage16> pOwn = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
    CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(Wide(dir.File("cam.jpg"))));
    // The order matters: cam.jpg runs first, so metadata left over from it would show up here as
    // 5.6. The entry has its own picture but names plain.jpg as its source, and the metadata has
    // to come from there.
    ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED,
              runner.AddEntry(L"plain", Wide(dir.File("plain.jpg")), pOwn.get(), /*bSkipScheme=*/true));
    runner.m_Settings.nFormat = BATCH_FORMAT_PNG;
    runner.m_Settings.szAffix = L"web";
    // Checks a default the test relies on: with the preset set to carry nothing, the 5.6 found in
    // the PNG cannot be owed to it.
    ASSERT_EQ(META_KIND_NONE, runner.m_JpegParam.nExifMode) << "the preset's mode is about JPEG outputs only";
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));
    ASSERT_EQ(BATCH_STATUS_DONE, runner.GetFile(0).nStatus);
    ASSERT_EQ(BATCH_STATUS_DONE, runner.GetFile(1).nStatus);

    CMetaData cam;
    ASSERT_TRUE(cam.FromFile(Wide(dir.File("cam.web.png")).c_str()));
    EXPECT_EQ(5.6, cam.m_Info.m_FNumber.GetDouble());
    EXPECT_EQ(PHOTO_WIDTH, cam.m_Info.m_nWidth);
    CMetaData plain;
    ASSERT_TRUE(plain.FromFile(Wide(dir.File("plain.web.png")).c_str()));
    EXPECT_EQ(0.0, plain.m_Info.m_FNumber.GetDouble()) << "not the metadata of the file before it";
    // No EXIF data is present at all, which is stricter than an aperture of 0: a block without
    // that one field would pass the check above but not this one.
    EXPECT_EQ(nullptr, plain.m_pExifData);
}
