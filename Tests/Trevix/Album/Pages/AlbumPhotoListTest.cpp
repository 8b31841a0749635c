// The album's photo list: the camera-data summary and its tip, the right click, the keys, the double click with
// "DbClickForEdit", the files a drag carries out, the photos dropped in and the EXIF dialog of a photo.
#include <cwchar>
#include <filesystem>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/FileModifyTime.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Dialogs/Save/ExifDlg.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Dialogs/Album/RenameDlg.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Pages/AlbumTipText.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace fs = std::filesystem;

namespace
{
// Checks the photo list in two layers. The AlbumTipText tests call the tip functions on hand-made
// records and need no window: an index record becomes an EXIF_INFO through SummaryFromIndex, and
// BuildAlbumTip turns that into text and a line count. The AlbumPhotoListTest tests start the
// whole page on a temp folder and send keys, mouse input and posted menu commands, then look at
// the selection, the recorded host calls or the files on disk. A dialog is met by a script that
// has to be registered before the input that opens it.
RATIONAL Rational(int n, int d)
{
    RATIONAL r;
    r.nNumerator = n;
    r.nDenominator = d;
    return r;
}

// The second text is a format taking year, month and day, the third takes those and then hour and
// minute; BuildAlbumTip fills both with whole numbers.
const ALBUM_TIP_WORDS WORDS{L"Flash", L"Shot %d-%02d-%02d", L"Changed %d-%02d-%02d %02d:%02d"};

// ---------------------------------------------------------------- the tip's text

TEST(AlbumTipText, ExposureTimesAreWrittenAsTheTipWritesThem)
{
    const struct
    {
        int n, d;
        const wchar_t* pszText;
    } rgCases[] = {{1, 1, L"1/1 "}, {2, 1, L"2.0 "}, {10, 300, L"1/30 "}, {3, 10, L"1/3 "},
                   {1, 250, L"1/250 "}, {5, 2, L"2.5 "}, {30, 1, L"30.0 "}};
    // Below a second the time is written as one over the rounded quotient: 10/300 gives 1/30, and
    // 3/10 gives 10 / 3 = 3.33, so 1/3. Above it stands a decimal, 5/2 as 2.5, while exactly one
    // second is 1/1. The space at the end separates it from the next part of the line.
    for (const auto& c : rgCases)
        EXPECT_EQ(c.pszText, ExposureText(Rational(c.n, c.d))) << c.n << "/" << c.d;
}

TEST(AlbumTipText, SummaryFromTheIndexKeepsOnlyWhatTheRecordKnows)
{
    PHOTO_DATA head;
    head.wWidth = 1600;
    head.wHeight = 1200;
    head.dwFileLength = 2048;
    // The record stores short codes: 4 here reads back as ISO 200 and 2 in the next test as ISO
    // 100, while the f-number is kept in tenths, 28 for 2.8.
    head.byISO = 4;
    head.byFNumber = 28;
    head.wExposureNum = 10;
    head.wExposureDen = 300;
    head.byFlash = 1;
    head.nYear = 2024;
    head.nMonth = 5;
    head.nDay = 17;

    EXIF_INFO info;
    SummaryFromIndex(head, info); // no camera data: the size only
    EXPECT_EQ(1600, info.m_nWidth);
    EXPECT_EQ(0u, info.m_nFileSize);
    // Unknown values have marks of their own: 0xFFFF for the ISO speed, a denominator of 0 for a
    // fraction and year 0 for a date.
    EXPECT_EQ(0xFFFF, info.m_ISOSpeed.nValue);
    EXPECT_EQ(0, info.m_FNumber.nDenominator);
    EXPECT_EQ(0, info.m_DateTimeOriginal.wYear);

    head.bExif = true;
    SummaryFromIndex(head, info);
    EXPECT_EQ(2048u, info.m_nFileSize);
    EXPECT_EQ(200, info.m_ISOSpeed.nValue);
    EXPECT_DOUBLE_EQ(2.8, info.m_FNumber.GetDouble());
    EXPECT_EQ(10, info.m_ExposureTime.nNumerator);
    EXPECT_EQ(300, info.m_ExposureTime.nDenominator);
    EXPECT_EQ(1, info.m_Flash.nValue);
    EXPECT_EQ(2024, info.m_DateTimeOriginal.wYear);
    EXPECT_EQ(17, info.m_DateTimeDigitized.wDay);

    // The same info is filled again on purpose. It still holds ISO 200 and 2.8 from before, so the
    // zeros in the record must overwrite those with the marks for unknown and not just be skipped.
    head.byISO = 0;
    head.byFNumber = 0;
    head.wExposureDen = 0;
    SummaryFromIndex(head, info);
    EXPECT_EQ(0xFFFF, info.m_ISOSpeed.nValue) << "ISO 0 in the index is unknown";
    EXPECT_EQ(0, info.m_FNumber.nDenominator);
    EXPECT_EQ(0, info.m_ExposureTime.nDenominator);
}

TEST(AlbumTipText, TipLinesAndTheirCount)
{
    PHOTO_DATA head;
    head.wWidth = 1600;
    head.wHeight = 1200;
    head.dwFileLength = 2048;
    head.bExif = true;
    head.byISO = 2;
    head.byFNumber = 56;
    head.wExposureNum = 1;
    head.wExposureDen = 1;
    head.nYear = 2023;
    head.nMonth = 1;
    head.nDay = 2;
    EXIF_INFO info;
    SummaryFromIndex(head, info);
    info.m_FileTime.wYear = 2024;
    info.m_FileTime.wMonth = 3;
    info.m_FileTime.wDay = 4;
    info.m_FileTime.wHour = 5;
    info.m_FileTime.wMinute = 6;
    ALBUM_TIP tip = BuildAlbumTip(L"a.jpg", info, WORDS);
    // The length 2048 is shown as 2.0K and the f-number code 56 as F5.6.
    EXPECT_EQ(L"a.jpg\r\n1600x1200 2.0K\r\nF5.6 1/1 ISO 100 \r\nShot 2023-01-02\r\nChanged 2024-03-04 05:06", tip.szText);
    // The count leaves out the name: size, camera data, date taken and date changed make four.
    // TipPoint uses it to place the tip, so a wrong count would put the tip at the wrong height.
    EXPECT_EQ(4, tip.nLines);

    // No camera data at all: no camera line, and it is not counted.
    head.byISO = 0;
    head.byFNumber = 0;
    head.wExposureDen = 0;
    head.byFlash = 0;
    head.nYear = 0;
    SummaryFromIndex(head, info);
    tip = BuildAlbumTip(L"a.jpg", info, WORDS);
    EXPECT_EQ(L"a.jpg\r\n1600x1200 2.0K\r\n", tip.szText);
    EXPECT_EQ(1, tip.nLines);

    // Flash alone makes a camera line.
    head.byFlash = 1;
    SummaryFromIndex(head, info);
    tip = BuildAlbumTip(L"a.jpg", info, WORDS);
    EXPECT_EQ(L"a.jpg\r\n1600x1200 2.0K\r\nFlash\r\n", tip.szText);
    EXPECT_EQ(2, tip.nLines);

    // Without camera data: the name and the size, no file length.
    head.bExif = false;
    SummaryFromIndex(head, info);
    tip = BuildAlbumTip(L"a.jpg", info, WORDS);
    EXPECT_EQ(L"a.jpg\r\n1600x1200 \r\n", tip.szText);
    EXPECT_EQ(1, tip.nLines);
}

TEST(AlbumTipText, BrokenDateFormatsFallBackAndLongNamesAreCut)
{
    EXIF_INFO info;
    info.m_DateTimeOriginal.wYear = 2020;
    info.m_DateTimeOriginal.wMonth = 2;
    info.m_DateTimeOriginal.wDay = 3;
    // These formats ask for a string and a write through a pointer, while the tip passes whole
    // numbers; used as they are, they would read or write wild memory. The tip has to see that and
    // write the plain 2020-02-03 instead.
    const ALBUM_TIP_WORDS broken{L"", L"%s %n %d", L"%s"};
    const ALBUM_TIP tip = BuildAlbumTip(std::wstring(80, L'n'), info, broken);
    // The name of 80 characters is cut to 49. The empty info has no size either, so the date is
    // the only line counted.
    EXPECT_EQ(std::wstring(49, L'n') + L"\r\n2020-02-03\r\n", tip.szText);
    EXPECT_EQ(1, tip.nLines);
}

TEST(AlbumTipText, TipStandsAboveTheBadgeByItsLines)
{
    CPhotoItem item;
    item.m_rcBadge = wxRect(40, 200, 30, 14);
    // Each line takes 14 pixels and 10 more are left as a gap: three lines above a badge at y 200
    // start at 200 - 42 - 10 = 148.
    EXPECT_EQ(wxPoint(40, 200 - 14 * 3 - 10), CSAlbumPhotoList::TipPoint(item, 3));
    EXPECT_EQ(wxPoint(40, 190), CSAlbumPhotoList::TipPoint(item, 0));
}

// ---------------------------------------------------------------- the list on the page

// A list whose drags are recorded instead of run.
class AlbumPhotoListTest : public CAlbumPageFixture
{
protected:
    AlbumPhotoListTest()
    {
        Put("home/Photos/a.jpg");
        Put("home/Photos/b.jpg");
        Put("home/Photos/c.png");
        Put("home/Photos/notes.txt");
        Put("home/Photos/.hidden.jpg");
        MakeFolder("home/Photos/Sub");
        MakeFolder("home/Photos/.cache");
        // StartPage opens this folder, so the list shows the files above without any navigation. A
        // test that needs more entries must create them before StartPage, or refresh the list
        // afterwards.
        wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    }
};

TEST_F(AlbumPhotoListTest, CountsAndFileListsByKind)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"a", L"c", L"Sub", L".."});
    // The parent entry counts as a folder, which makes two with Sub. Asking with 3 counts both
    // kinds together, 2 + 2 = 4.
    EXPECT_EQ(2, List().GetSelectedPhotoNumber(CSAlbumPhotoList::COUNT_PHOTOS));
    EXPECT_EQ(2, List().GetSelectedPhotoNumber(CSAlbumPhotoList::COUNT_FOLDERS));
    EXPECT_EQ(4, List().GetSelectedPhotoNumber(3));
    // With true the folders come along, so a, c and Sub make three; with false only the two photos
    // remain. Leaving out the parent entry matters because a file command on it would act on the
    // whole folder above.
    const std::vector<std::wstring> rgAll = List().BuildSelectedFileList(true);
    EXPECT_EQ(3u, rgAll.size()) << "never the parent entry";
    EXPECT_EQ(std::find(rgAll.begin(), rgAll.end(), FolderPath("home/Photos") + L"../"), rgAll.end());
    EXPECT_EQ(2u, List().BuildSelectedFileList(false).size());
}

TEST_F(AlbumPhotoListTest, ControlASelectsEveryPhotoAndNoFolderWhileTheLettersAloneDoNothing)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"Sub"});
    m_h.Focus(&List(), true);
    m_h.Key('A');
    m_h.Pump();
    EXPECT_TRUE(Item(L"Sub")->m_bSelected) << "A without Control is consumed";
    // Sub is still selected from before. Control+A must therefore also clear folders, not just add
    // the photos to the selection.
    m_h.Key('A', false, false, /*bCtrl=*/true);
    m_h.Pump();
    for (const std::wstring& szName : Names())
        EXPECT_EQ(!Item(szName)->IsFolder(), Item(szName)->m_bSelected) << wxString(szName);
}

TEST_F(AlbumPhotoListTest, RightClickKeepsASelectionAndSelectsByModifierOtherwise)
{
    ASSERT_TRUE(StartPage());
    // A click on a selected item keeps the whole selection, so that the menu can act on several
    // photos. On an unselected item it selects that one alone, or adds it when Control is held;
    // Shift together with Control changes nothing about that.
    const struct
    {
        std::vector<std::wstring> rgBefore;
        const wchar_t* pszClicked;
        int nMods;
        std::vector<std::wstring> rgAfter;
    } rgCases[] = {
        {{L"a", L"b"}, L"b", wxMOD_NONE, {L"a", L"b"}},
        {{L"a"}, L"c", wxMOD_NONE, {L"c"}},
        {{L"a"}, L"c", wxMOD_CONTROL, {L"a", L"c"}},
        {{L"a"}, L"c", wxMOD_CONTROL | wxMOD_SHIFT, {L"a", L"c"}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszClicked) + " " + std::to_string(c.nMods));
        SelectOnly(c.rgBefore);
        m_h.RightDown(List(), Centre(c.pszClicked), c.nMods);
        m_h.RightUp(List(), Centre(c.pszClicked), c.nMods);
        m_h.Pump();
        // Names come in list order, so rgAfter has to be written in that order for the comparison
        // to hold.
        std::vector<std::wstring> rgSelected;
        for (const std::wstring& szName : Names())
            if (Item(szName)->m_bSelected)
                rgSelected.push_back(szName);
        EXPECT_EQ(c.rgAfter, rgSelected);
        EXPECT_GT(List().GetPopupMenu().GetItemCount(), 0u);
        // The menu opened by the click is closed before the next case, whose clicks would
        // otherwise meet an open popup.
        m_h.Key(WXK_ESCAPE);
        m_h.Pump();
        m_h.m_driver.Run(10);
        m_h.Pump();
        EXPECT_TRUE(m_h.GetModalStack().empty());
    }
}

TEST_F(AlbumPhotoListTest, PopupMenuAndMenuBarAgreeForEverySelection)
{
    // With the parent entry this makes three folder entries, as many as there are photos, and it
    // has to exist before the list is filled.
    MakeFolder("home/Photos/Sub2");
    ASSERT_TRUE(StartPage());
    const std::vector<std::wstring> rgPhotos{L"a", L"b", L"c"};
    const std::vector<std::wstring> rgFolders{L"Sub", L"..", L"Sub2"};
    for (const bool bSearch : {false, true})
    {
        if (bSearch)
            EnterSearchMode();
        // Each mode runs through 4 by 4 selections, 32 in all. Taking the first p photos and the
        // first f folders, p = 2 and f = 1 selects a, b and Sub.
        for (int p = 0; p <= 3; ++p)
            for (int f = 0; f <= 3; ++f)
            {
                SCOPED_TRACE(std::to_string(p) + " photos, " + std::to_string(f) + " folders, " +
                             (bSearch ? "search" : "folder") + " mode");
                std::vector<std::wstring> rgSelect(rgPhotos.begin(), rgPhotos.begin() + p);
                rgSelect.insert(rgSelect.end(), rgFolders.begin(), rgFolders.begin() + f);
                SelectOnly(rgSelect);
                CSMenu menu;
                ASSERT_TRUE(menu.Create(nullptr, &m_h, 100, wxRect(0, 0, 100, 100), 201));
                List().PreparePopupMenu(&menu);
                // "FilePaste" in folder mode, "FilePasteTag" in search mode, never both.
                EXPECT_EQ(bSearch, menu.FindItem(nullptr, AlbumCmd::PASTE_TAG) >= 0);
                EXPECT_EQ(!bSearch, menu.FindItem(nullptr, AlbumCmd::PASTE) >= 0);
                EXPECT_LT(menu.FindItem(nullptr, AlbumCmd::COLOR_KEY), 0) << "132 is answered only by the menu bar";
                for (size_t i = 0; i < menu.GetItemCount(); ++i)
                {
                    const SPRITE_MENU_ITEM& item = menu.GetItem(i);
                    if (item.IsSeparator())
                        continue;
                    // The popup entry and the menu bar must give the same answer for an id. The
                    // event starts enabled, so an entry the popup disables fails here if
                    // OnUpdateMenu does not disable it as well.
                    wxUpdateUIEvent evt(static_cast<int>(item.nCommandID));
                    evt.Enable(true);
                    List().OnUpdateMenu(evt);
                    EXPECT_EQ(item.bEnable, evt.GetEnabled()) << item.nCommandID;
                }
                // Folders in the selection make no difference to these two commands: one photo
                // with three folders is still one photo.
                const bool bOne = p == 1;
                wxUpdateUIEvent evt(static_cast<int>(AlbumCmd::COLOR_KEY));
                evt.Enable(true);
                EXPECT_TRUE(List().OnUpdateMenu(evt));
                EXPECT_EQ(bOne, evt.GetEnabled());
                const int nEdit = menu.FindItem(nullptr, AlbumCmd::EDIT);
                ASSERT_GE(nEdit, 0);
                EXPECT_EQ(bOne, menu.GetItem(static_cast<size_t>(nEdit)).bEnable);
                // The menu was created on the harness window, so it is freed before the object
                // goes out of scope and the next selection builds a new one.
                menu.Free(true);
            }
    }
}

TEST_F(AlbumPhotoListTest, EditCommandOpensOnePhotoAndSeveralPhotosNeverReachTheEditor)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"b"});
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::EDIT, 0, nullptr);
    Settle();
    ASSERT_EQ(1u, m_host.rgOpened.size());
    EXPECT_EQ(FolderPath("home/Photos") + L"b.jpg", m_host.rgOpened[0].szPath);
    // Start action 0 opens the photo plainly; the colour key command further down passes 1 for the
    // same kind of file.
    EXPECT_EQ(0, m_host.rgOpened[0].nStartAction);

    SelectOnly({L"a", L"b"});
    bool bBatch = false;
    // The script is registered before the commands are posted, because the dialog opens while
    // Settle delivers them. The cast gives null for a dialog of another kind, so bBatch stays
    // false if the wrong one appears.
    m_h.ExpectModal(CModalScript()
                        .Do("the batch dialog",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                bBatch = dynamic_cast<CBatchDlg*>(&popup) != nullptr;
                            })
                        .Click(CDialogSprite::ID_CANCEL));
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::EDIT, 0, nullptr);
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::COLOR_KEY, 0, nullptr);
    Settle();
    EXPECT_EQ(1u, m_host.rgOpened.size()) << "several photos go to batch processing";
    EXPECT_TRUE(bBatch);

    SelectOnly({L"c"});
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::COLOR_KEY, 0, nullptr);
    Settle();
    ASSERT_EQ(2u, m_host.rgOpened.size());
    EXPECT_EQ(1, m_host.rgOpened[1].nStartAction);
}

TEST_F(AlbumPhotoListTest, DoubleClickForEditOpensTheSelectedPhotoAndNothingWithoutSelection)
{
    // The setting is written before StartPage, so it is there when the page starts.
    g_Data.WriteProfileInt(Profile::EditorDbClickForEdit, 1);
    ASSERT_TRUE(StartPage());
    SelectOnly({});
    // A double click on the empty part of the list: nothing selected, nothing happens.
    const wxRect rcList = List().m_rectInParent;
    // The point is counted from the lower right corner, where the few entries do not reach: with
    // the default page the list is 700 by 629, which gives (660, 619).
    m_h.DoubleClick(List(), wxPoint(rcList.width - 40, rcList.height - 10));
    Settle();
    EXPECT_TRUE(m_host.rgOpened.empty());

    // Nothing was selected before, so the double click has to select the photo itself before the
    // edit command can find it.
    m_h.DoubleClick(List(), Centre(L"a"));
    Settle();
    ASSERT_EQ(1u, m_host.rgOpened.size());
    EXPECT_EQ(FolderPath("home/Photos") + L"a.jpg", m_host.rgOpened[0].szPath);
}

TEST_F(AlbumPhotoListTest, HoverTipOnlyForThumbnailGridsAndFreedItemsOnlyHideIt)
{
    ASSERT_TRUE(StartPage());
    CPhotoItem* pItem = Item(L"a");
    ASSERT_TRUE(pItem);
    wxRect rcTip;
    for (int nMode : {CSAlbumPage::MODE_LIST, CSAlbumPage::MODE_THUMB, CSAlbumPage::MODE_THUMB_BIG})
    {
        SCOPED_TRACE(nMode);
        List().SetShowMode(nMode);
        Settle();
        // The tip of the mode before is hidden first, so a visible tip can only come from the
        // report posted next.
        m_h.HideTip();
        // The item travels as a bare address in the message. The list must find that address among
        // its own items before using it, since an item can be freed while the message waits.
        List().PostMessage(95, 1, reinterpret_cast<long long>(pItem), nullptr);
        Settle();
        EXPECT_EQ(nMode != CSAlbumPage::MODE_LIST, m_h.GetVisibleTipRect(&rcTip));
    }
    // An item the list no longer holds (freed, never entered): the report only hides the tip.
    CPhotoItem gone;
    // The path is that of a listed photo, so a check by path would accept this item; only the
    // comparison of addresses rejects it.
    gone.m_szPath = FolderPath("home/Photos") + L"a.jpg";
    List().PostMessage(95, 1, reinterpret_cast<long long>(&gone), nullptr);
    Settle();
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rcTip));
}

TEST_F(AlbumPhotoListTest, DragCarriesTheSelectedFilesButNeverTheParentEntry)
{
    ASSERT_TRUE(StartPage());
    std::vector<std::vector<std::wstring>> rgDrags;
    // The runner is set for the class, not for this list, and it holds a reference to the local
    // rgDrags. It has to be removed before the test ends, or a later drag would write into a
    // vector that is gone.
    CSAlbumPhotoList::SetFileDragRunner([&](const std::vector<std::wstring>& rgFiles) {
        rgDrags.push_back(rgFiles);
        return true;
    });
    auto drag = [&](const wchar_t* pszFrom) {
        const wxPoint pt = Centre(pszFrom);
        m_h.LeftDown(List(), pt);
        m_h.LeftDrag(List(), pt + wxPoint(8, 8));
        m_h.LeftUp(List(), pt + wxPoint(8, 8));
        m_h.Pump();
    };
    SelectOnly({L"a", L"Sub", L".."});
    drag(L"a");
    ASSERT_EQ(1u, rgDrags.size());
    // The files come in list order, not in the order of selection: the folder first, with its
    // closing slash, then the photo. The parent entry was selected as well and is missing.
    EXPECT_EQ((std::vector<std::wstring>{FolderPath("home/Photos/Sub"), FolderPath("home/Photos") + L"a.jpg"}),
              rgDrags[0]);

    SelectOnly({L".."});
    drag(L"..");
    EXPECT_EQ(1u, rgDrags.size()) << "the parent entry alone starts no drag";
    CSAlbumPhotoList::SetFileDragRunner(nullptr);
}

TEST_F(AlbumPhotoListTest, DropMovesPhotosIntoTheShownFolderWithoutReplacingAnything)
{
    ASSERT_TRUE(StartPage());
    const std::string szNew = Put("outside/new.jpg", "new");
    const std::string szSame = Put("outside/a.jpg", "other a");
    const std::string szText = Put("outside/readme.txt", "text");
    wxArrayString files;
    for (const std::string& sz : {szNew, szSame, szText})
        files.Add(wxString::FromUTF8(sz));
    // The message box hook is a plain function pointer, so its lambda cannot capture anything and
    // the counter must be static. It is set to 0 separately because a static keeps its value if
    // the test runs again in the same process.
    static int s_nReports;
    s_nReports = 0;
    const DialogMessageBoxFn pfnOld = SetDialogMessageBox([](const std::wstring&, int, int, bool) {
        ++s_nReports;
        return 5100;
    });
    EXPECT_TRUE(List().OnDragOver(Centre(L"a"))) << "offered to the list";
    // Three files take three ways: new.jpg is moved, a.jpg stays because the folder already has
    // one of that name, and readme.txt is left out without a report because it is no photo.
    EXPECT_TRUE(List().OnDropFile(Centre(L"a"), files));
    Settle();
    EXPECT_EQ(1, s_nReports) << "one report of the photo left where it was";
    EXPECT_TRUE(fs::exists(m_dir.File("home/Photos/new.jpg")));
    EXPECT_FALSE(fs::exists(szNew));
    // Put wrote a single x into the listed a.jpg, so one byte here shows that the content dropped
    // from outside did not get in.
    EXPECT_EQ(std::vector<uint8_t>{'x'}, ReadBytes(m_dir.File("home/Photos/a.jpg"))) << "never replaced";
    EXPECT_TRUE(fs::exists(szSame));
    EXPECT_TRUE(fs::exists(szText)) << "not a photo";
    EXPECT_FALSE(fs::exists(m_dir.File("home/Photos/readme.txt")));

    // A text file alone moves nothing but is taken.
    wxArrayString text;
    text.Add(wxString::FromUTF8(szText));
    EXPECT_TRUE(List().OnDropFile(Centre(L"b"), text));
    EXPECT_TRUE(fs::exists(szText));
    SetDialogMessageBox(pfnOld);
}
} // namespace

namespace
{
TEST_F(AlbumPhotoListTest, TheTipNamesTheModificationTimeTheListingLeftUnread)
{
    // Sorted by name, the listing reads no file's time (the loaders read them for the cells they draw); the tip reads
    // it for its "changed" line and keeps it.
    ASSERT_TRUE(StartPage());
    CPhotoItem* pItem = Item(L"b");
    ASSERT_TRUE(pItem);
    // This has to be checked before BuildTip, which reads the time and stores it in the item.
    // Nothing may draw the cell in between either, as that can load it too.
    ASSERT_FALSE(pItem->HasFileTime());
    const _SYSTEMTIME t = FileModifyTime(pItem->m_szPath);
    wchar_t szChanged[64];
    // The text stops after the day, so it matches the start of the tip's line and leaves out the
    // hour and minute.
    std::swprintf(szChanged, 64, L"Changed %d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    const ALBUM_TIP tip = List().BuildTip(*pItem);
    EXPECT_NE(std::wstring::npos, tip.szText.find(szChanged)) << wxString(tip.szText);
    EXPECT_TRUE(pItem->HasFileTime());
}

TEST_F(AlbumPhotoListTest, TheCameraPictureStaysInItsCornerWhileAWheelScrollMovesTheCells)
{
    // Enough photos to scroll; each wheel notch moves the drawn pixels, and the canvas still equals a full redraw's:
    // the camera where it stood, the cells that moved over it drawn again.
    for (int i = 0; i < 80; i++)
        Put("home/Photos/p" + std::to_string(100 + i) + ".jpg");
    ASSERT_TRUE(StartPage());
    // The keyboard cursor's highlight fades in first: a frame of the fade differs from the next by itself.
    for (int i = 0; i < 30; i++)
        Settle();
    // The content must be more than two canvases high, so that the steps below really scroll and
    // do not stop at the end.
    ASSERT_GT(List().GetContentHeight(), 2 * static_cast<int>(List().m_bmpCavas.m_nHeight));
    const wxPoint pt(40, 40);
    // Full notches, odd parts of a notch, a step back up and the smallest step of all: the moved
    // strip has a different height each time, where an error of one pixel in the redrawn cells
    // would show.
    for (int nRotation : {-120, -120, -37, 50, -1})
    {
        SCOPED_TRACE(nRotation);
        m_h.Wheel(List(), pt, nRotation);
        Settle();
        CHalvicImage8 scrolled;
        // The canvas is copied before the full redraw, which draws over it. A tolerance of 0 then
        // lets no pixel differ between the two.
        ASSERT_TRUE(scrolled.DuplicateFrom(&List().m_bmpCavas));
        List().SetRedrawFlag();
        Settle();
        EXPECT_TRUE(TestImages::ImagesNear(List().m_bmpCavas, scrolled, 0));
    }
}

TEST_F(AlbumPhotoListTest, RestingOnAThumbnailShowsItsTip)
{
    ASSERT_TRUE(StartPage());
    wxRect rcTip;
    // The pointer comes from the folder tree, as a hand moves it.
    m_h.MouseMove(Folders().GetTree(), wxPoint(100, 30));
    Settle();
    // The pointer enters the list 60 pixels left of the centre and then moves onto it, so the list
    // sees a movement over the photo and not just one jump.
    m_h.MouseMove(List(), Centre(L"b") - wxPoint(60, 0));
    m_h.MouseMove(List(), Centre(L"b"));
    // The tip comes after the pointer has rested a while, so frames are passed until it shows.
    // Thirty is the limit that keeps a missing tip from hanging the test.
    for (int i = 0; i < 30 && !m_h.GetVisibleTipRect(&rcTip); ++i)
        Settle();
    EXPECT_TRUE(m_h.GetVisibleTipRect(&rcTip));
}
} // namespace

namespace
{
TEST_F(AlbumPhotoListTest, RefreshKeyReachesTheListWithoutFocusAndOtherKeysLeaveTheFolderAlone)
{
    ASSERT_TRUE(StartPage());
    m_h.Focus(nullptr, false);
    // The file is written after the list was filled. It stays unlisted until something reads the
    // folder again, which is how the test tells a refresh from the other keys.
    Put("home/Photos/later.jpg");
    ASSERT_EQ(-1, IndexOf(L"later"));
    // Escape and F2 are the list's hotkeys too; with nothing selected neither changes anything.
    for (int nKey : {int(WXK_ESCAPE), int(WXK_F2)})
    {
        m_h.Key(nKey);
        Settle();
        EXPECT_EQ(-1, IndexOf(L"later")) << nKey;
        EXPECT_TRUE(m_h.GetModalStack().empty()) << nKey;
    }
    // No sprite has the focus, so the key can reach the list only as a hotkey.
    m_h.Key(WXK_F5);
    Settle();
    EXPECT_GE(IndexOf(L"later"), 0) << "F5 refills the list from the folder";
    EXPECT_GE(IndexOf(L"a"), 0);
}
} // namespace

TEST_F(AlbumPhotoListTest, TheExifBadgeAndThePropertyCommandOpenThePhotosExifDialog)
{
    // b.jpg becomes a real photo with an artist in its EXIF.
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(16, 12));
    ExifThumbJpeg::CAMERA_DATA camera;
    // 315 is the EXIF tag number of the artist, the value the dialog shows in its general group.
    camera.rgTexts = {{315, "Album Artist"}};
    // The one-byte b.jpg is replaced by a JPEG with camera data before StartPage, so the list
    // meets the real photo from the start.
    WriteBytes(m_dir.File("home/Photos/b.jpg"), ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 90), {}, camera));
    ASSERT_TRUE(StartPage());
    std::vector<std::wstring> rgArtists;
    // An ASSERT in this lambda only leaves the lambda, and that needs it to return nothing. A
    // failed read adds no artist, which the comparison of both names further down catches too.
    const auto readArtist = [&](CSpriteHarness&, CPopupSprite& popup) {
        auto* pDlg = dynamic_cast<CExifDlg*>(&popup);
        ASSERT_NE(nullptr, pDlg) << "the EXIF dialog";
        const CPropItem* pArtist =
            CExifDlg::GetPropItem(pDlg->GetGroup(CExifDlg::GROUP_GENERAL), CExifDlg::ROW_ARTIST);
        ASSERT_NE(nullptr, pArtist);
        rgArtists.push_back(pArtist->m_szValue);
    };

    // A press on the photo's badge opens its dialog, and does not select the photo.
    CPhotoItem* pItem = Item(L"b");
    ASSERT_NE(nullptr, pItem);
    const wxPoint ptBadge = Centre(L"b");
    // The badge is put round the centre by hand, 15 pixels to each side and 7 above and below, so
    // the press is sure to hit it.
    pItem->m_rcBadge = wxRect(ptBadge.x - 15, ptBadge.y - 7, 30, 14);
    m_h.ExpectModal(CModalScript().Do("read", readArtist).Click(CDialogSprite::ID_CANCEL));
    m_h.Click(List(), ptBadge);
    Settle();
    // No script left waiting means that the dialog did open and was closed again.
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    EXPECT_FALSE(pItem->m_bSelected);

    // The property command opens the first selected photo's.
    SelectOnly({L"b"});
    m_h.ExpectModal(CModalScript().Do("read", readArtist).Click(CDialogSprite::ID_CANCEL));
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::PROPERTY, 0, nullptr);
    Settle();
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    EXPECT_EQ((std::vector<std::wstring>{L"Album Artist", L"Album Artist"}), rgArtists);

    // Nothing for no index, an index past the list, a folder entry or a photo that is gone.
    fs::remove(m_dir.File("home/Photos/a.jpg"));
    // The list was not refreshed, so the removed a.jpg still has its index; the item count is the
    // first index past the end. Each of the four has to be turned away before a dialog is built.
    for (int nIndex : {-1, List().GetItemCount(), IndexOf(L"Sub"), IndexOf(L"a")})
    {
        SCOPED_TRACE(nIndex);
        List().ShowExifDetail(nIndex);
        EXPECT_TRUE(m_h.GetModalStack().empty());
    }
    EXPECT_EQ(2u, rgArtists.size()) << "no dialog opened";
}
namespace
{
// ---------------------------------------------------------------- renaming (command 107 and F2)

// The messages the folder rename shows, recorded.
std::vector<std::wstring>& Shown()
{
    // The list is made on first use and lives as long as the program, so a test clears it before
    // it counts. It is kept outside the tests because RecordMessage, a plain function, has no
    // other way to reach it.
    static std::vector<std::wstring> s_rg;
    return s_rg;
}

int RecordMessage(const std::wstring& szText, int, int, bool)
{
    Shown().push_back(szText);
    return 5100;
}

TEST_F(AlbumPhotoListTest, RenameHandsTheSelectedPhotosToTheRenameDialog)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"a"});
    m_h.Focus(&List(), true);
    std::vector<std::wstring> rgFiles;
    m_h.ExpectModal(CModalScript().Do("rename a", [&](CSpriteHarness&, CPopupSprite& popup) {
        auto& dlg = dynamic_cast<CRenameDlg&>(popup);
        for (const CRenameDlg::RENAME_FILE& file : dlg.m_rgFiles)
            rgFiles.push_back(file.szPath);
        // The name is put in while the dialog is open, without an extension; the file comes out as
        // renamed.jpg, so the dialog keeps the old one.
        dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CRenameDlg::IDC_NAME))->SetText(L"renamed", false);
    }).Click(CDialogSprite::ID_OK));
    m_h.Key(WXK_F2);
    Settle();
    EXPECT_EQ(std::vector<std::wstring>{FolderPath("home/Photos") + L"a.jpg"}, rgFiles);
    EXPECT_TRUE(fs::exists(m_dir.File("home/Photos/renamed.jpg")));
    EXPECT_FALSE(fs::exists(m_dir.File("home/Photos/a.jpg")));

    // Three photos through the menu command: every one of them, the folder entry left out.
    SelectOnly({L"b", L"c", L"Sub"});
    // The first dialog's file is taken out, otherwise it would stand before the two expected now.
    // This time the script cancels, so b and c keep their names.
    rgFiles.clear();
    m_h.ExpectModal(CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite& popup) {
        for (const CRenameDlg::RENAME_FILE& file : dynamic_cast<CRenameDlg&>(popup).m_rgFiles)
            rgFiles.push_back(file.szPath);
    }).Click(CDialogSprite::ID_CANCEL));
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::RENAME, 0, &List());
    Settle();
    EXPECT_EQ(std::vector<std::wstring>({FolderPath("home/Photos") + L"b.jpg", FolderPath("home/Photos") + L"c.png"}),
              rgFiles);
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
}

TEST_F(AlbumPhotoListTest, AFolderEntryIsRenamedThroughTheStringDialogAndATakenNameIsRefused)
{
    MakeFolder("home/Photos/Other");
    ASSERT_TRUE(StartPage());
    const DialogMessageBoxFn pfnOld = SetDialogMessageBox(&RecordMessage);
    Shown().clear();
    auto rename = [&](const std::wstring& szFolder, const std::wstring& szNew) {
        SelectOnly({szFolder});
        m_h.Focus(&List(), true);
        CModalScript script;
        // The field opens with the old name, so the script goes to its end and deletes one
        // character for each in the name, three for Sub, before typing the new one.
        script.Key(WXK_END);
        for (size_t i = 0; i < szFolder.size(); ++i)
            script.Key(WXK_BACK);
        m_h.ExpectModal(script.Type(szNew).Click(CDialogSprite::ID_OK));
        m_h.Key(WXK_F2);
        Settle();
        // The dialog has opened and the script has run to its end, for a refused name as well as
        // for an accepted one.
        EXPECT_EQ(0u, m_h.GetWaitingScripts());
    };

    rename(L"Sub", L"Other");
    // Both folders still exist after the refusal, so neither was merged into or replaced by the
    // other.
    EXPECT_EQ(1u, Shown().size()) << "the taken name is refused with a message";
    EXPECT_TRUE(fs::is_directory(m_dir.File("home/Photos/Sub")));
    EXPECT_TRUE(fs::is_directory(m_dir.File("home/Photos/Other")));

    rename(L"Sub", L"Trips");
    // The count is still the one from the refused name, so the successful rename showed no
    // message.
    EXPECT_EQ(1u, Shown().size());
    EXPECT_FALSE(fs::exists(m_dir.File("home/Photos/Sub")));
    EXPECT_TRUE(fs::is_directory(m_dir.File("home/Photos/Trips")));
    EXPECT_GE(IndexOf(L"Trips"), 0) << "the list shows the new name";

    // The parent entry is never renamed: no dialog opens.
    SelectOnly({L".."});
    m_h.Key(WXK_F2);
    Settle();
    EXPECT_TRUE(m_h.GetModalStack().empty());
    // The hook is shared by the whole program, so the former one is put back for the tests that
    // follow.
    SetDialogMessageBox(pfnOld);
}
} // namespace
