// The batch dialog on a real X display with the real algorithm worker: three generated camera photos (with EXIF) run
// through a one-step scheme into PNGs; each written file equals the scheme run alone on its photo, pixel for pixel,
// and carries its photo's metadata. Screenshots of the dialog before the run and while it runs, and of the window
// after it closed, for a person to look at (<build>/RenderWindow/batch-dialog-*.png).
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/ButtonLabelFit.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
constexpr uint32_t PHOTO_WIDTH = 900;
constexpr uint32_t PHOTO_HEIGHT = 600;
constexpr int PHOTOS = 3;
// Wall-clock time the window is pumped after the dialog closed, so its fade has ended in the screenshot.
constexpr int FADE_MS = 600;

// Step id and record of a Gaussian blur of the scheme table: its sigma as a double.
constexpr uint16_t GAUSS_BLUR_STEP = 27;
constexpr double BLUR_SIGMA = 1.5;

// A scheme of one Gaussian blur, as a recorded blur replays.
std::shared_ptr<CAutoSchemeSteps> BlurScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    std::wcscpy(pScheme->m_szName, L"blur");
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = GAUSS_BLUR_STEP;
    pStep->nLength = sizeof(BLUR_SIGMA);
    std::memcpy(pStep->rgParam, &BLUR_SIGMA, sizeof(BLUR_SIGMA));
    pScheme->m_rgSteps.push_back(pStep);
    return pScheme;
}

class BatchDlgXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    CShellFolders m_folders;
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_folders.File("config")};
    CTempDir m_dir;
    wxWeakRef<CTestRenderWindow> m_pWindow;
};
} // namespace

TEST_F(BatchDlgXvfb, ThreePhotosRunThroughTheSchemeIntoPngsWithTheirMetadata)
{
    std::vector<std::string> rgSources;
    for (int i = 0; i < PHOTOS; ++i)
    {
        std::unique_ptr<CHalvicImage8> pPhoto = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, 200 + i);
        std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(16, 12, 300 + i);
        const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(
            ExifThumbJpeg::Encode(*pPhoto, 90), ExifThumbJpeg::Encode(*pThumb, 80), /*nFNumberTenths=*/20 + i);
        ASSERT_FALSE(rgJpeg.empty());
        rgSources.push_back(m_dir.File("shot" + std::to_string(i) + ".jpg"));
        std::ofstream(rgSources.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(rgJpeg.data()), std::streamsize(rgJpeg.size()));
    }
    CTestAlgorithmWorker worker(/*nHelpers=*/2, m_pWindow);
    ASSERT_TRUE(worker.Started());

    CBatchDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    dlg.SetScheme(BlurScheme());
    for (const std::string& sz : rgSources)
        ASSERT_TRUE(dlg.AddEntry(S2W(sz.substr(sz.rfind('/') + 1)), S2W(sz), nullptr, false));
    auto fnShoot = [&](CPopupSprite& popup, const char* pszName) {
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        const uint64_t nPaints = m_pWindow->GetPaintCount();
        popup.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
        EXPECT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return m_pWindow->GetFrameCount() > nFrames + 1 && m_pWindow->GetPaintCount() > nPaints; }));
        EXPECT_FALSE(m_pWindow->WriteScreen(pszName).empty());
    };
    m_pWindow->ExpectModal([&](CPopupSprite& popup) {
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return popup.m_nAlpha >= CDialogSprite::SMALL_DIALOG_ALPHA; }));
        dlg.PostMessage(MSG_MENU_COMMAND, CBatchDlg::CMD_PNG, 0, &dlg.GetMenu());
        fnShoot(popup, "batch-dialog-before");
        // Every button shows its whole label in the real font; the affix place with either of its two texts.
        for (const _CTRL_INFO_& info : dlg.GetControls())
            if (const auto* pButton = dynamic_cast<const CSButton*>(info.pCtrl))
                EXPECT_TRUE(ButtonLabelFit::LabelFits(*pButton));
        auto* pAffixPlace = dynamic_cast<CSButton*>(dlg.GetDlgItem(CBatchDlg::IDC_AFFIX_POS));
        ASSERT_TRUE(pAffixPlace);
        for (const char* pszKey : {"AsPrefix", "AsSubfix"})
        {
            pAffixPlace->SetText(Str(pszKey));
            EXPECT_TRUE(ButtonLabelFit::LabelFits(*pAffixPlace));
        }
        dlg.PostMessage(MSG_BUTTON_CLICKED, CDialogSprite::ID_OK, 0, nullptr);
        // Mid-run: the first photo done, its thumbnail in the strip.
        EXPECT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return dlg.GetRunner().GetFile(0).nStatus == BATCH_STATUS_DONE || dlg.IsNeedClose(); }));
        if (!dlg.IsNeedClose())
            fnShoot(popup, "batch-dialog-running");
    });
    EXPECT_EQ(int(CDialogSprite::ID_OK), dlg.DoModal());
    // The dialog closed by itself after the last photo; its fade ends before the window is shot.
    CTestRenderWindow::PumpUntil([] { return false; }, FADE_MS);
    EXPECT_FALSE(m_pWindow->WriteScreen("batch-dialog-after").empty());

    for (int i = 0; i < PHOTOS; ++i)
    {
        SCOPED_TRACE(i);
        // The scheme alone on the loaded photo, made 8-bit as the batch saves it.
        COVDoc doc;
        ASSERT_NE(FLAT_LOAD_FAILED, LoadFromFlatFile(&doc, S2W(rgSources[size_t(i)]).c_str()));
        CHalvicImage16 alone;
        std::shared_ptr<CAutoSchemeSteps> pSteps = BlurScheme();
        CAutomationScheme scheme;
        scheme.m_nBlendPercent = 100;
        scheme.m_pSrcImage = &doc.GetLayer(0)->m_Bmp;
        scheme.m_pDstImage = &alone;
        scheme.m_pParam = pSteps.get();
        ASSERT_TRUE(scheme.DoAlgorithm());
        CHalvicImage8 expected, written;
        ASSERT_TRUE(alone.To8BitWithDither(&expected, COLOR_SPACE_SRGB));
        const std::string szOut = m_dir.File("shot" + std::to_string(i) + ".png");
        ASSERT_TRUE(written.LoadFile(S2W(szOut).c_str()));
        ASSERT_EQ(expected.m_nWidth, written.m_nWidth);
        ASSERT_EQ(expected.m_nHeight, written.m_nHeight);
        EXPECT_EQ(0, std::memcmp(expected.m_pBits, written.m_pBits, expected.m_nbyteSize));
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(S2W(szOut).c_str()));
        EXPECT_DOUBLE_EQ((20 + i) / 10.0, meta.m_Info.m_FNumber.GetDouble()) << "the photo's own EXIF";
    }
}
