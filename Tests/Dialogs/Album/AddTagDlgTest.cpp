// The tag dialog on the headless window with real JPEG files and an index of the test's own: the lists it opens
// with, a typed tag already listed in another case, a tag with a space, a file with more than 16 tags, the 255
// characters of the joined text, removing every tag, Cancel, a PNG, and the one valid index record after OK.
#include "Src/Dialogs/Album/AddTagDlg.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/DataView/TreeNode.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/RenderWindow/Dialog/SkinFolderWithout.h"

namespace
{
// Widens character by character without decoding, which is right for ASCII paths only.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// Each test gets a folder, a photo index and three known tags of its own. Photo makes and indexes
// a file, Run opens the dialog on it with a script, and Keywords, Bytes and Records then read the
// result back from the file and the index, not from the dialog.
class AddTagDlgTest : public ::testing::Test
{
protected:
    AddTagDlgTest()
    {
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor
        // does not allow. The same holds for the helpers below that return a value.
        EXPECT_TRUE(m_index.LoadFromFile(Wide(m_env.m_dir.File("PhotoScan.db"))));
        // "Sea" has a capital so that tests can meet it with a photo's "sea" and a typed "SEA".
        for (const wchar_t* psz : {L"beach", L"Sea", L"mountain"})
        {
            auto* pChild = new CTreeNode;
            pChild->m_strName = psz;
            // The nodes are linked by hand, so both directions must be set: the child's parent
            // here and the parent's child list on the next line.
            pChild->m_pParent = &m_tagNode;
            m_tagNode.m_rgChilds.push_back(pChild);
        }
    }

    // A JPEG with the keyword text (null: none), indexed; its path.
    std::wstring Photo(const std::string& szName, const wchar_t* pszKeywords)
    {
        // The order is fixed: the JPEG is saved, then its keywords are written into it, and only
        // then is the record built, because FillPhotoData reads the finished file. Each call adds
        // one record, so a photo starts with a count of 1.
        const std::wstring szPath = Wide(m_env.m_dir.File(szName));
        CImageCodec codec;
        EXPECT_TRUE(codec.SaveJpegFile(szPath.c_str(), TestImages::Noise8(32, 16, 5).get(), 90, 72));
        if (pszKeywords)
        {
            // The metadata is read from the file, changed in one field and written back, so the
            // rest of it stays as the file had it.
            CMetaData meta;
            EXPECT_TRUE(meta.FromFile(szPath.c_str()));
            meta.m_Info.m_strKeywords = pszKeywords;
            EXPECT_TRUE(CMetaData::SaveExifToFile(szPath.c_str(), &meta.m_Info));
        }
        std::vector<uint8_t> rgRecord;
        EXPECT_TRUE(CPhotoScanThread::FillPhotoData(szPath.c_str(), rgRecord));
        EXPECT_TRUE(m_index.PushBack(rgRecord));
        return szPath;
    }
    // Reads the file anew. A failed read gives a text of its own, so it cannot pass for a photo
    // without tags; unset keywords and empty ones both give an empty text.
    static std::wstring Keywords(const std::wstring& szPath)
    {
        CMetaData meta;
        if (!meta.FromFile(szPath.c_str()))
            return L"(unreadable)";
        return meta.m_Info.m_strKeywords.IsValid() ? meta.m_Info.m_strKeywords.m_pStr : L"";
    }
    static std::vector<uint8_t> Bytes(const std::wstring& szPath)
    {
        return Golden::ReadBytes(std::string(szPath.begin(), szPath.end()));
    }
    // The path's records: all, valid, and the tag text of the last valid one.
    struct RECORDS
    {
        // Counts retired records too; nAll minus nValid is the number of old ones still lying in
        // the index.
        int nAll = 0;
        int nValid = 0;
        std::wstring szTags;
    };
    RECORDS Records(const std::wstring& szPath)
    {
        // GetNextItem gives the next record from p on, or null at the end, and fills in its path
        // and tags. Adding RecordSize then steps past that record; without it the same one would
        // be found again. The index stays locked while raw pointers into its data are in use.
        RECORDS r;
        m_index.Lock(true);
        std::wstring szItemPath, szTags;
        for (const uint8_t* p = m_index.GetData(); (p = m_index.GetNextItem(p, &szItemPath, &szTags)) != nullptr;
             p += RecordSize(p))
        {
            // The step forward is in the loop's header, so continue still moves on to the next
            // record.
            if (szItemPath != szPath)
                continue;
            ++r.nAll;
            if (IsRecordValid(p))
            {
                ++r.nValid;
                r.szTags = szTags;
            }
        }
        m_index.Lock(false);
        return r;
    }

    // Runs a new dialog on the photo with the script (which ends it); the end code.
    int Run(const std::wstring& szPath, CModalScript script)
    {
        // The dialog is a member so that script steps can reach it. Scripts are built before Run
        // is called, when m_pDlg is still empty or holds an earlier dialog, so a step must read
        // m_pDlg when it runs and must not keep the pointer beforehand.
        m_pDlg = std::make_unique<CAddTagDlg>();
        // The path, the tag tree and the index are handed over before Create. The tree and the
        // index remain the fixture's and must outlive the dialog.
        m_pDlg->m_szPath = szPath;
        m_pDlg->m_pTagNode = &m_tagNode;
        m_pDlg->m_pIndex = &m_index;
        EXPECT_TRUE(m_pDlg->Create(CAddTagDlg::LAYOUT_NAME, wxRect()));
        return m_env.m_h.RunModal(*m_pDlg, std::move(script));
    }
    // Script steps: the edit box emptied and given the focus, the tag typed into it, the add button pressed.
    CModalScript& TypeTag(CModalScript& script, const std::wstring& szTag)
    {
        // Returns the script it was given, so further steps can be chained. The box is emptied
        // first because a tag that was not accepted stays in it, and the next one would be typed
        // onto it.
        return script
            .Do("focus the new tag's box",
                [this](CSpriteHarness& h, CPopupSprite&) {
                    auto* pEdit = dynamic_cast<CEditSprite*>(m_pDlg->GetDlgItem(CAddTagDlg::IDC_NEW_TAG));
                    pEdit->SetText(L"", false);
                    h.Focus(pEdit, true);
                })
            .Type(szTag)
            .Click(CAddTagDlg::IDC_ADD_NEW);
    }
    static std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> rg;
        for (const SHOWN_MESSAGE& m : CDialogTestEnv::s_rgShown)
            rg.push_back(m.szText);
        return rg;
    }

    // The order of the members matters: the index's file lies in m_env's folder, so m_env is made
    // first, and the dialog, which points to the index and the tag tree, comes last and is
    // destroyed before them.
    CDialogTestEnv m_env;
    CPhotoCache m_index;
    CTreeNode m_tagNode;
    std::unique_ptr<CAddTagDlg> m_pDlg;
};

TEST_F(AddTagDlgTest, APhotoWithoutTagsOpensWithEveryKnownTagAndAnEmptyRightList)
{
    const std::wstring a = Photo("a.jpg", nullptr);
    Run(a, CModalScript()
               .Do("look",
                   [&](CSpriteHarness&, CPopupSprite&) {
                       // The tags keep the order of the tree's children; they are not sorted.
                       EXPECT_EQ((std::vector<std::wstring>{L"beach", L"Sea", L"mountain"}), m_pDlg->GetKnownTags());
                       EXPECT_EQ(3, m_pDlg->GetKnownList()->GetItemCount());
                       EXPECT_TRUE(m_pDlg->GetPhotoTags().empty());
                       EXPECT_EQ(0, m_pDlg->GetPhotoList()->GetItemCount());
                   })
               .Click(CDialogSprite::ID_CANCEL));
}

// Every button carries its picture: the arrows' cells and, on the remove button, the skin's cross.
TEST_F(AddTagDlgTest, EveryButtonShowsItsPicture)
{
    // Loaded from the skin in use, so the expected size follows the skin's own picture.
    CHalvicImage8 cross;
    ASSERT_TRUE(cross.LoadFile(g_App.m_BasicRes.GetSkinPath(L"close.png").c_str()));
    const std::wstring a = Photo("a.jpg", nullptr);
    Run(a, CModalScript()
               .Do("look",
                   [&](CSpriteHarness&, CPopupSprite&) {
                       for (unsigned int nID : {CAddTagDlg::IDC_ADD_KNOWN, CAddTagDlg::IDC_ADD_NEW, CAddTagDlg::IDC_REMOVE})
                       {
                           SCOPED_TRACE(nID);
                           const auto* pButton = dynamic_cast<const CSButton*>(m_pDlg->GetDlgItem(nID));
                           ASSERT_TRUE(pButton);
                           EXPECT_TRUE(pButton->GetIconPicture().m_pBits);
                       }
                       // The loop above has already asserted that this button exists and has this
                       // type, so the pointer can be used without another check.
                       const auto* pRemove = dynamic_cast<const CSButton*>(m_pDlg->GetDlgItem(CAddTagDlg::IDC_REMOVE));
                       EXPECT_EQ(cross.m_nWidth, pRemove->GetIconPicture().m_nWidth);
                       EXPECT_EQ(cross.m_nHeight, pRemove->GetIconPicture().m_nHeight);
                   })
               .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(AddTagDlgTest, KnownAndTypedTagsAreAddedOnceWhateverTheirCaseAndASpaceIsRefused)
{
    // The photo starts with "sea" while the known list has "Sea": neither spelling may lead to a
    // second entry.
    const std::wstring a = Photo("a.jpg", L"sea");
    CModalScript script;
    script.Do("choose beach", [&](CSpriteHarness&, CPopupSprite&) { m_pDlg->GetKnownList()->SelectItem(0, true, false); })
        .Click(CAddTagDlg::IDC_ADD_KNOWN);
    // Already present in another case, so it is not added; no message appears and the text stays
    // in the box.
    TypeTag(script, L"SEA");
    script.Do("the typed text stays", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(L"SEA", dynamic_cast<CEditSprite*>(m_pDlg->GetDlgItem(CAddTagDlg::IDC_NEW_TAG))->GetString());
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    });
    // Refused with a message, because the keywords are one text with blanks between the tags and
    // "two words" would read back as two tags.
    TypeTag(script, L"two words");
    TypeTag(script, L"dune");
    script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        // The photo's own tag comes first, then the added ones in the order they were added. The
        // box is empty again because "dune" was accepted.
        EXPECT_EQ((std::vector<std::wstring>{L"sea", L"beach", L"dune"}), m_pDlg->GetPhotoTags());
        EXPECT_TRUE(dynamic_cast<CEditSprite*>(m_pDlg->GetDlgItem(CAddTagDlg::IDC_NEW_TAG))->GetString().empty());
    });
    script.Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), Run(a, std::move(script)));
    EXPECT_EQ(std::vector<std::wstring>{Str("Tagnoblank")}, Shown());
    EXPECT_EQ(L"sea beach dune", Keywords(a));
    // Photo made the first record and OK appended a second with the new tags, marking the first as
    // no longer valid.
    const RECORDS r = Records(a);
    EXPECT_EQ(2, r.nAll) << "the old record stays until the next compaction";
    EXPECT_EQ(1, r.nValid);
    EXPECT_EQ(L"sea beach dune", r.szTags);
}

TEST_F(AddTagDlgTest, AFileWithMoreThanSixteenTagsShowsSixteenAndOKWritesThoseOnly)
{
    // Builds "t0 t1 ... t19", with the first 16 tags, t0 to t15, kept as the expected list. The
    // "T3" added below repeats t3 in another case behind the limit.
    std::wstring szText;
    std::vector<std::wstring> rgFirst;
    for (int i = 0; i < 20; ++i)
    {
        const std::wstring szTag = L"t" + std::to_wstring(i);
        szText += (i ? L" " : L"") + szTag;
        if (i < CAddTagDlg::MAX_FILE_TAGS)
            rgFirst.push_back(szTag);
    }
    const std::wstring a = Photo("a.jpg", (szText + L" T3").c_str());
    Run(a, CModalScript()
               .Do("look", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(rgFirst, m_pDlg->GetPhotoTags()); })
               .Click(CDialogSprite::ID_OK));
    // OK was pressed without any change, and still t16 to t19 are gone from the file: what the
    // list shows is what gets written.
    std::wstring szWritten;
    ASSERT_TRUE(CAddTagDlg::JoinTags(rgFirst, &szWritten));
    EXPECT_EQ(szWritten, Keywords(a));
}

TEST_F(AddTagDlgTest, SixteenTagsOfFifteenCharactersAreWrittenAndOneMoreCharacterIsTooLong)
{
    // Each tag is 13 equal letters, an underscore and the letter again, 15 characters. Sixteen of
    // them make 240, and the 15 blanks between them bring the joined text to exactly 255.
    std::vector<std::wstring> rgTags;
    for (int i = 0; i < 16; ++i)
        rgTags.push_back(std::wstring(13, L'a' + i) + L"_" + wchar_t(L'a' + i));
    std::wstring szJoined;
    ASSERT_TRUE(CAddTagDlg::JoinTags(rgTags, &szJoined));
    EXPECT_EQ(255u, szJoined.size());
    for (const bool bLonger : {false, true})
    {
        SCOPED_TRACE(bLonger ? "256" : "255");
        CDialogTestEnv::s_rgShown.clear();
        // Both passes share one folder and one index, so each uses a file of its own.
        const std::wstring a = Photo(bLonger ? "long.jpg" : "fits.jpg", nullptr);
        const std::vector<uint8_t> rgBefore = Bytes(a);
        CModalScript script;
        // In the longer pass the eighth tag gets one more character, which makes the joined text
        // 256. Each tag alone is accepted; only the sum, checked on OK, is too long.
        for (size_t i = 0; i < rgTags.size(); ++i)
            TypeTag(script, rgTags[i] + (bLonger && i == 7 ? L"x" : L""));
        script.Click(CDialogSprite::ID_OK);
        // Only a refused OK leaves a dialog for these steps. After an accepted one the run is over
        // and there would be nothing to cancel.
        if (bLonger)
            script.Do("still open", [](CSpriteHarness&, CPopupSprite&) {}).Click(CDialogSprite::ID_CANCEL);
        const int nEnd = Run(a, std::move(script));
        if (bLonger)
        {
            EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
            EXPECT_EQ(std::vector<std::wstring>{Str("TagTooLong")}, Shown());
            EXPECT_EQ(rgBefore, Bytes(a)) << "nothing written";
        }
        else
        {
            EXPECT_EQ(int(CDialogSprite::ID_OK), nEnd);
            EXPECT_EQ(szJoined, Keywords(a));
        }
    }
}

TEST_F(AddTagDlgTest, RemovingEveryTagLeavesNoKeywordsAndReindexesWithAnEmptyText)
{
    const std::wstring a = Photo("a.jpg", L"sea beach");
    CModalScript script;
    // Row 0 is chosen both times, because the second tag moves up once the first is removed. The
    // steps run after this loop has ended, so they must not use i.
    for (int i = 0; i < 2; ++i)
        script.Do("choose", [&](CSpriteHarness&, CPopupSprite&) { m_pDlg->GetPhotoList()->SelectItem(0, true, false); })
            .Click(CAddTagDlg::IDC_REMOVE);
    script.Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), Run(a, std::move(script)));
    EXPECT_EQ(L"", Keywords(a));
    const RECORDS r = Records(a);
    // The photo stays in the index with one valid record; only its tag text is empty.
    EXPECT_EQ(1, r.nValid);
    EXPECT_EQ(L"", r.szTags);
}

TEST_F(AddTagDlgTest, CancelLeavesTheFileAndTheIndexAlone)
{
    const std::wstring a = Photo("a.jpg", L"sea");
    const std::vector<uint8_t> rgBefore = Bytes(a);
    CModalScript script;
    // The tag does get into the dialog's list, so the test shows that adding alone stores nothing
    // before OK.
    TypeTag(script, L"dune");
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(a, std::move(script)));
    EXPECT_EQ(rgBefore, Bytes(a));
    EXPECT_EQ(1, Records(a).nAll);
}

TEST_F(AddTagDlgTest, APngCannotTakeTagsAndTheDialogStaysOpen)
{
    const std::wstring szPng = Wide(m_env.m_dir.File("a.png"));
    // Only saved, not indexed: the case is about the file, which must refuse the tags and keep its
    // bytes.
    ASSERT_TRUE(TestImages::Noise8(16, 16, 2)->SaveToFile(szPng.c_str(), false));
    const std::vector<uint8_t> rgBefore = Bytes(szPng);
    CModalScript script;
    TypeTag(script, L"dune");
    // The empty step stands for the dialog surviving the failed OK; Cancel then has to end the
    // run, as the end code below confirms.
    script.Click(CDialogSprite::ID_OK).Do("still open", [](CSpriteHarness&, CPopupSprite&) {}).Click(
        CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(szPng, std::move(script)));
    EXPECT_EQ(std::vector<std::wstring>{Str("AddTagFailed")}, Shown());
    EXPECT_EQ(rgBefore, Bytes(szPng));
}

TEST_F(AddTagDlgTest, WithoutItsArrowPictureTheDialogDoesNotOpen)
{
    // Must stay in scope until Run has returned, since the dialog looks for its pictures while
    // this skin is set.
    CSkinFolder skin(m_env.m_dir.File("noskin"), "arrow.png");
    const std::wstring a = Photo("a.jpg", nullptr);
    // Run expects Create to succeed, so it is the modal run that gives up and returns 0. The
    // script is empty: no button press is needed to end it.
    EXPECT_EQ(0, Run(a, CModalScript()));
}
} // namespace
