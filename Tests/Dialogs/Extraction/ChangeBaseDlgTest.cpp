// The change-background dialog on the shipped layout, headless, with the file chooser answered through its seam:
// the cover size and the prepared photo of each canvas mode (a copy, or the cubic resize with B 0.8 and C 0.3), the
// new base under the other layers after OK, the preview fitted into the 4:3 area for a wide, a tall and a square
// photo and left alone by a mode change, no photo at the start ending DoModal with 0, later files that do not load
// (missing, damaged, a PNG declaring a side over the reader's limit) keeping the photo, and a failed resize or base
// change ending with Cancel and the document untouched.
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
// The document: a 40 x 30 ramp as the background and a 20 x 10 object layer over it (centred at (10, 10)).
constexpr int CANVAS_W = 40;
constexpr int CANVAS_H = 30;
// The shipped layout's preview area: 480 x 360 at (10, 8), 30 pixels down in the dialog.
const wxRect PREVIEW_AREA(10, 38, 480, 360);

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

using TestImages::SameImages;

// A dialog whose resize or base change fails on request.
class CFailingChangeBaseDlg : public CChangeBaseDlg
{
public:
    bool StartPrepare() override { return !m_bFailResize && CChangeBaseDlg::StartPrepare(); }
    bool ChangeBaseLayer(const CHalvicImage16* pImage) override
    {
        return !m_bFailBase && CChangeBaseDlg::ChangeBaseLayer(pImage);
    }
    bool m_bFailResize = false;
    bool m_bFailBase = false;
};

class ChangeBaseDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fnOldChooser = SetDialogFileChooser([this](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
            m_rgRequests.push_back(request);
            if (m_lstPaths.empty())
                return false;
            szPath = m_lstPaths.front();
            m_lstPaths.pop_front();
            return true;
        });
        auto pBack = TestImages::Ramp16(CANVAS_W, CANVAS_H);
        ASSERT_EQ(1, m_doc.AddImageLayer(pBack.get(), L"bg", -1));
        auto pObject = TestImages::Flat16(20, 10, CPixel16(0x8000, 0x4000, 0x2000, 0xFFFF));
        ASSERT_EQ(2, m_doc.AddImageLayer(pObject.get(), L"object", 0));
        ASSERT_EQ(CPointI(10, 10), m_doc.GetLayer(1)->m_ptOffset);
    }
    void TearDown() override { SetDialogFileChooser(m_fnOldChooser); }

    // A photo file of w x h (seeded noise, opaque) in the temp folder; its path.
    std::wstring Photo(const std::string& szName, uint32_t w, uint32_t h, uint32_t nSeed = 1)
    {
        auto pImage = TestImages::Noise8(w, h, nSeed);
        const std::wstring szPath = Wide(m_env.m_dir.File(szName));
        EXPECT_TRUE(pImage->SaveToFile(szPath.c_str(), false));
        return szPath;
    }
    // A file of the given bytes; its path.
    std::wstring File(const std::string& szName, const std::vector<uint8_t>& rgBytes)
    {
        const std::string szPath = m_env.m_dir.File(szName);
        FILE* pFile = std::fopen(szPath.c_str(), "wb");
        EXPECT_TRUE(pFile);
        if (pFile)
        {
            std::fwrite(rgBytes.data(), 1, rgBytes.size(), pFile);
            std::fclose(pFile);
        }
        return Wide(szPath);
    }
    // A well-formed PNG whose header declares nWidth pixels a row (its CRC mended), over the data of a 2 x 2 one.
    std::wstring PngDeclaring(const std::string& szName, uint32_t nWidth)
    {
        const std::wstring szSmall = Photo("small-" + szName, 2, 2);
        FILE* pFile = std::fopen(std::string(szSmall.begin(), szSmall.end()).c_str(), "rb");
        std::vector<uint8_t> rgBytes(4096);
        rgBytes.resize(pFile ? std::fread(rgBytes.data(), 1, rgBytes.size(), pFile) : 0);
        if (pFile)
            std::fclose(pFile);
        // Signature (8), IHDR length (4), "IHDR" (4), width at 16, ..., CRC over type and data at 29.
        EXPECT_GT(rgBytes.size(), 33u);
        for (int i = 0; i < 4; i++)
            rgBytes[16 + i] = static_cast<uint8_t>(nWidth >> (24 - 8 * i));
        const uLong crc = crc32(0, rgBytes.data() + 12, 17);
        for (int i = 0; i < 4; i++)
            rgBytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        return File(szName, rgBytes);
    }

    // Runs the dialog over the document with the chooser's answers queued; the end code.
    int Run(CChangeBaseDlg& dlg, CModalScript script)
    {
        dlg.SetDoc(&m_doc);
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_CHANGEBASE", wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    // OK, and the end of the resize it started on the worker (delivered before the step ends, so the loop sees it).
    void OKAndItsEnd(CModalScript& script, CChangeBaseDlg& dlg)
    {
        script.Do("OK and the resize's end", [this, &dlg](CSpriteHarness& h, CPopupSprite&) {
            h.Click(*dlg.GetDlgItem(CDialogSprite::ID_OK));
            h.Pump();
            m_worker.Worker().WaitWhileBusy();
            h.Pump();
        });
    }
    // Lets an open or closing menu's fade end.
    static void SettleMenu(CSpriteHarness& h, CSMenu& menu)
    {
        for (int i = 0; i < 30 && menu.GetAnimationState() != CSMenu::ANIM_NONE; i++)
            h.m_driver.Step();
        h.m_driver.Step();
        h.Pump();
    }
    // Opens the canvas menu and clicks the entry of mode nMode.
    static void ChooseMode(CSpriteHarness& h, CChangeBaseDlg& dlg, int nMode)
    {
        h.Click(*dlg.GetDlgItem(CChangeBaseDlg::IDC_CANVAS));
        h.Pump();
        CSMenu& menu = dlg.GetCanvasMenu();
        SettleMenu(h, menu);
        ASSERT_EQ(3u, menu.GetItemCount());
        const int i = menu.FindItem(nullptr, static_cast<uint32_t>(nMode + 1));
        ASSERT_GE(i, 0);
        const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
        EXPECT_STREQ(Str(nMode == 0 ? "cssmart" : nMode == 1 ? "csasoriginal" : "csasnew"), item.szLabel.c_str());
        h.Click(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
        SettleMenu(h, menu);
        ASSERT_EQ(nMode, dlg.GetCanvasType());
    }

    CDialogTestEnv m_env;
    // The resize runs on a worker that posts to the window, as the program's does.
    CTestAlgorithmWorker m_worker{/*nHelpers=*/2, &m_env.m_h};
    COVDoc m_doc;
    std::deque<std::wstring> m_lstPaths; // what the chooser gives, in turn; none left: cancelled
    std::vector<FILE_CHOOSER_REQUEST> m_rgRequests;
    DialogFileChooserFn m_fnOldChooser;
};
} // namespace

// ==================================================================== preparing the photo

TEST(ChangeBaseDlgCover, OneSideEqualsTheCanvasAndTheOtherCoversIt)
{
    const struct
    {
        int w, h, W, H;
        wxSize cover;
    } rgCases[] = {
        {40, 30, 40, 30, {40, 30}},   // the canvas's size
        {20, 60, 40, 30, {40, 120}},  // narrower and taller: the width meets the canvas
        {80, 20, 40, 30, {120, 30}},  // wider and lower: the height meets the canvas
        {10, 10, 40, 30, {40, 40}},   // smaller and square
        {33, 7, 40, 30, {141, 30}},   // 30 * 33 / 7 = 141.4, truncated
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const wxSize s = CChangeBaseDlg::CoverSize(c.w, c.h, c.W, c.H);
        EXPECT_EQ(c.cover, s);
        EXPECT_TRUE((s.x == c.W && s.y >= c.H) || (s.y == c.H && s.x >= c.W));
    }
    // Products of large sides are taken in 64 bits: 65535 * 65535 overflows 32.
    EXPECT_EQ(wxSize(65535, 65535), CChangeBaseDlg::CoverSize(65535, 65535, 65535, 65535));
    EXPECT_EQ(wxSize(30000, 60000), CChangeBaseDlg::CoverSize(20000, 40000, 30000, 40000));
}

struct PREPARE_CASE
{
    const char* pszName;
    int nMode;
    uint32_t w, h;         // the photo
    bool bCopy;            // the photo unchanged, else the cover resize
    wxSize canvas;         // the canvas after OK
    CPointI ptObject;      // the object layer's place after OK
};

class ChangeBaseDlgPrepare : public ChangeBaseDlgTest, public ::testing::WithParamInterface<PREPARE_CASE>
{
};

TEST_P(ChangeBaseDlgPrepare, ThePhotoIsPreparedForTheModeAndBecomesTheBaseUnderTheObject)
{
    const PREPARE_CASE& c = GetParam();
    m_lstPaths.push_back(Photo("photo.png", c.w, c.h));
    CChangeBaseDlg dlg;
    CHalvicImage16 prepared;
    CModalScript script;
    script.Do("prepare", [&](CSpriteHarness& h, CPopupSprite&) {
        if (c.nMode != CChangeBaseDlg::CANVAS_SMART)
            ChooseMode(h, dlg, c.nMode);
        const CHalvicImage16& photo = dlg.GetPhoto();
        wxSize cover;
        ASSERT_EQ(!c.bCopy, dlg.NeedsResize(cover));
        if (c.bCopy)
        {
            ASSERT_TRUE(prepared.DuplicateFrom(&photo)) << "used without resampling";
            return;
        }
        EXPECT_EQ(CChangeBaseDlg::CoverSize(int(c.w), int(c.h), CANVAS_W, CANVAS_H), cover);
        CImageSize resize;
        ASSERT_TRUE(resize.BicubicResize(&photo, &prepared, cover.x, cover.y, 0.8f, 0.3f));
    });
    OKAndItsEnd(script, dlg);
    ASSERT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    EXPECT_TRUE(SameImages(prepared, dlg.GetPrepared())) << "the photo, or its cubic resize with B 0.8 and C 0.3";
    EXPECT_EQ(CSizeI(c.canvas.x, c.canvas.y), m_doc.m_sizeCavas);
    ASSERT_EQ(2, m_doc.GetLayerCount());
    EXPECT_TRUE(SameImages(prepared, m_doc.GetLayer(0)->m_Bmp)) << "the prepared photo is the base";
    EXPECT_EQ(CPointI(0, 0), m_doc.GetLayer(0)->m_ptOffset);
    EXPECT_EQ(c.ptObject, m_doc.GetLayer(1)->m_ptOffset);
    EXPECT_STREQ(L"object", m_doc.GetLayer(1)->m_szName);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChangeBaseDlgPrepare,
    ::testing::Values(
        // The canvas's size: smart and new use it as it is, original resamples it to the same size.
        PREPARE_CASE{"SmartSameSize", 0, 40, 30, true, {40, 30}, {10, 10}},
        PREPARE_CASE{"NewSameSize", 2, 40, 30, true, {40, 30}, {10, 10}},
        PREPARE_CASE{"OriginalSameSize", 1, 40, 30, false, {40, 30}, {10, 10}},
        // Larger in smart mode: kept; the canvas grows to it and the object stays centred.
        PREPARE_CASE{"SmartLarger", 0, 60, 50, true, {60, 50}, {20, 20}},
        // Narrower but taller in smart mode: scaled to cover, the width equal, the height larger.
        PREPARE_CASE{"SmartNarrowTall", 0, 20, 60, false, {40, 120}, {10, 55}},
        // Smaller in new mode: the canvas shrinks, layers move by negative halves (-10, -7).
        PREPARE_CASE{"NewSmaller", 2, 20, 16, true, {20, 16}, {0, 3}},
        PREPARE_CASE{"OriginalLarger", 1, 80, 90, false, {40, 45}, {10, 17}}),
    [](const ::testing::TestParamInfo<PREPARE_CASE>& info) { return std::string(info.param.pszName); });

// ==================================================================== the preview

TEST_F(ChangeBaseDlgTest, ThePreviewFitsThePhotoIntoTheAreaAndAModeChangesOnlyTheLabel)
{
    const struct
    {
        const char* pszWhat;
        uint32_t w, h;
        wxRect rc; // worked out: the spare room a = area - fitted side, a / 2 off both sides
    } rgCases[] = {
        {"wide", 80, 20, wxRect(10, 38 + 120, 480, 120)},  // a = 360 - 480 * 20 / 80 = 240
        {"tall", 20, 80, wxRect(10 + 195, 38, 90, 360)},   // a = 480 - 360 * 20 / 80 = 390
        {"square", 30, 30, wxRect(10 + 60, 38, 360, 360)}, // a = 480 - 360 = 120
        {"odd spare", 7, 5, wxRect(10, 38 + 9, 480, 342)}, // a = 360 - 480 * 5 / 7 = 360 - 342 = 18
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(c.rc, CChangeBaseDlg::FitPreview(PREVIEW_AREA, int(c.w), int(c.h)));
        m_lstPaths.push_back(Photo(std::string(c.pszWhat) + ".png", c.w, c.h));
        CChangeBaseDlg dlg;
        CModalScript script;
        script.Do("look, change the mode, look again", [&](CSpriteHarness& h, CPopupSprite&) {
            auto pBefore = CSpriteHarness::RenderNow(dlg);
            ASSERT_TRUE(pBefore);
            EXPECT_EQ(c.rc, dlg.GetPreviewRect());
            // Black bands in the area outside the photo, the photo's pixels inside.
            const CPixel8 black(0, 0, 0, 255);
            const wxRect& a = PREVIEW_AREA;
            if (c.rc.y > a.y)
                EXPECT_EQ(black, pBefore->GetPixel(a.x + a.width / 2, a.y + 2));
            if (c.rc.x > a.x)
                EXPECT_EQ(black, pBefore->GetPixel(a.x + 2, a.y + a.height / 2));
            CSButton* pButton = dynamic_cast<CSButton*>(dlg.GetDlgItem(CChangeBaseDlg::IDC_CANVAS));
            ASSERT_TRUE(pButton);
            EXPECT_STREQ(Str("cssmart"), pButton->GetText());

            ChooseMode(h, dlg, CChangeBaseDlg::CANVAS_NEW);
            EXPECT_STREQ(Str("csasnew"), pButton->GetText());
            auto pAfter = CSpriteHarness::RenderNow(dlg);
            ASSERT_TRUE(pAfter);
            EXPECT_EQ(c.rc, dlg.GetPreviewRect());
            for (int y = a.y; y < a.y + a.height; y++)
                for (int x = a.x; x < a.x + a.width; x++)
                    ASSERT_EQ(pBefore->GetPixel(x, y), pAfter->GetPixel(x, y)) << x << "," << y;
        });
        script.Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    }
    // The chooser opens existing files of the supported kinds.
    ASSERT_FALSE(m_rgRequests.empty());
    EXPECT_FALSE(m_rgRequests[0].bSave);
    EXPECT_EQ(std::wstring(Str("AllSupportFile")), m_rgRequests[0].szWildcard);
}

TEST_F(ChangeBaseDlgTest, ThePreviewShowsThePhotoShrunkByTwoByTwoMeans)
{
    // A flat photo shows flat: its 8-bit sRGB colour fills the fitted rectangle.
    auto pFlat = TestImages::Flat8(64, 48, CPixel8(40, 120, 200, 255));
    const std::wstring szPath = Wide(m_env.m_dir.File("flat.png"));
    ASSERT_TRUE(pFlat->SaveToFile(szPath.c_str(), false));
    m_lstPaths.push_back(szPath);
    CChangeBaseDlg dlg;
    CModalScript script;
    script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        auto pShown = CSpriteHarness::RenderNow(dlg);
        ASSERT_TRUE(pShown);
        const wxRect rc = dlg.GetPreviewRect();
        EXPECT_EQ(PREVIEW_AREA, rc) << "64 x 48 is 4:3 like the area";
        for (int y = rc.y; y < rc.y + rc.height; y += 37)
            for (int x = rc.x; x < rc.x + rc.width; x += 41)
                ASSERT_EQ(dlg.GetPreviewSource().GetPixel(0, 0), pShown->GetPixel(x, y)) << x << "," << y;
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

TEST_F(ChangeBaseDlgTest, TheCoverResizeRunsOnTheWorkerWithProgressAndItsResultLooksAsThePreview)
{
    // A smooth photo (red across, green down) larger than the canvas; "as original" resizes it to cover: 40 x 120.
    CHalvicImage8 photo;
    ASSERT_TRUE(photo.Create(300, 900));
    for (int y = 0; y < 900; y++)
        for (int x = 0; x < 300; x++)
            *photo.GetBuffer(x, y) = CPixel8(uint8_t(x * 255 / 299), uint8_t(y * 255 / 899), 128, 255);
    const std::wstring szPath = Wide(m_env.m_dir.File("ramp.png"));
    ASSERT_TRUE(photo.SaveToFile(szPath.c_str(), false));
    m_lstPaths.push_back(szPath);
    // A worker the test steps, so what the dialog left to it is seen.
    CSteppedWorker stepped(&m_env.m_h);
    CWorkerInstall install(&stepped);
    CChangeBaseDlg dlg;
    std::unique_ptr<CHalvicImage8> pShown;
    wxRect rcShown;
    CModalScript script;
    script.Do("the preview", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseMode(h, dlg, CChangeBaseDlg::CANVAS_ORIGINAL);
        pShown = CSpriteHarness::RenderNow(dlg);
        rcShown = dlg.GetPreviewRect();
    });
    script.Click(CDialogSprite::ID_OK);
    script.Do("the resize on the worker", [&](CSpriteHarness& h, CPopupSprite&) {
        ASSERT_EQ(1u, stepped.Jobs().size());
        EXPECT_EQ(CChangeBaseDlg::STEP_PREPARE, stepped.Jobs()[0].nStepID);
        EXPECT_NE(nullptr, dynamic_cast<CImageSize*>(stepped.Jobs()[0].pAlgorithm));
        EXPECT_EQ(nullptr, dlg.GetPrepared().m_pBits) << "nothing resized on the main thread";
        EXPECT_EQ(CSizeI(CANVAS_W, CANVAS_H), m_doc.m_sizeCavas) << "the document waits for the resize";
        stepped.PostProgress(40);
        h.Pump();
        EXPECT_EQ(40, dlg.GetProgress());
        ASSERT_TRUE(stepped.RunToEnd());
    });
    ASSERT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    const CHalvicImage16& base = m_doc.GetLayer(0)->m_Bmp;
    ASSERT_EQ(40u, base.m_nWidth);
    ASSERT_EQ(120u, base.m_nHeight);
    // The base, shown at the preview's size by the same two-by-two means, is the preview within a few levels: the
    // preview samples the photo, the base its 40 x 120 resize (measured at most 5 on this ramp, where the edges' repeat
    // differs by a pixel of the smaller picture).
    ASSERT_TRUE(pShown);
    ASSERT_EQ(wxSize(120, 360), rcShown.GetSize());
    CHalvicImage8 shownBase;
    ASSERT_TRUE(FastSubSampleResize16(&base, &shownBase, rcShown.width, rcShown.height, 2, CRectI(), 1));
    constexpr int LEVEL = 6;
    int nWorst = 0;
    for (int y = 0; y < rcShown.height; y++)
        for (int x = 0; x < rcShown.width; x++)
        {
            const CPixel8 a = shownBase.GetPixel(x, y), b = pShown->GetPixel(rcShown.x + x, rcShown.y + y);
            nWorst = std::max({nWorst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(nWorst, LEVEL);
}

// ==================================================================== files that do not load

TEST_F(ChangeBaseDlgTest, NoPhotoAtTheStartMeansNoDialog)
{
    const struct
    {
        const char* pszWhat;
        std::vector<std::wstring> rgPaths;
    } rgCases[] = {
        {"cancelled", {}},
        {"missing file", {Wide(m_env.m_dir.File("none.png"))}},
        {"damaged file", {File("damaged.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1})}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_lstPaths.assign(c.rgPaths.begin(), c.rgPaths.end());
        const DOC_SNAPSHOT before(m_doc);
        CChangeBaseDlg dlg;
        EXPECT_EQ(0, Run(dlg, CModalScript()));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(m_doc), before));
    }
}

TEST_F(ChangeBaseDlgTest, ALaterFileThatDoesNotLoadKeepsThePhoto)
{
    m_lstPaths.push_back(Photo("first.png", 24, 18, /*nSeed=*/5));
    const std::vector<std::pair<const char*, std::wstring>> rgLater = {
        {"missing", Wide(m_env.m_dir.File("gone.jpg"))},
        {"damaged", File("damaged.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'})},
        {"garbage", File("garbage.jpg", std::vector<uint8_t>(300, 0xA5))},
        {"30000 pixels wide", PngDeclaring("wide.png", 30000)},
    };
    CChangeBaseDlg dlg;
    CModalScript script;
    script.Do("browse each", [&](CSpriteHarness& h, CPopupSprite&) {
        CHalvicImage16 first;
        ASSERT_TRUE(first.DuplicateFrom(&dlg.GetPhoto()));
        ASSERT_EQ(24u, first.m_nWidth);
        for (const auto& [pszWhat, szPath] : rgLater)
        {
            SCOPED_TRACE(pszWhat);
            m_lstPaths.push_back(szPath);
            h.Click(*dlg.GetDlgItem(CChangeBaseDlg::IDC_BROWSE));
            h.Pump();
            EXPECT_TRUE(m_lstPaths.empty()) << "the chooser was asked";
            EXPECT_TRUE(SameImages(first, dlg.GetPhoto()));
            EXPECT_EQ(24u, dlg.GetPreviewSource().m_nWidth);
            EXPECT_FALSE(dlg.IsNeedClose());
        }
        // A good file replaces the photo.
        m_lstPaths.push_back(Photo("second.png", 12, 30));
        h.Click(*dlg.GetDlgItem(CChangeBaseDlg::IDC_BROWSE));
        h.Pump();
        EXPECT_EQ(12u, dlg.GetPhoto().m_nWidth);
        EXPECT_EQ(30u, dlg.GetPreviewSource().m_nHeight);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    const DOC_SNAPSHOT before(m_doc);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(m_doc), before)) << "Cancel changes nothing";
}

// ==================================================================== failures on OK

TEST_F(ChangeBaseDlgTest, AFailedResizeOrBaseChangeEndsAsCancelledWithTheDocumentUnchanged)
{
    for (bool bResize : {true, false})
    {
        SCOPED_TRACE(bResize ? "resize" : "base change");
        m_lstPaths.push_back(Photo("photo.png", 20, 60)); // smart mode resizes this one
        CFailingChangeBaseDlg dlg;
        dlg.m_bFailResize = bResize;
        dlg.m_bFailBase = !bResize;
        const DOC_SNAPSHOT before(m_doc);
        CModalScript script;
        OKAndItsEnd(script, dlg);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(m_doc), before));
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "no message";
    }
}
