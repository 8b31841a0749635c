// The photo list: entry names, the three sort orders with folders first, the previous-listing cache (reused only for
// the same file, same path and same modification time), loader tasks only for drawn cells and never for the parent
// entry or hidden files, message 2369 for live, gone and cached items, the EXIF badge with its hand cursor, the row
// mode's date line, and a picture of a real folder's list for a person to look at.
#include "Lib/RenderWindow/DataView/PhotoList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <utime.h>

#include <ctime>

#include <wx/datetime.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/FileModifyTime.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Tests/RenderWindow/DataView/HelpLoaderFixture.h"
#include "Tests/RenderWindow/DataView/ListSpriteFixture.h"

using namespace ListSpriteTest;
namespace fs = std::filesystem;

namespace
{
// Builds a time to the minute. The month counts from 1 here, unlike tm_mon in SetFileYear, where 5
// is June.
_SYSTEMTIME Date(int y, int mo, int d, int h = 0, int mi = 0)
{
    _SYSTEMTIME t;
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    return t;
}

// Joins the names with spaces in list order, so one string shows the result of a sort.
std::string Names(const CListSprite& list)
{
    std::string sz;
    for (int i = 0; i < list.GetItemCount(); i++)
    {
        if (!sz.empty())
            sz += ' ';
        const std::wstring w = list.GetItem(i)->m_szName;
        // Each wide character is cut to a char, so this suits plain ASCII names only.
        sz += std::string(w.begin(), w.end());
    }
    return sz;
}

// Sets a file's modification time to noon of 1 June of the year (local time).
void SetFileYear(const std::string& szPath, int nYear)
{
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    // -1 lets mktime find out whether summer time applies on that day; with 0 the noon could come
    // out an hour off.
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    const struct utimbuf times = {t, t};
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(0, utime(szPath.c_str(), &times));
}

// Runs without loaders, so its cells keep the fallback picture and thumbnail messages come only
// from the tests themselves, which can then check the effect of each one.
class PhotoListTest : public CListFixture
{
protected:
    void SetUp() override
    {
        CListFixture::SetUp();
        CreateList(m_list);
    }
    // The list keeps the item; the pointer serves the test until a reset or FreeCache deletes it.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    CPhotoItem* Add(int nKind, const std::wstring& szPath)
    {
        CPhotoItem* p = m_list.AddPhotoItem(nKind, szPath.c_str());
        EXPECT_NE(nullptr, p);
        return p;
    }

    COpenPhotoList m_list;
};

// The photo list with both loaders running on the harness window; their decoders are the test's: they note each
// path, make a small picture, and the first loader's first decode can be held at a gate.
class PhotoListLoaderTest : public PhotoListTest
{
protected:
    void SetUp() override
    {
        PhotoListTest::SetUp();
        // The loaders start after the list exists and are stopped before it goes, since their
        // tasks fill the list's items.
        ASSERT_TRUE(CreateHelpLoaders(&m_h, /*bLowestPriority=*/false));
        // Both loaders get the same decoder, which runs on their threads; that is why m_cs guards
        // what it shares with the test.
        for (CHelpLoaderThread* pLoader : {g_pHelpLoader.load(), g_pHelpLoader2.load()})
            pLoader->SetThumbDecoder([this](const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut, bool,
                                            bool* pbEmbedded, uint16_t*, uint16_t*) {
                std::shared_ptr<HelpLoaderFixture::CGate> pGate;
                {
                    // The lock ends with this block, before the wait at the gate: a test reading
                    // the counts, or the other loader, would otherwise block until the gate opens.
                    std::lock_guard<std::mutex> lock(m_cs);
                    m_rgDecoded.insert(pszPath);
                    ++m_nDecodes;
                    // Swapping takes the gate out of the member, so it holds one decode and the
                    // following ones pass.
                    pGate.swap(m_pGate);
                }
                if (pGate)
                    pGate->Arrive();
                if (pbEmbedded)
                    *pbEmbedded = false;
                // The picture is 4 to 3: a size of 200 gives 200 x 150.
                if (!pOut->Create(nSize, nSize * 3 / 4))
                    return false;
                // The red level of 200 is what the tests look for to tell a loaded picture from
                // the fallback.
                std::fill_n(pOut->m_pBits, pOut->m_nTotalPixel, CPixel8(200, 120, 40, 255));
                return true;
            });
    }
    void TearDown() override
    {
        // Must come first: the decoders use this fixture's members, and the tasks the items of its
        // list.
        DeleteHelpLoaders();
        PhotoListTest::TearDown();
    }
    // After this the finished tasks have posted their messages, but the cells change only when
    // Pump delivers them.
    void WaitIdle()
    {
        CHelpLoaderThread* p1 = g_pHelpLoader.load();
        CHelpLoaderThread* p2 = g_pHelpLoader2.load();
        p1->WaitWhileBusy();
        p2->WaitWhileBusy();
    }
    // The next decode waits at the returned gate until the test opens it.
    std::shared_ptr<HelpLoaderFixture::CGate> HoldNextDecode()
    {
        // Must be called before the frame that queues the tasks, or a decode may already have
        // passed. The gate is shared, so it lives until both the test and the waiting decoder have
        // let it go.
        auto pGate = std::make_shared<HelpLoaderFixture::CGate>();
        std::lock_guard<std::mutex> lock(m_cs);
        m_pGate = pGate;
        return pGate;
    }

    std::mutex m_cs;
    // A set hides repeats; comparing its size with m_nDecodes shows whether a file was decoded
    // twice.
    std::set<std::wstring> m_rgDecoded;
    int m_nDecodes = 0;
    std::shared_ptr<HelpLoaderFixture::CGate> m_pGate;
};
} // namespace

// ==================================================================== entries

TEST_F(PhotoListTest, EntriesAreNamedWithoutExtensionAndFoldersByTheirLastComponent)
{
    // Only the last extension goes, so archive.tar.png keeps archive.tar; a dot in a directory
    // name is no extension, and the leading dot of .hidden.jpg stays. Folder paths end in a slash,
    // which has to be skipped to find the last component.
    struct CASE
    {
        int nKind;
        const wchar_t* pszPath;
        const wchar_t* pszName;
    } rgCases[] = {
        {CPhotoItem::KIND_FOLDER, L"/photos/2019/Holiday/", L"Holiday"},
        {CPhotoItem::KIND_FOLDER, L"/photos/2019/../", L".."},
        {1, L"/photos/IMG_0001.jpeg", L"IMG_0001"},
        {4, L"/photos/archive.tar.png", L"archive.tar"},
        {1, L"/photos/noext", L"noext"},
        {1, L"/photos/.hidden.jpg", L".hidden"},
        {5, L"/photos/dotted.dir/scan.tif", L"scan"},
    };
    // The items pile up in the list; each is checked through the pointer Add returned, so its
    // index does not matter.
    for (const CASE& c : rgCases)
    {
        CPhotoItem* p = Add(c.nKind, c.pszPath);
        ASSERT_NE(nullptr, p);
        EXPECT_STREQ(c.pszName, p->m_szName);
        EXPECT_EQ(std::wstring(c.pszPath), p->m_szPath);
        EXPECT_EQ(c.nKind, p->m_nKind);
        // The id must be registered as soon as the item is added, because thumbnail messages name
        // the item by it.
        EXPECT_TRUE(g_MemID.IsMemValid(p->m_nMemID));
        // Folders and files fall back to different pictures. Both are kept in the list, and the
        // item holds only an address.
        EXPECT_EQ(c.nKind == CPhotoItem::KIND_FOLDER ? &m_list.GetFolderPicture() : &m_list.GetFilePicture(),
                  p->m_pFallback);
    }
}

TEST_F(PhotoListTest, ASkinWithoutTheListsPicturesFailsTheCreation)
{
    // A skin folder holding only a tool strip: no folder, file, type or badge picture.
    ControlTest::CTestSkinFolder skin;
    // A list of its own is needed, since m_list was created in SetUp, before this skin folder
    // existed.
    CSPhotoList list;
    EXPECT_FALSE(list.Create(&m_parent, nullptr, 9, wxRect(0, 0, 200, 200), 2));
}

TEST_F(PhotoListTest, APathLongerThanAnyFieldIsKeptWhole)
{
    // 8 + 1500 + 4 = 1512 characters.
    const std::wstring szLong = L"/photos/" + std::wstring(1500, L'a') + L".jpg";
    CPhotoItem* p = Add(1, szLong);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(szLong, p->m_szPath);
}

// ==================================================================== sorting

TEST_F(PhotoListTest, ByNameFoldersComeFirstAndCaseIsIgnored)
{
    Add(CPhotoItem::KIND_FOLDER, L"/p/b/");
    Add(1, L"/p/c.jpg");
    Add(CPhotoItem::KIND_FOLDER, L"/p/A/");
    Add(4, L"/p/B.png");
    m_list.Sort();
    // Folders are ordered among themselves and so are files, which puts the folder b before the
    // file B.
    EXPECT_EQ("A b B c", Names(m_list));
}

TEST_F(PhotoListTest, ByShotTimeAnUndatedFileCountsHalfItsModificationTime)
{
    // Set while the list is empty, so the items are sorted once, by the Sort call below.
    m_list.SetSortType(CSPhotoList::SORT_SHOT_TIME);
    Add(1, L"/p/digitized.jpg")->Exif().m_DateTimeDigitized = Date(2000, 5, 1);
    m_list.GetPhotoItem(0)->Exif().m_DateTimeOriginal = Date(1980, 1, 1); // the digitizing time wins
    Add(1, L"/p/shot1990.jpg")->Exif().m_DateTimeOriginal = Date(1990, 6, 1);
    Add(1, L"/p/undated.jpg")->Exif().m_FileTime = Date(2020, 3, 3);
    Add(1, L"/p/shot1995.jpg")->Exif().m_DateTimeOriginal = Date(1995, 6, 1);
    Add(CPhotoItem::KIND_FOLDER, L"/p/zz/");
    Add(CPhotoItem::KIND_FOLDER, L"/p/aa/");
    m_list.Sort();
    // Oldest first, after the folders by name. Half of a time in 2020 counts like the year 1010,
    // so undated leads the files; digitized goes last, as its 2000 is later than 1995 and its 1980
    // is not used.
    EXPECT_EQ("aa zz undated shot1990 shot1995 digitized", Names(m_list));
}

TEST_F(PhotoListTest, ByModificationTimeTheNewestComesFirstAndTiesGoByName)
{
    m_list.SetSortType(CSPhotoList::SORT_MODIFY_TIME);
    Add(1, L"/p/y2019.jpg")->Exif().m_FileTime = Date(2019, 1, 1);
    // b is added before a with the same minute, so only the comparison of names can put a first.
    Add(1, L"/p/b2021.jpg")->Exif().m_FileTime = Date(2021, 1, 1, 10, 30);
    Add(1, L"/p/a2021.jpg")->Exif().m_FileTime = Date(2021, 1, 1, 10, 30);
    Add(1, L"/p/x2020.jpg")->Exif().m_FileTime = Date(2020, 1, 1);
    Add(CPhotoItem::KIND_FOLDER, L"/p/dir/");
    m_list.Sort();
    // Newest first, the opposite direction to the order by shot time; the folder leads without
    // having a time.
    EXPECT_EQ("dir a2021 b2021 x2020 y2019", Names(m_list));
}

TEST_F(PhotoListTest, SettingTheSortTypeItHasDoesNotEvenLayOut)
{
    Add(1, L"/p/b.jpg");
    m_list.Sort();
    Add(1, L"/p/a.jpg");
    // A new list sorts by name already, so this call returns without sorting: a stays behind b and
    // has no place.
    m_list.SetSortType(CSPhotoList::SORT_NAME);
    EXPECT_FALSE(m_list.GetItem(1)->IsPlaced());
    EXPECT_EQ("b a", Names(m_list));
    // A different type sorts and lays out by itself, with no call of Sort.
    m_list.SetSortType(CSPhotoList::SORT_MODIFY_TIME);
    EXPECT_TRUE(m_list.GetItem(1)->IsPlaced());
    EXPECT_EQ(CSPhotoList::SORT_MODIFY_TIME, m_list.GetSortType());
}

// GetTimeCount is static and works on the time alone, so this needs no list and no fixture.
TEST(PhotoListTime, TheTimeCountIsMinutesWithoutSecondsAndZeroWithoutADate)
{
    EXPECT_EQ(0u, CSPhotoList::GetTimeCount(_SYSTEMTIME()));
    _SYSTEMTIME a = Date(2021, 7, 9, 13, 45);
    _SYSTEMTIME b = a;
    // Two times within one minute count as equal; in the order by modification time such a tie
    // goes to the names.
    b.wSecond = 59;
    EXPECT_EQ(CSPhotoList::GetTimeCount(a), CSPhotoList::GetTimeCount(b));
    _SYSTEMTIME c = a;
    c.wMinute = 46;
    EXPECT_EQ(CSPhotoList::GetTimeCount(a) + 1, CSPhotoList::GetTimeCount(c));
    // A day counts 1440 minutes, a month 31 days and a year 365.
    EXPECT_EQ(1440u, CSPhotoList::GetTimeCount(Date(2021, 7, 10)) - CSPhotoList::GetTimeCount(Date(2021, 7, 9)));
    // From the first of July to the first of August is one step of the month: 31 * 1440 = 44640
    // minutes.
    EXPECT_EQ(31u * 1440u, CSPhotoList::GetTimeCount(Date(2021, 8, 1)) - CSPhotoList::GetTimeCount(Date(2021, 7, 1)));
}

TEST_F(PhotoListTest, EachSortOrderReadsOnlyTheModificationTimesItCompares)
{
    // old.jpg (2001) and new.jpg (2020) have no shot date; dated.jpg (2010) was shot in 1990. The order by shot time
    // counts half the modification time of an undated photo, which puts it before any shot date.
    CTempDir dir;
    const std::pair<const char*, int> rgFiles[] = {{"old.jpg", 2001}, {"new.jpg", 2020}, {"dated.jpg", 2010}};
    for (const auto& file : rgFiles)
    {
        // The temporary stream is closed at the end of the statement; data written at a later
        // close would undo the time set next.
        std::ofstream(dir.File(file.first)) << "x";
        SetFileYear(dir.File(file.first), file.second);
    }
    struct CASE
    {
        int nSort;
        const char* pszOrder;
        const char* pszTimed; // the items holding a modification time after the sort, in list order ('x')
    };
    // By name no time is read. By shot time the undated old and new need one: halved, 2001 and
    // 2020 count like 1000.5 and 1010, both before 1990. By modification time all three are read,
    // that of dated.jpg too.
    const CASE rgCases[] = {
        {CSPhotoList::SORT_NAME, "dated new old", "..."},
        {CSPhotoList::SORT_SHOT_TIME, "old new dated", "xx."},
        {CSPhotoList::SORT_MODIFY_TIME, "new dated old", "xxx"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nSort);
        // The list is emptied first, so the change of sort type finds no items and cannot read a
        // time before Sort does.
        m_list.ResetList();
        m_list.SetSortType(c.nSort);
        for (const auto& file : rgFiles)
        {
            CPhotoItem* p = Add(1, fs::path(dir.File(file.first)).wstring());
            if (std::string(file.first) == "dated.jpg")
                p->Exif().m_DateTimeOriginal = Date(1990, 6, 1);
        }
        m_list.Sort();
        EXPECT_EQ(c.pszOrder, Names(m_list));
        std::string szTimed;
        for (int i = 0; i < m_list.GetItemCount(); i++)
            szTimed += m_list.GetPhotoItem(i)->HasFileTime() ? 'x' : '.';
        EXPECT_EQ(c.pszTimed, szTimed);
    }
    // Read when needed: the time of a listing sorted by name is read on demand and kept.
    m_list.ResetList();
    m_list.SetSortType(CSPhotoList::SORT_NAME);
    CPhotoItem* pOld = Add(1, fs::path(dir.File("old.jpg")).wstring());
    m_list.Sort();
    ASSERT_FALSE(pOld->HasFileTime());
    // ItemFileTime reads the file's time when the item has none and stores it in the item, so a
    // second call finds it there.
    EXPECT_EQ(2001, CSPhotoList::ItemFileTime(*pOld).wYear);
    EXPECT_TRUE(pOld->HasFileTime());
}

// GetExif only reads, and gives items without a summary one shared empty block. Exif makes the
// item's own block, so a write through it cannot reach other items.
TEST_F(PhotoListTest, AnItemMakesItsSummaryBlockAtTheFirstWriteOnly)
{
    CPhotoItem* pA = Add(1, L"/p/a.jpg");
    CPhotoItem* pB = Add(1, L"/p/b.jpg");
    EXPECT_EQ(&pA->GetExif(), &pB->GetExif()) << "neither made one: both read the one empty summary";
    EXIF_INFO& exif = pA->Exif();
    exif.m_nWidth = 640;
    EXPECT_EQ(&exif, &pA->Exif()) << "made once: a loader task keeps its address";
    EXPECT_EQ(640, pA->GetExif().m_nWidth);
    EXPECT_EQ(0, pB->GetExif().m_nWidth) << "the empty summary stays empty";
}

TEST_F(PhotoListTest, AFilledListAndEachArrivingThumbnailAskForTheNextFrameAtOnce)
{
    for (int i = 0; i < 3; i++)
        Add(1, L"/photos/w" + std::to_wstring(i) + L".jpg");
    // Counted after the items are added, so only what Sort and the messages ask for is measured.
    const int nBefore = m_h.GetFrameRequests();
    m_list.Sort();
    EXPECT_EQ(nBefore + 1, m_h.GetFrameRequests()) << "the filled listing";
    // Drawing this frame must not ask for another one: the count stays at nBefore + 1 until a
    // picture arrives.
    m_h.m_driver.Step();
    m_list.PostMessage(MSG_THUMBNAIL_READY, 0x7FFFFFF0u, 0, &m_list); // an id no object has
    m_h.Pump();
    EXPECT_EQ(nBefore + 1, m_h.GetFrameRequests()) << "nothing to draw";
    // The first number of the message is the item's id, not its index.
    m_list.PostMessage(MSG_THUMBNAIL_READY, m_list.GetPhotoItem(1)->m_nMemID, 0, &m_list);
    m_h.Pump();
    EXPECT_EQ(nBefore + 2, m_h.GetFrameRequests()) << "a listed cell's picture arrived";
}

// ==================================================================== previous-listing cache

TEST_F(PhotoListTest, ARefreshReusesOnlyItemsOfUnchangedFiles)
{
    CTempDir dir;
    // Makes a one-byte file and returns its path in the wide form the list takes.
    auto file = [&](const std::string& szName) {
        std::ofstream(dir.File(szName)) << "x";
        return fs::path(dir.File(szName)).wstring();
    };
    const std::wstring szSame = file("same.jpg"), szNewer = file("newer.jpg"), szUnknown = file("unknown.jpg");
    const std::wstring szCase = file("Pic.jpg");
    // This file differs from Pic.jpg in case alone and is not listed yet. The test needs a file
    // system that keeps the two apart.
    file("pic.jpg");
    for (const std::wstring& sz : {szSame, szNewer, szUnknown, szCase})
    {
        CPhotoItem* p = Add(1, sz);
        // The thumbnail marks the item: a reused one comes back with it, a new one has none.
        ListSpriteTest::Fill(p->m_bmpThumbnail, 20, 20, CPixel8(9, 9, 9, 255));
        // What the loader read with the thumbnail, except for the one whose time it never learnt.
        if (sz != szUnknown)
            p->Exif().m_FileTime = FileModifyTime(sz);
    }
    // Sorting by name reads no modification time, so unknown.jpg still has none when it goes into
    // the cache.
    m_list.Sort();
    // The items by path, kept as addresses only: the replaced file's item is deleted by FreeCache.
    std::map<std::wstring, const CPhotoItem*> rgBefore;
    for (int i = 0; i < m_list.GetItemCount(); i++)
        rgBefore[m_list.GetPhotoItem(i)->m_szPath] = m_list.GetPhotoItem(i);
    // A path that was not listed gives nullptr, as operator[] adds an empty entry for it.
    auto before = [&](const std::wstring& sz) { return rgBefore[sz]; };
    // Saved now, as the item itself is gone by the time the id is checked.
    const uint32_t nNewerID = before(szNewer)->m_nMemID;

    // newer.jpg is replaced by a file written two minutes later.
    fs::last_write_time(fs::path(szNewer), fs::last_write_time(fs::path(szNewer)) + std::chrono::minutes(2));

    // The items move from the list into the cache, which leaves none listed and four cached.
    m_list.CacheCurrentList();
    EXPECT_EQ(0, m_list.GetItemCount());
    EXPECT_EQ(4u, m_list.GetCacheCount());
    // True means that an item was added, not that one was reused: newer.jpg gets a new item
    // without a thumbnail.
    for (const std::wstring& sz : {szSame, szNewer, szUnknown})
        EXPECT_TRUE(m_list.TryAddItemByCache(1, sz.c_str()));
    const std::wstring szOtherCase = fs::path(dir.File("pic.jpg")).wstring();
    EXPECT_TRUE(m_list.TryAddItemByCache(1, szOtherCase.c_str()));
    // Deletes what was not taken back, the old items of newer.jpg and Pic.jpg. The reused ones
    // belong to the list again.
    m_list.FreeCache();
    m_list.Sort();

    ASSERT_EQ(4, m_list.GetItemCount());
    std::map<std::wstring, CPhotoItem*> now;
    for (int i = 0; i < 4; i++)
        now[m_list.GetPhotoItem(i)->m_szPath] = m_list.GetPhotoItem(i);
    // Equal addresses mean that the very object came back; the old pointer is compared and not
    // read through.
    EXPECT_EQ(before(szSame), now[szSame]) << "unchanged: the item and its thumbnail come back";
    EXPECT_NE(nullptr, now[szSame]->m_bmpThumbnail.m_pBits);
    EXPECT_EQ(before(szUnknown), now[szUnknown]) << "a time never read cannot tell a change";
    EXPECT_EQ(FileModifyTime(szUnknown).wYear, now[szUnknown]->Exif().m_FileTime.wYear)
        << "a reused item takes the time just read";
    EXPECT_EQ(nullptr, now[szNewer]->m_bmpThumbnail.m_pBits) << "a replaced file is read again";
    EXPECT_FALSE(g_MemID.IsMemValid(nNewerID)) << "its old item went with the cache";
    EXPECT_EQ(nullptr, now[szOtherCase]->m_bmpThumbnail.m_pBits) << "pic.jpg is not Pic.jpg";
    EXPECT_EQ(0u, m_list.GetCacheCount());
}

TEST_F(PhotoListTest, AMissingFileIsStampedWithTheCurrentTime)
{
    // Only the year is compared, so the moment between the two clock readings hardly matters.
    const _SYSTEMTIME t = FileModifyTime(L"/no/such/folder/photo.jpg");
    EXPECT_EQ(wxDateTime::Now().GetYear(), t.wYear);
}

// ==================================================================== thumbnail loading

TEST_F(PhotoListLoaderTest, EachDrawnCellQueuesOneTaskAndDotEntriesNone)
{
    Add(CPhotoItem::KIND_FOLDER, L"/photos/../");
    Add(1, L"/photos/.hidden.jpg");
    // Twenty photos after the two dot entries make 22 items, in eight rows of three.
    for (int i = 0; i < 20; i++)
        Add(1, L"/photos/f" + std::to_wstring(100 + i) + L".jpg");
    m_list.Sort();
    // The gate must be ready before the frame: the held decode keeps the queue still while it is
    // counted.
    const auto pGate = HoldNextDecode();
    // Three rows of three cells show (the third in part): "..", ".hidden" and f100 .. f106.
    m_h.m_driver.Step();
    pGate->WaitArrived();
    // Nine visible cells less the two dot entries make seven tasks.
    EXPECT_EQ(6u, g_pHelpLoader.load()->GetQueuedCount()) << "seven tasks, one of them in hand";
    pGate->Open();
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(m_cs);
        EXPECT_EQ(7, m_nDecodes);
        std::set<std::wstring> expected;
        for (int i = 0; i < 7; i++)
            expected.insert(L"/photos/f" + std::to_wstring(100 + i) + L".jpg");
        EXPECT_EQ(expected, m_rgDecoded);
    }
    // The messages are recorded once posted but not yet delivered, so no cell has changed its
    // picture.
    EXPECT_EQ(7u, m_h.Messages().To(&m_list, MSG_THUMBNAIL_READY).size());

    // The messages repaint the cells with their pictures; no drawn cell is asked for again, only the screen below
    // is read ahead (f107 .. f115), each file once.
    m_h.Pump();
    m_h.m_driver.Step();
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(m_cs);
        // 7 from the first screen and 9 from the one below; 16 decodes of 16 different paths mean
        // that none was repeated.
        EXPECT_EQ(16, m_nDecodes);
        EXPECT_EQ(16u, m_rgDecoded.size());
    }
    // Held while the test reads pictures that the loaders write.
    CHelpLoaderLock loaders;
    EXPECT_EQ(200, m_list.GetPhotoItem(2)->m_bmpCache.GetPixel(50, 40).r) << "f100 shows its own picture";
    EXPECT_EQ(nullptr, m_list.GetPhotoItem(0)->m_bmpThumbnail.m_pBits);
    EXPECT_EQ(nullptr, m_list.GetPhotoItem(1)->m_bmpThumbnail.m_pBits);
    EXPECT_NE(nullptr, m_list.GetPhotoItem(1)->m_bmpCache.m_pBits) << "hidden files keep the fallback picture";
}

TEST_F(PhotoListLoaderTest, TheScreenBelowIsReadAheadOnceTheScreenIsCompleteAndScrollingFindsItMade)
{
    for (int i = 0; i < 40; i++)
        Add(1, L"/photos/f" + std::to_wstring(100 + i) + L".jpg");
    m_list.Sort();
    const auto pGate = HoldNextDecode();
    // Counts the files of items nFrom up to, but not including, nTo that were decoded at least
    // once; repeats show only in m_nDecodes.
    const auto decoded = [this](int nFrom, int nTo) {
        std::lock_guard<std::mutex> lock(m_cs);
        int n = 0;
        for (int i = nFrom; i < nTo; i++)
            n += int(m_rgDecoded.count(L"/photos/f" + std::to_wstring(100 + i) + L".jpg"));
        return n;
    };
    // Rows 0 to 2 show (items 0 .. 8); while their pictures are being made, nothing below is asked for.
    m_h.m_driver.Step();
    pGate->WaitArrived();
    // A second frame with the first decode still held: it must neither queue the nine cells again
    // nor start on the next screen.
    m_h.m_driver.Step();
    EXPECT_EQ(8u, g_pHelpLoader.load()->GetQueuedCount()) << "nine tasks, one of them in hand";
    pGate->Open();
    WaitIdle();
    EXPECT_EQ(9, decoded(0, 9));
    EXPECT_EQ(0, decoded(9, 40));
    EXPECT_EQ(0u, m_h.Messages().To(&m_list, MSG_PHOTO_SCREEN_SHOWN).size()) << "the cells show the fallback still";

    // The screen complete, the next screen's three rows (items 9 .. 17) are read ahead, once.
    m_h.Pump();
    m_h.m_driver.Step();
    WaitIdle();
    // A second round, to show that neither the screen nor the reading ahead asks for a file twice.
    m_h.m_driver.Step();
    WaitIdle();
    EXPECT_EQ(9, decoded(9, 18));
    EXPECT_EQ(0, decoded(18, 40));
    {
        std::lock_guard<std::mutex> lock(m_cs);
        EXPECT_EQ(18, m_nDecodes);
    }
    // Writes each report as the first index shown, a plus and the number of cells.
    const auto shown = [this] {
        std::string sz;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_list, MSG_PHOTO_SCREEN_SHOWN))
            sz += std::to_string(m.wParam) + "+" + std::to_string(m.lParam) + " ";
        return sz;
    };
    EXPECT_EQ("0+9 ", shown()) << "the screen is reported once, when its cells show their own pictures";

    // A page further down, the cells are drawn at once from the pictures made ahead; the screen after is read ahead.
    m_h.Pump();
    // 390 is the top of row 3, and the view down to 690 shows rows 3 to 5: items 9 .. 17, just
    // those read ahead.
    m_list.ScrollTo(3 * CELL_H);
    m_h.m_driver.Step();
    {
        CHelpLoaderLock loaders;
        for (int i = 9; i < 18; i++)
            EXPECT_EQ(200, m_list.GetPhotoItem(i)->m_bmpCache.GetPixel(50, 40).r) << "item " << i;
    }
    WaitIdle();
    EXPECT_EQ(9, decoded(18, 27));
    EXPECT_EQ(0, decoded(27, 40));
    // Pump does not clear the record, so the first screen's report is still in it.
    EXPECT_EQ("0+9 9+9 ", shown());
}

TEST_F(PhotoListLoaderTest, OnlyTheCellsDrawnMakeTheirSummaryBlocks)
{
    // 40 items, of which rows 0 to 2 (items 0 .. 8) show; the loaders fill the blocks of the cells they are asked for.
    for (int i = 0; i < 40; i++)
        Add(1, L"/photos/s" + std::to_wstring(100 + i) + L".jpg");
    m_list.Sort();
    m_h.m_driver.Step();
    WaitIdle();
    // An item that never wrote a summary gives the address of the shared empty one, against which
    // the listed items are compared.
    const CPhotoItem unlisted;
    const EXIF_INFO* pEmpty = &unlisted.GetExif();
    CHelpLoaderLock loaders;
    for (int i = 0; i < 9; i++)
        EXPECT_NE(pEmpty, &m_list.GetPhotoItem(i)->GetExif()) << "item " << i;
    // Items 9 .. 17 are left out of both checks: they are the next screen, which may be read
    // ahead.
    for (int i = 18; i < 40; i++)
        EXPECT_EQ(pEmpty, &m_list.GetPhotoItem(i)->GetExif()) << "item " << i;
}

TEST_F(PhotoListLoaderTest, ResettingTheListWhileTasksWaitDropsThem)
{
    for (int i = 0; i < 9; i++)
        Add(1, L"/photos/r" + std::to_wstring(i) + L".jpg");
    m_list.Sort();
    const auto pGate = HoldNextDecode();
    m_h.m_driver.Step();
    pGate->WaitArrived();
    // The reset has to return while a decode is still held, since this same thread opens the gate
    // afterwards. It must drop the eight waiting tasks and leave the held one without an item.
    m_list.ResetList();
    pGate->Open();
    WaitIdle();
    std::lock_guard<std::mutex> lock(m_cs);
    EXPECT_EQ(1, m_nDecodes) << "only the task in hand was decoded";
    // The held decode finishes, but its item is gone, so it posts nothing.
    EXPECT_EQ(0u, m_h.Messages().To(&m_list, MSG_THUMBNAIL_READY).size());
}

TEST_F(PhotoListTest, ThumbnailMessagesRepaintOnlyLiveListedItems)
{
    for (int i = 0; i < 3; i++)
        Add(1, L"/photos/m" + std::to_wstring(i) + L".jpg");
    m_list.Sort();
    // The first drawing scales the fallback picture into m_bmpCache and clears the dirty mark, so
    // a later change of either can be seen.
    m_h.m_driver.Step();
    CPhotoItem* p0 = m_list.GetPhotoItem(0);
    ASSERT_NE(nullptr, p0->m_bmpCache.m_pBits);
    ASSERT_FALSE(p0->m_bDirty);

    m_list.PostMessage(MSG_THUMBNAIL_READY, 0x7FFFFFF0u, 0, &m_list); // an id no object has
    m_h.Pump();
    EXPECT_NE(nullptr, p0->m_bmpCache.m_pBits);
    EXPECT_FALSE(p0->m_bDirty);

    m_list.PostMessage(MSG_THUMBNAIL_READY, p0->m_nMemID, 0, &m_list);
    m_h.Pump();
    EXPECT_EQ(nullptr, p0->m_bmpCache.m_pBits) << "the next drawing scales the new picture";
    EXPECT_TRUE(p0->m_bDirty);

    // Fills m_bmpCache again; without this frame the check after the last message would have
    // nothing to lose.
    m_h.m_driver.Step();
    m_list.CacheCurrentList();
    ASSERT_NE(nullptr, p0->m_bmpCache.m_pBits);
    // The item lives on in the cache with its id, so finding an object for the id must not be
    // enough for a repaint.
    m_list.PostMessage(MSG_THUMBNAIL_READY, p0->m_nMemID, 0, &m_list);
    m_h.Pump();
    EXPECT_NE(nullptr, p0->m_bmpCache.m_pBits) << "a cached item is not in the list";
    // Deletes the cached items, p0 among them, so p0 must not be used after this.
    m_list.FreeCache();
}

// ==================================================================== text part and badge

TEST_F(PhotoListTest, PhotosWithExposureDataGetTheBadgeAndTheHandCursorOverIt)
{
    // The exposure time is what brings the badge; the second photo has none and serves as the
    // contrast.
    Add(1, L"/p/exposed.jpg")->Exif().m_ExposureTime = RATIONAL{1, 125};
    Add(1, L"/p/plain.jpg");
    m_list.Sort();
    m_h.m_driver.Step();
    // The fallback picture (200 x 200) cropped to 100 x 100 stands at (5, 10) in its cell; the badge is 30 x 14 and
    // its rectangle takes its far edges too.
    const CPhotoItem* pExposed = m_list.GetPhotoItem(0);
    EXPECT_EQ(wxRect(5, 10, 31, 15), pExposed->m_rcBadge);
    EXPECT_EQ(wxRect(), m_list.GetPhotoItem(1)->m_rcBadge);
    // Cell 0 stands at the list's origin, so (8, 12) is inside the badge's x 5 .. 35 and y 10 ..
    // 24.
    m_list.OnSetCursor(wxPoint(8, 12));
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
    // The same spot in cell 1.
    m_list.OnSetCursor(wxPoint(CELL_W + 8, 12));
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor()) << "no badge drawn, no hand";
    // Inside the first picture but below its badge.
    m_list.OnSetCursor(wxPoint(50, 80));
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor());

    m_list.SetShowBadge(false);
    // The rectangle is set by drawing, so a frame must run before the check.
    m_h.m_driver.Step();
    EXPECT_EQ(wxRect(), m_list.GetPhotoItem(0)->m_rcBadge);
    // On again, so the row mode alone explains the missing badge below.
    m_list.SetShowBadge(true);
    m_list.SetShowMode(CListSprite::SHOW_ROWS);
    m_h.m_driver.Run(30);
    EXPECT_EQ(wxRect(), m_list.GetPhotoItem(0)->m_rcBadge) << "the row mode shows no badge";
}

TEST_F(PhotoListTest, TheRowModeShowsADateLineForFilesOnly)
{
    Add(CPhotoItem::KIND_FOLDER, L"/p/folder/");
    Add(1, L"/p/photo.jpg"); // no EXIF summary yet: 0/0/0 00:00
    // The cells must stand at their final places in the first frame, since the test reads fixed
    // pixels.
    m_list.DisablePosAnimation();
    m_list.SetShowMode(CListSprite::SHOW_ROWS);
    m_list.Sort();
    m_h.m_driver.Step();
    // Cells of 240 x 60, one column; the date line starts at (58, 2 + 13 + 16) in the cell, below the type icon's
    // rows from 36 on.
    auto inked = [&](int nTop) {
        // The base colour is taken from the same cell, right of the part searched, so cells with
        // different backgrounds are judged alike. One differing pixel in the eight rows is enough.
        const CPixel8 bg = m_list.m_bmpCavas.GetPixel(230, nTop + 40);
        for (int y = nTop + 36; y < nTop + 44; y++)
            for (int x = 58; x < 140; x++)
                if (m_list.m_bmpCavas.GetPixel(x, y) != bg)
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(0)) << "the folder";
    // The list is one column wide in this mode, so the second cell starts at y = 60.
    EXPECT_TRUE(inked(60)) << "the photo";
}

// ==================================================================== a picture to look at

TEST(PhotoListPicture, AFolderOfRealPhotosWithHoverSelectionAndRubberBand)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    // Real text is asked for, since the pictures are meant to be judged by eye.
    CSpriteHarness h(760, 640, SpriteText::Real);
    ASSERT_TRUE(h.IsReady());
    TestSprites::CLogSprite parent{"parent", nullptr};
    ASSERT_TRUE(parent.Create(nullptr, &h, 1, wxRect(0, 0, 760, 640), 50));
    h.AddTopSprite(&parent);
    ASSERT_TRUE(CreateHelpLoaders(&h, /*bLowestPriority=*/false));
    {
        // The block ends the list's life while the parent and the harness still stand; the loaders
        // are deleted and the list is taken from the parent before that.
        CSPhotoList list;
        ASSERT_TRUE(list.Create(&parent, nullptr, 7, wxRect(10, 10, 740, 620), 2));
        parent.AppendChild(&list);
        list.MoveSprite(10, 10, 740, 620);
        const std::string szCorpus = TestEnv::CorpusDir() + "/";
        // The path ends in "../", so this entry is named ".." and no thumbnail is loaded for it.
        list.AddPhotoItem(CPhotoItem::KIND_FOLDER, fs::path(szCorpus + "jpeg/../").wstring().c_str());
        list.AddPhotoItem(CPhotoItem::KIND_FOLDER, fs::path(szCorpus + "jpeg/pillow/").wstring().c_str());
        int nPhotos = 0;
        for (const char* pszFile : {"jpeg/mei/beach.jpg", "jpeg/pillow/flower.jpg", "jpeg/pillow/hopper.jpg",
                                    "jpeg/wuffs/harvesters.jpeg", "jpeg/image-rs/progressive_cat.jpg",
                                    "jpeg/pillow/flower2.jpg", "jpeg/image-rs/portrait_2.jpg", "png/pngsuite/basn2c08.png",
                                    "jpeg/mei/Android_Depth_Map.jpg", "jpeg/pillow/sugarshack_long_name_of_a_photo.jpg"})
        {
            const std::wstring sz = fs::path(szCorpus + pszFile).wstring();
            if (list.AddPhotoItem(CImageCodec::GetImageType(sz.c_str()), sz.c_str()))
                ++nPhotos;
        }
        // All ten files must have been taken, or the item numbers used below would point at other
        // cells.
        ASSERT_EQ(10, nPhotos);
        list.Sort();
        // Draw, let the loaders fill the cells, repaint with the pictures.
        for (int i = 0; i < 3; i++)
        {
            // The first round asks for the pictures on screen, the second draws those that arrived
            // and lets the next screen be read ahead, and the third draws once more with what came
            // since.
            h.m_driver.Step();
            g_pHelpLoader.load()->WaitWhileBusy();
            g_pHelpLoader2.load()->WaitWhileBusy();
            h.Pump();
        }
        list.SelectItem(3, CListSprite::SELECT_REPLACE);
        // The toggle adds item 4 to the selected item 3, so the picture shows two selected cells.
        list.SelectItem(4, CListSprite::SELECT_TOGGLE);
        const CListItem* pHovered = list.GetItem(6);
        // Taken from the cell's actual place, so the point follows the layout; 50 and 60 lie
        // inside a cell of 110 x 130.
        const wxPoint ptHover(pHovered->m_ptCurrent.x + 50, pHovered->m_ptCurrent.y + 60);
        h.MouseMove(list, ptHover);
        // 13 frames bring the highlight to its top, so 14 show it in full.
        h.m_driver.Run(14);
        auto pIcons = h.RenderFrame();
        ASSERT_TRUE(pIcons);
        EXPECT_FALSE(CSpriteHarness::WritePng(*pIcons, "photo-list-icons").empty());

        h.LeftDown(list, wxPoint(700, 600));
        // The motion event is built by hand because it has to report the left button as held; 400
        // pixels sideways then turn the press into a band.
        wxMouseEvent evt(wxEVT_MOTION);
        const wxPoint ptBand = h.iCT(CSpriteHarness::CanvasPoint(list, wxPoint(300, 300)));
        evt.m_x = ptBand.x;
        evt.m_y = ptBand.y;
        evt.m_leftDown = true;
        h.SetMousePosition(ptBand);
        h.OnMouseEvent(evt);
        // Rendered before the release, which removes the band.
        auto pBand = h.RenderFrame();
        ASSERT_TRUE(pBand);
        EXPECT_FALSE(CSpriteHarness::WritePng(*pBand, "photo-list-rubber-band").empty());
        h.LeftUp(list, wxPoint(300, 300));

        list.SetShowMode(CListSprite::SHOW_ROWS);
        // Gives the cells time to slide to their new places before the picture is taken.
        h.m_driver.Run(30);
        auto pRows = h.RenderFrame();
        ASSERT_TRUE(pRows);
        EXPECT_FALSE(CSpriteHarness::WritePng(*pRows, "photo-list-rows").empty());
        list.SetShowMode(CListSprite::SHOW_LARGE);
        h.m_driver.Run(30);
        for (int i = 0; i < 2; i++)
        {
            // Here the wait comes first, because the 30 frames have already drawn the large cells
            // and asked for what they need.
            g_pHelpLoader.load()->WaitWhileBusy();
            g_pHelpLoader2.load()->WaitWhileBusy();
            h.Pump();
            h.m_driver.Step();
        }
        auto pLarge = h.RenderFrame();
        ASSERT_TRUE(pLarge);
        EXPECT_FALSE(CSpriteHarness::WritePng(*pLarge, "photo-list-large").empty());
        // Must come before the list goes, as the loaders work on its items.
        DeleteHelpLoaders();
        parent.RemoveChild(&list);
    }
}
