// The batch colour-key dialog on the shipped layout: PNG shown and its button disabled, no scheme to choose or clear,
// no writing over the sources, whether idle or busy; with its defaults each photo becomes photo.mat.png beside its
// source, the current photo from the page's keyed image (not keyed again), an added photo keyed by the scheme, and
// the sources untouched.
#include "Src/Mask/Pages/BatchChromakeyDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/BatchChromakey.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Dialogs/Batch/BatchDlgTestKit.h"

namespace
{
using namespace BatchDlgTestKit;
namespace fs = std::filesystem;

constexpr uint32_t W = 160;
constexpr uint32_t H = 120;

std::vector<char> FileBytes(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsEnabled(const CBatchDlg& dlg, unsigned int nID)
{
    const CDialogControl* p = dlg.GetDlgItem(nID);
    return p && p->IsEnable();
}

std::wstring ControlText(const CBatchDlg& dlg, unsigned int nID)
{
    wchar_t sz[64] = {};
    if (CDialogControl* p = dlg.GetDlgItem(nID))
        p->GetValueString(sz, 64, 0);
    return sz;
}

// The identity level curve of a fresh page.
std::vector<uint16_t> IdentityCurve()
{
    std::vector<uint16_t> rg(BATCH_CHROMAKEY_CURVE_LUT_SIZE);
    for (int i = 0; i < BATCH_CHROMAKEY_CURVE_LUT_SIZE; ++i)
        rg[size_t(i)] = uint16_t(i);
    return rg;
}

// A green-screen key record: key colours sampled from the composite's backdrop, as the page's picks give them.
CHROMAKEY_PARAM GreenKey(const SyntheticComposite::COMPOSITE& comp)
{
    CHROMAKEY_PARAM param;
    param.nKeyColors = static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, param.rgKeyColors, 4));
    return param;
}

// Mean difference of an 8-bit alpha from the true alpha, in levels of 255.
double MeanAlphaError(const CChannel16& truth, const CHalvicImage8& image)
{
    double dSum = 0;
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
        dSum += std::abs(truth.m_pBits[i] / 257.0 - image.m_pBits[i].a);
    return dSum / image.m_nTotalPixel;
}

class ChromakeyBatchDlgTest : public ::testing::Test
{
protected:
    CBatchDlgStage m_stage;
    CTempDir m_dir;
};
} // namespace

TEST_F(ChromakeyBatchDlgTest, FormatSchemeAndOverwriteAreFixedIdleOrBusy)
{
    SyntheticComposite::COMPOSITE comp = ScreenComposite::Make(W, H, /*nSeed=*/3, ScreenComposite::SCREEN::GREEN);
    ASSERT_TRUE(comp.pImage);
    WritePhoto(m_dir.File("photo.jpg"), W, H, 5);
    WritePhoto(m_dir.File("other.jpg"), W, H, 6);
    const std::vector<uint16_t> rgCurve = IdentityCurve();
    CBatchChromakeyDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    ASSERT_TRUE(PrepareBatchChromakey(dlg.GetRunner(), GreenKey(comp), rgCurve.data(), S2W(m_dir.File("photo.jpg")),
                                      comp.pImage.get()));
    ASSERT_TRUE(dlg.AddEntry(L"other.jpg", S2W(m_dir.File("other.jpg")), nullptr, false));
    auto fnFixed = [&](const char* pszWhen) {
        SCOPED_TRACE(pszWhen);
        const auto* pFormat = dynamic_cast<const CSButton*>(dlg.GetDlgItem(CBatchDlg::IDC_FORMAT));
        ASSERT_TRUE(pFormat);
        EXPECT_EQ(std::wstring(Str("fmtPng")), pFormat->GetText());
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_FORMAT));
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_SCHEME));
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_CLEAR_SCHEME));
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_OVERWRITE));
        EXPECT_EQ(std::wstring(L"0"), ControlText(dlg, CBatchDlg::IDC_OVERWRITE));
    };
    CModalScript script;
    script.Do("idle", [&](CSpriteHarness& h, CPopupSprite&) {
        fnFixed("idle");
        EXPECT_EQ(std::wstring(L"mat"), ControlText(dlg, CBatchDlg::IDC_AFFIX));
        EXPECT_EQ(std::wstring(L"1"), ControlText(dlg, CBatchDlg::IDC_SAME_FOLDER));
        EXPECT_TRUE(IsEnabled(dlg, CBatchDlg::IDC_AFFIX)) << "the user may still edit the affix";
        EXPECT_TRUE(IsEnabled(dlg, CBatchDlg::IDC_KEEP_NAME));
        // A click on the disabled format button opens no menu.
        h.Click(*dlg.GetDlgItem(CBatchDlg::IDC_FORMAT));
        h.Pump();
        EXPECT_EQ(0u, dlg.GetMenu().GetItemCount());
    });
    script.Click(CDialogSprite::ID_OK);
    script.Do("busy", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Pump();
        ASSERT_TRUE(dlg.GetRunner().IsBusy());
        fnFixed("busy");
    });
    m_stage.RunBatch(script, dlg);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));
}

// With the defaults: photo.jpg gives photo.mat.png beside it. The current photo is saved from the page's keyed image
// (its alpha kept to the bit, no job for it); an added photo is loaded and keyed as step 1001; no source changes.
TEST_F(ChromakeyBatchDlgTest, EachPhotoBecomesPhotoMatPngBesideItsSource)
{
    SyntheticComposite::COMPOSITE current = ScreenComposite::Make(W, H, /*nSeed=*/7, ScreenComposite::SCREEN::GREEN);
    SyntheticComposite::COMPOSITE added = ScreenComposite::Make(W, H, /*nSeed=*/8, ScreenComposite::SCREEN::GREEN);
    ASSERT_TRUE(current.pImage && added.pImage);
    // The page's keyed image: the composite with the true alpha in its alpha.
    CHalvicImage16 keyed;
    ASSERT_TRUE(keyed.Create(W, H));
    for (uint32_t i = 0; i < keyed.m_nTotalPixel; ++i)
    {
        keyed.m_pBits[i] = current.pImage->m_pBits[i];
        keyed.m_pBits[i].a = current.pAlpha->m_pBits[i];
    }
    CHalvicImage8 current8, added8;
    ASSERT_TRUE(current.pImage->To8BitWithDither(&current8, COLOR_SPACE_SRGB));
    ASSERT_TRUE(added.pImage->To8BitWithDither(&added8, COLOR_SPACE_SRGB));
    ASSERT_TRUE(current8.SaveToFile(S2W(m_dir.File("photo.png")).c_str(), false));
    ASSERT_TRUE(added8.SaveToFile(S2W(m_dir.File("other.png")).c_str(), false));
    const std::vector<char> rgPhoto = FileBytes(m_dir.File("photo.png"));
    const std::vector<char> rgOther = FileBytes(m_dir.File("other.png"));
    const std::vector<uint16_t> rgCurve = IdentityCurve();

    CBatchChromakeyDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    ASSERT_TRUE(PrepareBatchChromakey(dlg.GetRunner(), GreenKey(current), rgCurve.data(),
                                      S2W(m_dir.File("photo.png")), &keyed));
    m_stage.m_rgChosen.push_back({S2W(m_dir.File("other.png"))});
    CModalScript script;
    script.Do("add the other photo", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Click(dlg.GetFilePanel(), wxPoint(15, 15));
        h.Pump();
        ASSERT_EQ(2u, dlg.GetRunner().GetFileCount());
    });
    script.Click(CDialogSprite::ID_OK);
    m_stage.RunBatch(script, dlg);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));

    EXPECT_EQ(std::vector<int>{1001}, m_stage.JobIds()) << "the current photo is not keyed again";
    EXPECT_EQ(rgPhoto, FileBytes(m_dir.File("photo.png")));
    EXPECT_EQ(rgOther, FileBytes(m_dir.File("other.png")));
    CHalvicImage8 photoMat, otherMat, keyed8;
    ASSERT_TRUE(photoMat.LoadFile(S2W(m_dir.File("photo.mat.png")).c_str()));
    ASSERT_TRUE(otherMat.LoadFile(S2W(m_dir.File("other.mat.png")).c_str()));
    ASSERT_TRUE(keyed.To8BitWithDither(&keyed8, COLOR_SPACE_SRGB));
    ASSERT_EQ(keyed8.m_nTotalPixel, photoMat.m_nTotalPixel);
    int nAlphaDiffer = 0;
    for (uint32_t i = 0; i < keyed8.m_nTotalPixel; ++i)
        nAlphaDiffer += keyed8.m_pBits[i].a != photoMat.m_pBits[i].a;
    EXPECT_EQ(0, nAlphaDiffer) << "the page's alpha, to the bit";
    // The added photo was keyed for real: close to its true alpha (measured 4.2 levels of 255, the soft strands; an
    // unkeyed opaque picture is off by over 100).
    EXPECT_LT(MeanAlphaError(*added.pAlpha, otherMat), 8.0);
    EXPECT_EQ((std::vector<std::string>{"other.mat.png", "other.png", "photo.mat.png", "photo.png"}), [&] {
        std::vector<std::string> rg;
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            rg.push_back(entry.path().filename().string());
        std::sort(rg.begin(), rg.end());
        return rg;
    }());
}
