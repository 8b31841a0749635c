// Files dropped on the search tree's tag rows on the headless window, with real JPEGs in a temp folder and an index
// of the test's own: which rows are drop targets, tagging and re-indexing, the reports for other types and for a
// file that cannot take the tag, a tag node holding two tags, a second drop of the same files, and the photo list's
// drop in search mode.
#include <fstream>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/Golden.h"
#include "Tests/Trevix/Album/FakeFileClipboard.h"
#include "Tests/Trevix/Album/Pages/SearchPageFixture.h"

using namespace SearchTest;

namespace
{
class SearchTreeDropTest : public CSearchPageFixture
{
protected:
    // A small JPEG with a shooting date and no keywords; its path.
    std::wstring Jpeg(const std::string& szName)
    {
        CHalvicImage8 img;
        EXPECT_TRUE(img.Create(16, 12));
        ExifThumbJpeg::CAMERA_DATA camera;
        camera.szDateTime = "2020:06:01 10:00:00";
        const std::vector<uint8_t> rg =
            ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 90), {}, camera);
        EXPECT_FALSE(rg.empty());
        const std::string szPath = m_dir.File("photos/" + szName);
        Put("photos/" + szName, std::string(rg.begin(), rg.end()));
        return wxString::FromUTF8(szPath).ToStdWstring();
    }
    std::wstring Other(const std::string& szName, const std::string& szContent = "not a picture")
    {
        return wxString::FromUTF8(Put("photos/" + szName, szContent)).ToStdWstring();
    }
    // Starts on an index where another photo carries "beach" and "sea" and each listed file has an untagged record,
    // and shows the tag rows.
    void StartOn(const std::vector<std::wstring>& rgFiles)
    {
        std::vector<PHOTO> rg{Tagged(L"/elsewhere/seen.jpg", L"beach sea")};
        for (const std::wstring& sz : rgFiles)
            rg.push_back(Tagged(sz, L""));
        ASSERT_TRUE(StartSearch(rg));
        ToggleExpand(Search().GetTagNode());
    }
    int TagRow(const wchar_t* pszTag) { return Row(Child(Search().GetTagNode(), pszTag)); }
    wxPoint RowPoint(int nRow)
    {
        CSSearchTree& tree = Search().GetTree();
        return wxPoint(tree.m_rectInParent.width / 2, tree.GetItemYPos(nRow) + tree.GetItemHeight() / 2);
    }
    static wxArrayString Files(const std::vector<std::wstring>& rg)
    {
        wxArrayString files;
        for (const std::wstring& sz : rg)
            files.Add(wxString(sz));
        return files;
    }
    // The keywords the file's EXIF holds.
    static std::wstring Keywords(const std::wstring& szPath)
    {
        CMetaData meta;
        if (!meta.FromFile(szPath.c_str()))
            return L"(unreadable)";
        return meta.m_Info.m_strKeywords.IsValid() ? meta.m_Info.m_strKeywords.m_pStr : L"";
    }
    // The path's records in the index: how many, how many valid, and the tags of the newest.
    struct RECORDS
    {
        int nAll = 0;
        int nValid = 0;
        std::wstring szTags;
    };
    RECORDS Records(const std::wstring& szPath)
    {
        RECORDS r;
        WalkIndex(m_index, WALK_PATH | WALK_TAGS, [&](const INDEX_ITEM& item) {
            if (item.szPath == szPath)
            {
                ++r.nAll;
                r.nValid += item.head.bValid ? 1 : 0;
                r.szTags = item.szTags;
            }
            return true;
        });
        return r;
    }
    static std::vector<uint8_t> Bytes(const std::wstring& szPath)
    {
        return Golden::ReadBytes(wxString(szPath).ToStdString(wxConvUTF8));
    }
};

TEST_F(SearchTreeDropTest, OnlyTagRowsBecomeDropTargets)
{
    StartOn({});
    Node(Search().GetCatalogRoot(), L"Holidays", true, true);
    for (CSearchNode* p : {Search().GetTimeNode(), Search().GetGPSNode(), Search().GetCatalogRoot()})
        p->m_bExpanded = true;
    Fill(m_index, {Dated(L"/p/d.jpg", 2021, 4, 2), Placed(L"/p/e.jpg", 10, 10)});
    ReportScan(2);
    for (CSearchNode* p : {Search().GetTimeNode(), Search().GetGPSNode(), Search().GetCatalogRoot(),
                           Search().GetTagNode()})
        p->m_bExpanded = true;
    Child(Search().GetTimeNode(), L"2021")->m_bExpanded = true;
    Search().RefreshTree();
    CSSearchTree& tree = Search().GetTree();
    struct ROW_CASE
    {
        const char* pszWhat;
        const CTreeNode* pNode;
    };
    const ROW_CASE rgRows[] = {
        {"month", Month(2021, "Apr")},
        {"place", Search().GetGPSNode()->m_rgChilds.at(0)},
        {"catalogue", Search().GetCatalogRoot()->m_rgChilds.at(0)},
        {"tag root", Search().GetTagNode()},
    };
    for (const ROW_CASE& c : rgRows)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_GE(Row(c.pNode), 0);
        EXPECT_FALSE(tree.OnDragOver(RowPoint(Row(c.pNode))));
        EXPECT_EQ(-1, tree.GetDropTargetItem());
    }
    const int nBeach = TagRow(L"beach");
    EXPECT_TRUE(tree.OnDragOver(RowPoint(nBeach)));
    EXPECT_EQ(nBeach, tree.GetDropTargetItem());
    EXPECT_TRUE(tree.OnDragOver(RowPoint(nBeach) + wxPoint(3, 1))) << "resting on the row keeps the drop wanted";
    EXPECT_FALSE(tree.OnDragOver(wxPoint(20, tree.m_rectInParent.height - 2))) << "empty space below the rows";
    EXPECT_EQ(-1, tree.GetDropTargetItem());
}

TEST_F(SearchTreeDropTest, JpegsAreTaggedAndReindexedAndOtherTypesReportedOnce)
{
    const std::wstring a = Jpeg("a.jpg"), b = Jpeg("b.jpg"), png = Other("c.png"), gif = Other("d.gif");
    StartOn({a, b, png});
    const std::vector<uint8_t> rgPng = Bytes(png);
    std::vector<std::wstring> rgBoxes;
    AnswerNextBox(rgBoxes);
    EXPECT_TRUE(Search().GetTree().OnDropFile(RowPoint(TagRow(L"beach")), Files({a, png, b, gif})));
    EXPECT_EQ((std::vector<std::wstring>{Str("Cannotaddtag")}), rgBoxes);
    for (const std::wstring& sz : {a, b})
    {
        SCOPED_TRACE(wxString(sz).ToStdString());
        EXPECT_EQ(L" beach", Keywords(sz));
        const RECORDS r = Records(sz);
        EXPECT_EQ(1, r.nAll) << "the old record went at the compaction";
        EXPECT_EQ(1, r.nValid);
        EXPECT_EQ(L" beach", r.szTags) << "the file's keywords as they stand";
    }
    EXPECT_EQ(rgPng, Bytes(png));
    EXPECT_EQ(1, Records(png).nAll);
    EXPECT_TRUE(Records(png).szTags.empty());

    // The same files again: they hold the tag already, which is no failure; nothing more is written or reported.
    const std::vector<uint8_t> rgA = Bytes(a);
    EXPECT_TRUE(Search().GetTree().DropFiles(TagRow(L"beach"), Files({a, b})));
    EXPECT_EQ(1u, rgBoxes.size());
    EXPECT_EQ(rgA, Bytes(a));
    EXPECT_EQ(1, Records(a).nAll);
    // A second tag is appended as a word of its own.
    EXPECT_TRUE(Search().GetTree().DropFiles(TagRow(L"sea"), Files({a})));
    EXPECT_EQ(L" beach sea", Keywords(a));
    EXPECT_TRUE(m_h.GetModalStack().empty());
}

TEST_F(SearchTreeDropTest, AFileThatCannotTakeTheTagStopsTheRun)
{
    const std::wstring good = Jpeg("good.jpg"), bad = Other("bad.jpg"), later = Jpeg("later.jpg");
    StartOn({good, bad, later});
    const std::vector<uint8_t> rgLater = Bytes(later);
    std::vector<std::wstring> rgBoxes;
    AnswerNextBox(rgBoxes);
    EXPECT_TRUE(Search().GetTree().DropFiles(TagRow(L"beach"), Files({good, bad, later})));
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(Str("AddTagFailed")) + bad}), rgBoxes);
    EXPECT_EQ(L" beach", Keywords(good));
    EXPECT_EQ(L" beach", Records(good).szTags);
    EXPECT_EQ(rgLater, Bytes(later)) << "the files after it are left alone";
    EXPECT_TRUE(Records(later).szTags.empty());
    for (const std::wstring& sz : {good, bad, later})
        EXPECT_EQ(1, Records(sz).nAll) << wxString(sz).ToStdString();
}

TEST_F(SearchTreeDropTest, ATagNodeHoldingTwoTagsRefuses)
{
    const std::wstring a = Jpeg("a.jpg");
    StartOn({a});
    CSearchNode* pTwo = Node(Search().GetTagNode(), L"two", true);
    pTwo->m_bTagNode = 1;
    SetTags(pTwo, L"beach sea", true);
    Search().RefreshTree();
    const std::vector<uint8_t> rgA = Bytes(a);
    std::vector<std::wstring> rgBoxes;
    AnswerNextBox(rgBoxes);
    EXPECT_TRUE(Search().GetTree().DropFiles(Row(pTwo), Files({a})));
    EXPECT_EQ((std::vector<std::wstring>{Str("AddTagFailed")}), rgBoxes);
    EXPECT_EQ(rgA, Bytes(a));
    // Rows that are no tag rows, and rows outside the table, do nothing and say nothing.
    for (int nRow : {Row(Search().GetTagNode()), -1, Search().GetTree().GetItemCount()})
        EXPECT_TRUE(Search().GetTree().DropFiles(nRow, Files({a})));
    EXPECT_EQ(1u, rgBoxes.size());
    EXPECT_EQ(rgA, Bytes(a));
}

TEST_F(SearchTreeDropTest, TheListsDropInSearchModeTagsThroughTheSelectedRow)
{
    const std::wstring a = Jpeg("a.jpg");
    StartOn({a});
    const wxPoint ptList(List().m_rectInParent.width / 2, List().m_rectInParent.height / 2);
    // With a month selected the drop does nothing.
    Choose(Search().GetTimeNode());
    EXPECT_FALSE(List().OnDragOver(ptList));
    EXPECT_FALSE(List().OnDropFile(ptList, Files({a})));
    EXPECT_TRUE(Keywords(a).empty());
    // With a tag selected the files take it, the list is searched again, and the drop is still not taken.
    Choose(Child(Search().GetTagNode(), L"sea"));
    EXPECT_EQ((std::vector<std::wstring>{L"seen"}), Names());
    EXPECT_TRUE(List().OnDragOver(ptList));
    EXPECT_FALSE(List().OnDropFile(ptList, Files({a})));
    EXPECT_EQ(L" sea", Keywords(a));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"seen"}), Names());
    EXPECT_TRUE(List().GetSelectionState().bTagNode);
}

TEST_F(SearchTreeDropTest, TagPasteTagsTheClipboardsFilesThroughTheSelectedTagRow)
{
    const std::wstring a = Jpeg("a.jpg");
    StartOn({a});
    CFakeFileClipboard clipboard;
    clipboard.m_rgFiles = {wxString(a).ToStdString(wxConvUTF8)};
    CSAlbumPhotoList::SetFileClipboard(&clipboard);
    // On a month row the command does nothing; on a tag row the files take its tag and the list is searched again.
    Choose(Search().GetTimeNode());
    EXPECT_FALSE(List().GetSelectionState().bTagNode);
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::PASTE_TAG, 0, &List());
    Settle();
    EXPECT_TRUE(Keywords(a).empty());
    Choose(Child(Search().GetTagNode(), L"beach"));
    EXPECT_TRUE(AlbumListCommandEnabled(AlbumCmd::PASTE_TAG, List().GetSelectionState()));
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, AlbumCmd::PASTE_TAG, 0, &List());
    Settle();
    CSAlbumPhotoList::SetFileClipboard(nullptr);
    EXPECT_EQ(L" beach", Keywords(a));
    EXPECT_EQ(1, Records(a).nValid);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"seen"}), Names());
}
} // namespace
