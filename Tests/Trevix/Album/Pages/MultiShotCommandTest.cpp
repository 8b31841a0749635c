// The album's multi-shot commands on the headless window with real photo files, the real algorithm worker and a
// recording message box: tool 5 opens the multi-shot menu with its three merges, the photo list hands
// its merge commands to the page, the count rule, a folder entry selected first, the 1024-pixel minimum, noise
// reduction through the progress box to a new page whose layer is what the engine gives run directly, and the HDR
// command through the tripod question, the progress box and the dialog to a page on OK and none on Cancel, and the
// stereo command: exactly two photos of one scene ("leftright" for three), a pair of different sizes refused with "unexpect", and the dialog on the pair aligned; the busy
// wheel is hidden whenever a box is up.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Dialogs/Album/HDRDialog.h"
#include "Src/Dialogs/Album/Merge3DDlg.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

using namespace AlbumCmd;

namespace
{
constexpr int SIDE = SHAKE_MAP_MIN_SIDE;
constexpr uint32_t MSG_TOOL_CLICK = 96;
constexpr int ANSWER_OK = 5100;

// One box the command showed, and whether the busy wheel was up meanwhile.
struct BOX
{
    std::wstring szText;
    int nButtons;
    bool bBusy;
};

// The main window's side, keeping the layer of each document handed over.
class CKeepingAlbumHost : public CRecordingAlbumHost
{
public:
    bool DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction) override
    {
        auto pImage = std::make_shared<CHalvicImage16>();
        if (pDoc && pDoc->GetLayerCount() > 0)
            pImage->DuplicateFrom(&pDoc->GetLayer(0)->m_Bmp);
        rgLayers.push_back(pImage);
        rgDocPaths.push_back(pDoc ? pDoc->m_szPath : L"");
        return CRecordingAlbumHost::DevelopFile(szPath, nOpenMode, pDoc, nStartAction);
    }
    std::vector<std::shared_ptr<CHalvicImage16>> rgLayers;
    std::vector<std::wstring> rgDocPaths;
};

// The engine on the calling thread over a given selection, keeping its result.
class CDirectHost : public CMultiShotHost
{
public:
    std::vector<MULTI_SHOT> SelectedShots() override { return rgShots; }
    bool OpenResult(const std::wstring& /*szPath*/, const COVDoc& doc) override
    {
        return result.DuplicateFrom(&doc.GetLayer(0)->m_Bmp);
    }
    std::vector<MULTI_SHOT> rgShots;
    CHalvicImage16 result;
};

class MultiShotCommandTest : public CAlbumPageFixture
{
protected:
    MultiShotCommandTest() : m_worker(/*nHelpers=*/2, &m_h)
    {
        s_pTest = this;
        m_pfnOldBox = SetDialogMessageBox(&Box);
        m_dialogHost.m_rcWork = wxRect(0, 0, 1200, 800);
        MakeFolder("home/Photos");
        g_Data.m_szLastAlbum[0] = 0;
        wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    }
    ~MultiShotCommandTest() override
    {
        SetDialogMessageBox(m_pfnOldBox);
        s_pTest = nullptr;
    }

    // Writes home/Photos/<name>.jpg: the scene moved by (dx, dy), its levels scaled by nScale / 4.
    void Shot(const std::string& szName, int dx, int dy, int nScale = 4, int nWidth = SIDE, int nHeight = SIDE)
    {
        auto rg = WholeShiftedShots(CShotScene(21), nWidth, nHeight, {{dx, dy}}, 8);
        ASSERT_EQ(1u, rg.size());
        CHalvicImage8& img = *rg[0];
        for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        {
            CPixel8& p = img.m_pBits[i];
            p.r = static_cast<uint8_t>(std::min(255, p.r * nScale / 4));
            p.g = static_cast<uint8_t>(std::min(255, p.g * nScale / 4));
            p.b = static_cast<uint8_t>(std::min(255, p.b * nScale / 4));
        }
        const std::string szPath = m_dir.File("home/Photos/" + szName + ".jpg");
        ASSERT_TRUE(CImageCodec().SaveJpegFile(wxString::FromUTF8(szPath).wc_str(), &img, 95, 72));
    }

    std::wstring PhotoPath(const std::string& szFile) const
    {
        return FolderPath("home/Photos") + wxString::FromUTF8(szFile).ToStdWstring();
    }

    // The command as the photo list's pop-up menu gives it.
    void Command(uint32_t nCommand)
    {
        List().PostMessage(CSAlbumPhotoList::MSG_MENU, nCommand, 0, &List());
        Settle();
    }

    // A progress box (or the dialog's preview) lets its job end.
    CModalScript LetTheJobEnd()
    {
        return CModalScript().Do("let the job end", [this](CSpriteHarness&, CPopupSprite&) {
            m_worker.Worker().WaitWhileBusy();
        });
    }

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> rg;
        for (const BOX& box : m_rgBoxes)
            rg.push_back(box.szText);
        return rg;
    }

    static int Box(const std::wstring& szText, int /*nIcon*/, int nButtons, bool /*bCheck*/)
    {
        s_pTest->m_rgBoxes.push_back({szText, nButtons, s_pTest->m_h.GetProgress().m_bVisible.load()});
        return nButtons == MB_BUTTONS_YES_NO ? s_pTest->m_nAnswer : ANSWER_OK;
    }
    static inline MultiShotCommandTest* s_pTest = nullptr;

    CTestAlgorithmWorker m_worker;
    CTestDialogHost m_dialogHost;
    CKeepingAlbumHost m_keeping;
    std::vector<BOX> m_rgBoxes;
    int m_nAnswer = CMultiShotMerge::ANSWER_NO;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};
} // namespace

TEST_F(MultiShotCommandTest, ToolFiveOpensTheMultiShotMenuWithItsThreeMerges)
{
    Shot("a", 0, 0);
    Shot("b", 1, 0);
    ASSERT_TRUE(StartPage());
    SelectOnly({L"a", L"b"});
    Page().PostMessage(MSG_TOOL_CLICK, AlbumTool::MULTI, 0, &Page().GetToolPanel());
    Settle();
    const CSMenu& menu = Page().GetMultiMenu();
    ASSERT_EQ(3u, menu.GetItemCount());
    const struct
    {
        uint32_t nCommand;
        const char* pszKey;
        bool bEnable;
    } rgRows[] = {{MULTI_NR, "menuMultiNr", true}, {MULTI_HDR, "menuMultiHDR", true}, {MULTI_3D, "menuMulti3D", true}};
    for (size_t i = 0; i < 3; i++)
    {
        EXPECT_EQ(rgRows[i].nCommand, menu.GetItem(i).nCommandID);
        EXPECT_EQ(std::wstring(Str(rgRows[i].pszKey)), menu.GetItem(i).szLabel);
        EXPECT_EQ(rgRows[i].bEnable, menu.GetItem(i).bEnable);
    }
    EXPECT_TRUE(menu.m_bVisible) << "the menu is open";
}

TEST_F(MultiShotCommandTest, OnePhotoGives2photoatleastAFirstFolderUnexpectAndASmallReferenceToosmalltoalign)
{
    Shot("a", 0, 0, 4, SIDE, SIDE - 1);
    Shot("b", 2, 1, 4, SIDE, SIDE - 1);
    MakeFolder("home/Photos/Sub");
    ASSERT_TRUE(StartPage());
    Page().SetHost(&m_keeping);

    SelectOnly({L"a"});
    Command(MULTI_NR);
    EXPECT_EQ(std::vector<std::wstring>{Str("2photoatleast")}, Texts());

    // The list shows folders first, and a first selected folder entry is still the first shot: it has no
    // thumbnail.
    m_rgBoxes.clear();
    SelectOnly({L"a", L"Sub"});
    Command(MULTI_NR);
    EXPECT_EQ(std::vector<std::wstring>{Str("unexpect")}, Texts());

    m_rgBoxes.clear();
    SelectOnly({L"a", L"b"});
    Command(MULTI_NR);
    EXPECT_EQ(std::vector<std::wstring>{Str("toosmalltoalign")}, Texts());
    for (const BOX& box : m_rgBoxes)
        EXPECT_FALSE(box.bBusy);
    EXPECT_FALSE(m_h.GetProgress().m_bVisible);
    EXPECT_TRUE(m_keeping.rgOpened.empty());
}

TEST_F(MultiShotCommandTest, NoiseReductionOpensTheMergedShotsInANewPage)
{
    Shot("s1", 0, 0);
    Shot("s2", 3, -2);
    ASSERT_TRUE(StartPage());
    Page().SetHost(&m_keeping);
    SelectOnly({L"s1", L"s2"});
    m_h.ExpectModal(LetTheJobEnd());
    Command(MULTI_NR);

    EXPECT_EQ(std::vector<std::wstring>{Str("Sharpensuggest")}, Texts());
    for (const BOX& box : m_rgBoxes)
        EXPECT_FALSE(box.bBusy) << "the busy wheel is hidden before every box";
    ASSERT_EQ(1u, m_keeping.rgOpened.size());
    const std::wstring szExpected = PhotoPath("s1(merge).jpg");
    EXPECT_EQ(szExpected, m_keeping.rgOpened[0].szPath);
    EXPECT_EQ(szExpected, m_keeping.rgDocPaths[0]);
    EXPECT_EQ(1, m_keeping.rgOpened[0].nOpenMode);
    EXPECT_EQ(1, m_keeping.rgOpened[0].nLayers);
    EXPECT_EQ(0, m_keeping.rgOpened[0].nStartAction);

    // The engine run here on the same files gives the same layer.
    CDirectHost direct;
    for (const char* psz : {"s1.jpg", "s2.jpg"})
        direct.rgShots.push_back(MULTI_SHOT{PhotoPath(psz), wxString(psz).BeforeLast('.').ToStdWstring(), 1});
    ASSERT_TRUE(CMultiShotMerge(direct).RunNoiseReduction());
    const CHalvicImage16& page = *m_keeping.rgLayers[0];
    ASSERT_EQ(direct.result.m_nWidth, page.m_nWidth);
    ASSERT_EQ(direct.result.m_nHeight, page.m_nHeight);
    int nWorst = 0;
    for (uint32_t i = 0; i < page.m_nTotalPixel; i++)
        for (int c = 0; c < 3; c++)
        {
            const int a = (&page.m_pBits[i].b)[c] / 257, b = (&direct.result.m_pBits[i].b)[c] / 257;
            nWorst = std::max(nWorst, std::abs(a - b));
        }
    EXPECT_LE(nWorst, 1);
}

TEST_F(MultiShotCommandTest, HDROpensThePageOnOKAndNothingOnCancel)
{
    Shot("dark", 0, 0, 3);
    Shot("bright", 2, 0, 5);
    ASSERT_TRUE(StartPage());
    Page().SetHost(&m_keeping);
    SelectOnly({L"bright", L"dark"});
    m_nAnswer = CMultiShotMerge::ANSWER_NO; // no tripod

    m_h.ExpectModal(LetTheJobEnd());
    m_h.ExpectModal(LetTheJobEnd().Do("the dialog shows the merge",
                                      [this](CSpriteHarness&, CPopupSprite& popup) {
                                          auto& dlg = dynamic_cast<CHDRDialog&>(popup);
                                          EXPECT_EQ(2u, dlg.GetPhotos().size());
                                          EXPECT_EQ(L"dark", dlg.GetDark()->szName);
                                          auto pScreen = m_h.RenderFrame();
                                          ASSERT_TRUE(pScreen);
                                          CSpriteHarness::WritePng(*pScreen, "MultiShotCommand-hdr");
                                      })
                                      .Click(CDialogSprite::ID_OK));
    Command(MULTI_HDR);
    EXPECT_EQ(std::vector<std::wstring>{Str("tripodused")}, Texts());
    ASSERT_EQ(1u, m_keeping.rgOpened.size());
    // The darker photo is the reference and names the result.
    EXPECT_EQ(PhotoPath("dark(merge).jpg"), m_keeping.rgOpened[0].szPath);
    EXPECT_EQ(PhotoPath("dark(merge).jpg"), m_keeping.rgDocPaths[0]);
    EXPECT_EQ(1, m_keeping.rgOpened[0].nLayers);
    EXPECT_EQ(static_cast<uint32_t>(SIDE), m_keeping.rgLayers[0]->m_nWidth);

    m_h.ExpectModal(LetTheJobEnd());
    m_h.ExpectModal(LetTheJobEnd().Click(CDialogSprite::ID_CANCEL));
    Command(MULTI_HDR);
    EXPECT_EQ(1u, m_keeping.rgOpened.size()) << "Cancel opens nothing";
    EXPECT_FALSE(m_h.GetProgress().m_bVisible);
}

TEST_F(MultiShotCommandTest, StereoTakesExactlyTwoPhotosOfOneSceneAndOpensTheDialogOnThePair)
{
    Shot("a", 0, 0);
    Shot("b", 12, -4);
    Shot("c", 6, 0);
    Shot("small", 0, 0, 4, SIDE, SIDE - 8);
    ASSERT_TRUE(StartPage());
    Page().SetHost(&m_keeping);
    // The photo list offers the command for two photos, whatever folders are selected with them.
    for (const auto& [nPhotos, nFolders, bEnabled] : {std::tuple{2, 0, true}, std::tuple{2, 1, true},
                                                      std::tuple{1, 0, false}, std::tuple{3, 0, false}})
    {
        ALBUM_SELECTION sel;
        sel.nPhotos = nPhotos;
        sel.nFolders = nFolders;
        EXPECT_EQ(bEnabled, AlbumListCommandEnabled(MULTI_3D, sel)) << nPhotos << " photos, " << nFolders;
    }

    // Three photos of the scene: too many.
    SelectOnly({L"a", L"b", L"c"});
    Command(MULTI_3D);
    EXPECT_EQ(std::vector<std::wstring>{Str("leftright")}, Texts());
    EXPECT_TRUE(m_h.GetModalStack().empty());

    // Two photos of different sizes (kept when the same-photo test asks): the dialog is not shown.
    m_rgBoxes.clear();
    m_nAnswer = CMultiShotMerge::ANSWER_YES;
    SelectOnly({L"a", L"small"});
    Command(MULTI_3D);
    ASSERT_FALSE(m_rgBoxes.empty());
    EXPECT_EQ(Str("unexpect"), m_rgBoxes.back().szText);
    for (const BOX& box : m_rgBoxes)
        EXPECT_FALSE(box.bBusy) << "the busy wheel is hidden before every box";

    // The pair: the dialog opens on it aligned, the first selected photo the left view.
    m_rgBoxes.clear();
    bool bShown = false;
    m_h.ExpectModal(CModalScript()
                        .Do("the dialog shows the pair",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                auto& dlg = dynamic_cast<C3DMergeDlg&>(popup);
                                bShown = true;
                                EXPECT_EQ(12, dlg.GetMerge().OffsetX());
                                EXPECT_EQ(-4, dlg.GetMerge().OffsetY());
                                EXPECT_EQ(L"a.mpo", dlg.GetMerge().FileName());
                                EXPECT_TRUE(dlg.GetDisplayImage());
                                EXPECT_EQ(0, m_h.GetWaitCursorDepth());
                                auto pScreen = m_h.RenderFrame();
                                ASSERT_TRUE(pScreen);
                                CSpriteHarness::WritePng(*pScreen, "MultiShotCommand-stereo");
                            })
                        .Click(CDialogSprite::ID_CANCEL));
    SelectOnly({L"a", L"b"});
    Command(MULTI_3D);
    EXPECT_TRUE(bShown);
    EXPECT_TRUE(m_rgBoxes.empty());
    EXPECT_TRUE(m_keeping.rgOpened.empty()) << "the stereo merge opens no page";
}
