// The HDR merge dialog on the headless window with a hand-stepped worker and photos from a loader of its own: the
// linked shares (two and three photos, shares that all reach 0), the weights the record gets, the sort by grey
// (equal greys keep their order), the result document made from the dark or the middle photo, the sliders' starting
// values, the record's photos, guide and maps, a slider move while the merge runs (aborted and started again), OK
// letting the running merge end into the document, the photos dropped when the dialog closes, and slider moves
// aborting and restarting merges on the real worker thread (run under ThreadSanitizer too).
#include "Src/Dialogs/Album/HDRDialog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
// The sides differ, so the canvas size check at opening would also catch a swapped width and
// height. The scene for the OK test uses the same size.
constexpr int PHOTO_WIDTH = 48;
constexpr int PHOTO_HEIGHT = 32;

using SHARES = CHDRDialog::SHARES;

using TestImages::SameImages;

// A shift by whole pixels, as an alignment map.
SHAKE_MAP Shift(double dx, double dy)
{
    // Only c and f are set and the other members keep their defaults, so Shift(3, 0) gives c = 3
    // and f = 0. The tests read c back to see which photo a map belongs to.
    SHAKE_MAP map;
    map.c = dx;
    map.f = dy;
    return map;
}

// CHDRMerge run here with the record over the document photo (in sRGB, as the dialog makes its document) into *pOut.
bool RunMerge(CHDRMerge::_PARAM_ param, const CHalvicImage8& docPhoto, CHalvicImage16* pOut)
{
    // The input is a local 16-bit copy, so docPhoto stays unchanged even when the same picture is
    // also one of the record's photos. A failed conversion returns false before the merge is set
    // up.
    CHalvicImage16 input;
    if (!input.From8Bit(&docPhoto, 1))
        return false;
    CHDRMerge merge;
    merge.m_pSrcImage = &input;
    merge.m_pDstImage = pOut;
    // param was taken by value, so the merge works on this function's own copy of the record. The
    // picture pointers inside it are still the caller's and must stay valid until DoAlgorithm
    // returns.
    merge.m_pParam = &param;
    return merge.DoAlgorithm();
}

// The scene at nScale / 4 of its levels: one exposure of a bracket.
std::unique_ptr<CHalvicImage8> Exposure(const CHalvicImage8& scene, int nScale)
{
    auto pPhoto = std::make_unique<CHalvicImage8>();
    if (!pPhoto->DuplicateFrom(&scene))
        return nullptr;
    // Scale 4 leaves the picture as it is, 2 halves it, and 7 brightens it until the upper levels
    // clip. Pictures made from one scene therefore differ only in exposure, as the shots of a
    // bracket do.
    for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; i++)
    {
        CPixel8& p = pPhoto->m_pBits[i];
        // The product is computed as int, so it does not wrap at 8 bits. At nScale 7 a level of
        // 100 becomes 175, 146 becomes exactly 255, and 200 would give 350, which min holds at 255
        // before the cast.
        p.r = static_cast<uint8_t>(std::min(255, p.r * nScale / 4));
        p.g = static_cast<uint8_t>(std::min(255, p.g * nScale / 4));
        p.b = static_cast<uint8_t>(std::min(255, p.b * nScale / 4));
    }
    return pPhoto;
}

class HDRDialogTest : public ::testing::Test
{
protected:
    // The worker takes the harness inside m_env and the install takes the worker, so m_env,
    // m_worker and m_install must stay declared in that order. They are destroyed in reverse, the
    // install first and the environment last.
    HDRDialogTest() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // A photo of its own noise, brightened by nLevel, under the path "/shots/<name>.jpg".
    void Photo(const std::wstring& szName, uint32_t nSeed)
    {
        // Size and noise source are the same for each photo, so the seed alone tells two of them
        // apart. Tests that check which photo became the document need different seeds.
        m_photos[L"/shots/" + szName + L".jpg"] = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, nSeed);
    }

    void Loader(CHDRDialog& dlg)
    {
        // The loader hands out a copy, so the pictures in m_photos survive when the dialog drops
        // its own, and later checks can still compare against them. A path not in the map returns
        // false, which AddPhoto passes on as a refusal. It has to be set before the first Add.
        dlg.SetPreviewLoader([this](const std::wstring& szPath, CHalvicImage8* pImage) {
            ++m_nLoads;
            const auto it = m_photos.find(szPath);
            return it != m_photos.end() && pImage->DuplicateFrom(it->second.get());
        });
    }

    bool Add(CHDRDialog& dlg, const std::wstring& szName, uint8_t nGray, const SHAKE_MAP& map = SHAKE_MAP())
    {
        // The grey is whatever the test passes and is not measured from the noise, so a test can
        // put the photos in whichever order it needs. Path and name are built from the same szName
        // that Photo() used as its key.
        return dlg.AddPhoto(L"/shots/" + szName + L".jpg", szName, nGray, map);
    }

    int Raw(const CHDRDialog& dlg, unsigned int nID) { return dlg.GetSlider(nID)->GetRawValue(); }

    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    std::map<std::wstring, std::unique_ptr<CHalvicImage8>> m_photos;
    int m_nLoads = 0;
};
} // namespace

// ==================================================================== the shares and the weights

TEST(HDRDialogShares, TheOtherSharesFollowTheMovedOneByIntegerDivisions)
{
    const struct
    {
        unsigned int nSender;
        // The shares as the sliders read just after the move: the sender already has its new value
        // while the others still have their old ones, so the sum is usually not 100.
        SHARES read;
        bool bMid;
        SHARES expected;
    } rgCases[] = {
        // Two photos: the other share is the rest.
        {CHDRDialog::IDC_SHADOW, {45, 0, 70}, false, {45, 0, 55}},
        {CHDRDialog::IDC_HIGH, {30, 0, 12}, false, {88, 0, 12}},
        // Three photos: the two others share the rest in their proportion.
        {CHDRDialog::IDC_SHADOW, {60, 30, 50}, true, {60, 15, 25}},
        {CHDRDialog::IDC_HIGH, {20, 30, 10}, true, {36, 54, 10}},
        {CHDRDialog::IDC_MID, {20, 70, 50}, true, {8, 70, 21}},
        // Nothing to share the rest with: nothing moves.
        {CHDRDialog::IDC_SHADOW, {0, 0, 0}, true, {0, 0, 0}},
        {CHDRDialog::IDC_MID, {0, 40, 0}, true, {0, 40, 0}},
        // The shadows at 100 take everything.
        {CHDRDialog::IDC_SHADOW, {100, 30, 50}, true, {100, 0, 0}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "sender " << c.nSender << " read " << c.read.nShadow << "/"
                                        << c.read.nMid << "/" << c.read.nHigh);
        // With three photos the rest is multiplied by each other share and divided by the sum of
        // those two. For the middle at 70 with 20 and 50 left, the rest is 30: 30 * 20 / 70 = 8
        // and 30 * 50 / 70 = 21. Both divisions round down, so the three shares then add up to 99
        // and not 100.
        const SHARES s = CHDRDialog::LinkShares(c.nSender, c.read, c.bMid);
        EXPECT_EQ(c.expected.nShadow, s.nShadow);
        EXPECT_EQ(c.expected.nMid, s.nMid);
        EXPECT_EQ(c.expected.nHigh, s.nHigh);
    }
}

TEST(HDRDialogShares, TheWeightsAreTheSharesOf256AndSharesAllAtZeroCountAsEqual)
{
    const struct
    {
        SHARES shares;
        bool bThree;
        // These run from highlights to shadows, the reverse of SHARES, which starts with the
        // shadows. The row {20, 30, 50} therefore expects 128, 76, 51.
        int nHigh, nMid, nShadow;
    } rgCases[] = {
        {{30, 0, 70}, false, 179, 0, 76},
        {{20, 30, 50}, true, 128, 76, 51},
        {{60, 15, 25}, true, 64, 38, 153},   // sum 100
        {{60, 14, 25}, true, 64, 36, 155},   // sum 99: a little above the percent
        {{30, 40, 70}, false, 179, 0, 76},   // the middle share counts as 0 with two photos
        {{0, 0, 0}, true, 85, 85, 85},
        {{0, 0, 0}, false, 128, 0, 128},
        {{0, 40, 0}, false, 128, 0, 128},    // two photos, only the ignored middle share set
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.shares.nShadow << "/" << c.shares.nMid << "/" << c.shares.nHigh);
        CHDRMerge::_PARAM_ param;
        // Each weight is share * 256 / sum, rounded down, and the sum is the real one rather than
        // a fixed 100. With 60/14/25 the sum is 99, so the shadows get 60 * 256 / 99 = 155, where
        // 100 would give 153. If the counted shares are all 0 there is no sum to divide by, and
        // 256 is split evenly: 85 each for three, 128 for two.
        CHDRDialog::FillWeights(c.shares, c.bThree, param);
        EXPECT_EQ(c.nHigh, param.nHigh);
        EXPECT_EQ(c.nMid, param.nMid);
        EXPECT_EQ(c.nShadow, param.nShadow);
    }
}

TEST(HDRDialogShares, PhotosCompareByGrey)
{
    CHDRDialog::PHOTO_ITEM a, b;
    a.nGray = 80;
    b.nGray = 120;
    // A negative result puts the lower grey first, so the sorted list runs from dark to bright.
    // The 0 for equal greys leaves their order to the sort.
    EXPECT_EQ(-1, CHDRDialog::CompareItemByGray(a, b));
    EXPECT_EQ(1, CHDRDialog::CompareItemByGray(b, a));
    b.nGray = 80;
    EXPECT_EQ(0, CHDRDialog::CompareItemByGray(a, b));
}

// ==================================================================== adding photos

TEST_F(HDRDialogTest, AddPhotoLoadsThePictureAndRefusesAMissingOneOrAFourth)
{
    // All four pictures exist in the map, so the refusal of p3 further down can only come from the
    // limit of three and not from a failed load.
    for (int i = 0; i < 4; i++)
        Photo(L"p" + std::to_wstring(i), 10 + i);
    CHDRDialog dlg;
    Loader(dlg);
    EXPECT_FALSE(Add(dlg, L"missing", 10));
    // A photo whose picture fails to load must not leave an entry behind, or it would use up one
    // of the three places and reach the merge without a picture.
    EXPECT_TRUE(dlg.GetPhotos().empty());
    EXPECT_TRUE(Add(dlg, L"p0", 10, Shift(2, -1)));
    EXPECT_TRUE(Add(dlg, L"p1", 20));
    EXPECT_TRUE(Add(dlg, L"p2", 30));
    EXPECT_FALSE(Add(dlg, L"p3", 40)) << "three photos at most";
    ASSERT_EQ(3u, dlg.GetPhotos().size());
    const CHDRDialog::PHOTO_ITEM& first = dlg.GetPhotos()[0];
    EXPECT_EQ(L"/shots/p0.jpg", first.szPath);
    EXPECT_EQ(L"p0", first.szName);
    EXPECT_EQ(10, first.nGray);
    EXPECT_EQ(2.0, first.map.c);
    // This has to be an ASSERT, because the memcmp below reads through both pointers. Equal bytes
    // at a separate address show that the dialog holds its own copy of the picture.
    ASSERT_TRUE(first.pImage && first.pImage->m_pBits);
    EXPECT_EQ(0, std::memcmp(first.pImage->m_pBits, m_photos[L"/shots/p0.jpg"]->m_pBits,
                             first.pImage->m_nbyteSize));
}

TEST_F(HDRDialogTest, OneOrNoPhotoKeepsTheDialogShut)
{
    Photo(L"only", 3);
    CHDRDialog dlg;
    Loader(dlg);
    ASSERT_TRUE(Add(dlg, L"only", 90));
    // Create succeeds even with a single photo; the refusal only comes when the dialog is run.
    // That is why the script is empty: no step or click is needed to end it.
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    EXPECT_NE(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, CModalScript()));
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_EQ(0, dlg.GetResultDoc().GetLayerCount());
}

// ==================================================================== opening

TEST_F(HDRDialogTest, TwoPhotosTheDarkOneMakesTheDocumentAndTheMiddleShareIsOff)
{
    Photo(L"bright", 1);
    Photo(L"dark", 2);
    CHDRDialog dlg;
    Loader(dlg);
    // The brighter photo is added first and carries the only shifted map, so the sort has to swap
    // the two and take the map along. The map is then expected in slot 2.
    ASSERT_TRUE(Add(dlg, L"bright", 120, Shift(3, 0)));
    ASSERT_TRUE(Add(dlg, L"dark", 80));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    // The checks run inside the open dialog because the photo pictures are released when it
    // closes, and the pointer comparisons below need them alive.
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_TRUE(dlg.GetDark() && dlg.GetBright());
        EXPECT_EQ(L"dark", dlg.GetDark()->szName);
        EXPECT_EQ(L"bright", dlg.GetBright()->szName);
        EXPECT_EQ(nullptr, dlg.GetMiddle());
        COVDoc& doc = dlg.GetResultDoc();
        ASSERT_EQ(1, doc.GetLayerCount());
        EXPECT_STREQ(L"/shots/dark.jpg", doc.m_szPath);
        EXPECT_STREQ(L"dark", doc.GetLayer(0)->m_szName);
        EXPECT_EQ(0, doc.GetLayer(0)->m_bFloating);
        EXPECT_EQ(CSizeI(PHOTO_WIDTH, PHOTO_HEIGHT), doc.m_sizeCavas);
        CHalvicImage16 expected;
        ASSERT_TRUE(expected.From8Bit(m_photos[L"/shots/dark.jpg"].get(), 1));
        // The merge's input must equal the document photo after the same 8 to 16 bit conversion
        // that RunMerge uses. The worker is stepped by hand and no step has been taken yet, so
        // this is the input before any merging.
        EXPECT_TRUE(SameImages(expected, dlg.GetInputCopy())) << "the dark photo in sRGB is the merge's input";

        EXPECT_EQ(30, Raw(dlg, CHDRDialog::IDC_SHADOW));
        EXPECT_EQ(0, Raw(dlg, CHDRDialog::IDC_MID));
        EXPECT_FALSE(dlg.GetSlider(CHDRDialog::IDC_MID)->IsEnable());
        EXPECT_EQ(70, Raw(dlg, CHDRDialog::IDC_HIGH));
        EXPECT_EQ(25, Raw(dlg, CHDRDialog::IDC_ENHANCE));
        EXPECT_EQ(10, Raw(dlg, CHDRDialog::IDC_RADIUS));
        EXPECT_EQ(128, dlg.GetSlider(CHDRDialog::IDC_RADIUS)->GetMax());

        ASSERT_EQ(1u, m_worker.Jobs().size()) << "the first preview starts at once";
        const CHDRMerge::_PARAM_& param = dlg.GetParam();
        EXPECT_EQ(2, param.nPhotos);
        EXPECT_EQ(dlg.GetDark()->pImage.get(), param.pPhoto[0]);
        // The slots stand for roles and not for positions in the list: 0 is dark, 1 middle, 2
        // bright. With two photos slot 1 stays null and the bright one is still in slot 2, so code
        // that walks only the first nPhotos slots would miss it.
        EXPECT_EQ(nullptr, param.pPhoto[1]);
        EXPECT_EQ(dlg.GetBright()->pImage.get(), param.pPhoto[2]);
        EXPECT_EQ(param.pPhoto[2], param.pGrayPhoto) << "the guide is the second photo in grey order";
        EXPECT_EQ(25, param.nEnhance);
        // The starting shares add up to 100, so the plain percent formula holds here: 70 * 256 /
        // 100 = 179 and 30 * 256 / 100 = 76.
        EXPECT_EQ(70 * 256 / 100, param.nHigh);
        EXPECT_EQ(0, param.nMid);
        EXPECT_EQ(30 * 256 / 100, param.nShadow);
        EXPECT_EQ(10, param.nRadius);
        EXPECT_EQ(0.0, param.rgMaps[0].c);
        EXPECT_EQ(3.0, param.rgMaps[2].c) << "each photo keeps its own map after the sort";
        // The job gets the address of the dialog's own record, not a copy. Reading GetParam()
        // while a job is pending therefore shows the values that job works with, which the later
        // tests rely on.
        EXPECT_EQ(&dlg.GetParam(), m_worker.Jobs()[0].pParam);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(HDRDialogTest, ThreePhotosTheMiddleOneMakesTheDocumentAndGuidesTheMerge)
{
    Photo(L"g50", 1);
    Photo(L"g200", 2);
    Photo(L"g120", 3);
    CHDRDialog dlg;
    Loader(dlg);
    // The greys arrive as 50, 200, 120, so the last photo added has to move between the other two.
    // The middle photo then serves twice, as the source of the document and as the guide.
    ASSERT_TRUE(Add(dlg, L"g50", 50));
    ASSERT_TRUE(Add(dlg, L"g200", 200));
    ASSERT_TRUE(Add(dlg, L"g120", 120));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_TRUE(dlg.GetDark() && dlg.GetMiddle() && dlg.GetBright());
        EXPECT_EQ(L"g50", dlg.GetDark()->szName);
        EXPECT_EQ(L"g120", dlg.GetMiddle()->szName);
        EXPECT_EQ(L"g200", dlg.GetBright()->szName);
        EXPECT_STREQ(L"/shots/g120.jpg", dlg.GetResultDoc().m_szPath);
        EXPECT_EQ(20, Raw(dlg, CHDRDialog::IDC_SHADOW));
        EXPECT_EQ(30, Raw(dlg, CHDRDialog::IDC_MID));
        EXPECT_TRUE(dlg.GetSlider(CHDRDialog::IDC_MID)->IsEnable());
        EXPECT_EQ(50, Raw(dlg, CHDRDialog::IDC_HIGH));
        const CHDRMerge::_PARAM_& param = dlg.GetParam();
        EXPECT_EQ(3, param.nPhotos);
        EXPECT_EQ(dlg.GetMiddle()->pImage.get(), param.pPhoto[1]);
        EXPECT_EQ(param.pPhoto[1], param.pGrayPhoto);
        EXPECT_EQ(30 * 256 / 100, param.nMid);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(HDRDialogTest, PhotosOfEqualGreyKeepTheOrderTheyWereAddedIn)
{
    Photo(L"first", 1);
    Photo(L"second", 2);
    CHDRDialog dlg;
    Loader(dlg);
    // Both greys are 100, so the comparison gives 0 and only a sort that keeps equal items in
    // place leaves "first" in the dark role. A swap would also change which photo the document is
    // made from.
    ASSERT_TRUE(Add(dlg, L"first", 100));
    ASSERT_TRUE(Add(dlg, L"second", 100));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(L"first", dlg.GetDark()->szName);
        EXPECT_EQ(L"second", dlg.GetBright()->szName);
        EXPECT_STREQ(L"/shots/first.jpg", dlg.GetResultDoc().m_szPath);
    }).Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== sliders and the worker

TEST_F(HDRDialogTest, MovingTheShadowsMovesTheOthersAndAbortsTheRunningMergeForANewOne)
{
    for (const wchar_t* psz : {L"a", L"b", L"c"})
        Photo(psz, psz[0]);
    CHDRDialog dlg;
    Loader(dlg);
    ASSERT_TRUE(Add(dlg, L"a", 20));
    ASSERT_TRUE(Add(dlg, L"b", 30));
    ASSERT_TRUE(Add(dlg, L"c", 50));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("shadows to 60 while the first merge runs",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         ASSERT_EQ(1u, m_worker.Jobs().size());
                         // With bNotify set the slider reports the change to the dialog, as a move
                         // by the user would. The rest of 40 is then shared 30 to 50, which gives
                         // the 15 and 25 checked after the next frames.
                         dlg.GetSlider(CHDRDialog::IDC_SHADOW)->SetValue(60, /*bNotify=*/true);
                     })
                 .Frames(2)
                 .Do("the others follow; the running merge was aborted",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(60, Raw(dlg, CHDRDialog::IDC_SHADOW));
                         EXPECT_EQ(15, Raw(dlg, CHDRDialog::IDC_MID));
                         EXPECT_EQ(25, Raw(dlg, CHDRDialog::IDC_HIGH));
                         EXPECT_TRUE(m_worker.IsAbortAsked());
                         // The abort was only asked for; the job still counts as running until it
                         // is finished here as failed. The end of the aborted merge is what makes
                         // the dialog start the next one, so without this call the second job
                         // would not appear.
                         m_worker.Finish(false);
                     })
                 .Frames(2)
                 .Do("a new merge with the new shares",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         ASSERT_EQ(2u, m_worker.Jobs().size());
                         EXPECT_EQ(25 * 256 / 100, dlg.GetParam().nHigh);
                         EXPECT_EQ(15 * 256 / 100, dlg.GetParam().nMid);
                         EXPECT_EQ(60 * 256 / 100, dlg.GetParam().nShadow);
                         EXPECT_TRUE(m_env.s_rgShown.empty()) << "an abort the dialog asked for is no error";
                         // The second merge must be over before the next move. The worker is then
                         // idle, and the move to 100 starts job three directly, with no abort in
                         // between.
                         ASSERT_TRUE(m_worker.RunToEnd());
                         // The shadows to 100 and back to 0: all three shares reach 0.
                         dlg.GetSlider(CHDRDialog::IDC_SHADOW)->SetValue(100, /*bNotify=*/true);
                     })
                 .Frames(2)
                 .Do("shadows back",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         ASSERT_TRUE(m_worker.RunToEnd());
                         // At 100 the shadows pushed both others to 0. Going back to 0 leaves a
                         // rest of 100 but no proportion to share it by, so the others stay at 0
                         // and all three sliders read 0.
                         dlg.GetSlider(CHDRDialog::IDC_SHADOW)->SetValue(0, /*bNotify=*/true);
                     })
                 .Frames(2)
                 .Do("all at 0 merge with equal shares",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(0, Raw(dlg, CHDRDialog::IDC_MID));
                         EXPECT_EQ(0, Raw(dlg, CHDRDialog::IDC_HIGH));
                         // One job each for the opening and for the moves to 60, 100 and 0.
                         ASSERT_EQ(4u, m_worker.Jobs().size());
                         EXPECT_EQ(85, dlg.GetParam().nHigh);
                         EXPECT_EQ(85, dlg.GetParam().nShadow);
                         EXPECT_TRUE(m_worker.RunToEnd()) << "the merge takes the equal shares";
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(HDRDialogTest, OKLetsTheRunningMergeEndIntoTheDocumentAndThePhotosAreDroppedAtTheEnd)
{
    auto scene = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, 7);
    for (const auto& [szName, nScale] : {std::pair{L"dark", 2}, std::pair{L"bright", 3}})
        m_photos[std::wstring(L"/shots/") + szName + L".jpg"] = Exposure(*scene, nScale);
    CHDRDialog dlg;
    Loader(dlg);
    ASSERT_TRUE(Add(dlg, L"dark", 40));
    ASSERT_TRUE(Add(dlg, L"bright", 90));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    CHDRMerge::_PARAM_ param;
    const int nCode = m_env.m_h.RunModal(dlg, CModalScript()
                                                  .Do("running",
                                                      [&](CSpriteHarness&, CPopupSprite&) {
                                                          ASSERT_EQ(1u, m_worker.Jobs().size());
                                                          // The record is copied while the dialog is open,
                                                          // which keeps the weights, maps, enhance and radius.
                                                          // The picture pointers in the copy are no longer
                                                          // valid after the close and have to be replaced
                                                          // before it is used again.
                                                          param = dlg.GetParam();
                                                      })
                                                  .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    // OK waited for the running merge. Together with the single job below and the finished picture
    // in the document, this shows that OK neither aborted the merge nor started another.
    EXPECT_GE(m_worker.Waits(), 1);
    EXPECT_EQ(1u, m_worker.Jobs().size()) << "OK let the merge end rather than abort it";

    // The same merge run here, on photos and maps like the dialog's.
    CHalvicImage16 expected;
    auto dark = std::make_unique<CHalvicImage8>(), bright = std::make_unique<CHalvicImage8>();
    ASSERT_TRUE(dark->DuplicateFrom(m_photos[L"/shots/dark.jpg"].get()));
    ASSERT_TRUE(bright->DuplicateFrom(m_photos[L"/shots/bright.jpg"].get()));
    param.pPhoto[0] = dark.get();
    param.pPhoto[2] = bright.get();
    // As in the dialog, the second photo in grey order is the guide, and with two photos that is
    // the bright one. Slot 1 is left alone, since the copied record has it null.
    param.pGrayPhoto = bright.get();
    ASSERT_TRUE(RunMerge(param, *dark, &expected));
    ASSERT_EQ(1, dlg.GetResultDoc().GetLayerCount());
    EXPECT_TRUE(SameImages(expected, *dlg.GetResultDoc().GetCurImage()));
    for (const CHDRDialog::PHOTO_ITEM& item : dlg.GetPhotos())
        EXPECT_EQ(nullptr, item.pImage) << "the photos go when the dialog closes";
}

// The dialog showing the unfiltered view from its first frame on. The result view draws the result image while the
// worker writes it (the filter dialogs' live preview tears by design, and ThreadSanitizer reports that), so the test
// of the dialog's own abort and restart keeps that view hidden.
class CBeforeViewHDRDialog : public CHDRDialog
{
public:
    bool OnInitDialog() override
    {
        // The base set-up goes first and its refusal is passed on unchanged, so the view is
        // switched only in a dialog that really opens.
        if (!CHDRDialog::OnInitDialog())
            return false;
        SetViewMode(VIEW_BEFORE);
        return true;
    }
};

// The real worker thread with helpers: each share moved while the merge of the previous move runs aborts that merge
// and starts one with the new shares; OK lets the last one end, and the document holds exactly its result.
TEST(HDRDialogRealWorker, SliderMovesWhileMergesRunAbortThemAndTheLastOneFillsTheDocument)
{
    // These are 480,000 pixels against 1,536 in the stepped tests, so a merge runs longer and a
    // slider move is likelier to hit it. The checks look only at the final state and hold whether
    // or not a move found a merge running.
    constexpr int W = 800, H = 600;
    CDialogTestEnv env;
    CTestAlgorithmWorker real(/*nHelpers=*/2, &env.m_h);
    ASSERT_TRUE(real.Started());
    CTestDialogHost host;
    host.m_rcWork = wxRect(0, 0, 800, 600);
    auto scene = TestImages::Noise8(W, H, 11);
    std::map<std::wstring, std::unique_ptr<CHalvicImage8>> photos;
    photos[L"/d.jpg"] = Exposure(*scene, 2);
    photos[L"/m.jpg"] = Exposure(*scene, 4);
    photos[L"/b.jpg"] = Exposure(*scene, 7);
    CBeforeViewHDRDialog dlg;
    dlg.SetPreviewLoader([&photos](const std::wstring& szPath, CHalvicImage8* pImage) {
        return pImage->DuplicateFrom(photos.at(szPath).get());
    });
    ASSERT_TRUE(dlg.AddPhoto(L"/d.jpg", L"d", 40, SHAKE_MAP()));
    // The photos are added as dark, bright, middle, and two of them carry shifts. The sort must
    // reorder them with their maps, or the comparison at the end would fail.
    ASSERT_TRUE(dlg.AddPhoto(L"/b.jpg", L"b", 160, Shift(2, 1)));
    ASSERT_TRUE(dlg.AddPhoto(L"/m.jpg", L"m", 90, Shift(-1, 0)));
    ASSERT_TRUE(dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()));
    // Builds a script step that runs later, inside RunModal. The slider and value are therefore
    // captured by copy, while the dialog can be captured by reference because it outlives the run.
    const auto move = [&dlg](unsigned int nID, int nValue) {
        return [&dlg, nID, nValue](CSpriteHarness&, CPopupSprite&) {
            dlg.GetSlider(nID)->SetValue(nValue, /*bNotify=*/true);
        };
    };
    // This only blocks until the worker has stopped. The dialog still has to handle the end of the
    // merge, and perhaps start another, which is why the script lets frames pass after each wait.
    const auto idle = [&real](CSpriteHarness&, CPopupSprite&) { real.Worker().WaitWhileBusy(); };
    CHDRMerge::_PARAM_ last;
    const int nCode = env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("shadows to 40 as the first merge starts", move(CHDRDialog::IDC_SHADOW, 40))
                 .Do("shadows to 60", move(CHDRDialog::IDC_SHADOW, 60))
                 .Do("highlights to 10", move(CHDRDialog::IDC_HIGH, 10))
                 // An aborted merge's end restarts the preview; two rounds let every restart start and end.
                 .Do("the merges end", idle)
                 .Frames(2)
                 .Do("the restarted merge ends", idle)
                 .Frames(2)
                 .Do("the last merge's record", [&](CSpriteHarness&, CPopupSprite&) { last = dlg.GetParam(); })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    real.Worker().WaitWhileBusy();
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "the aborts the dialog asked for are no errors";

    // Replays the three moves from the opening shares, each starting from the rounded result of
    // the one before. 20/30/50 becomes 40/22/37, then 60/14/25, then 72/17/10. The order matters,
    // since going straight to the last values would round differently.
    SHARES expected{20, 30, 50};
    for (const auto& [nID, nValue] : {std::pair{CHDRDialog::IDC_SHADOW, 40}, std::pair{CHDRDialog::IDC_SHADOW, 60},
                                      std::pair{CHDRDialog::IDC_HIGH, 10}})
    {
        (nID == CHDRDialog::IDC_SHADOW ? expected.nShadow : expected.nHigh) = nValue;
        expected = CHDRDialog::LinkShares(nID, expected, /*bMidEnabled=*/true);
    }
    CHDRMerge::_PARAM_ weights;
    // 72/17/10 adds up to 99, so the weights are 72 * 256 / 99 = 186, 17 * 256 / 99 = 43 and 10 *
    // 256 / 99 = 25.
    CHDRDialog::FillWeights(expected, /*bThreePhotos=*/true, weights);
    EXPECT_EQ(weights.nShadow, last.nShadow);
    EXPECT_EQ(weights.nMid, last.nMid);
    EXPECT_EQ(weights.nHigh, last.nHigh);

    // The last record's merge run here on copies of the photos.
    CHalvicImage8 rgCopies[3];
    // The copies go into the slots in grey order (dark, middle, bright) and not in the order they
    // were added, because the maps in the record are already sorted that way.
    ASSERT_TRUE(rgCopies[0].DuplicateFrom(photos[L"/d.jpg"].get()));
    ASSERT_TRUE(rgCopies[1].DuplicateFrom(photos[L"/m.jpg"].get()));
    ASSERT_TRUE(rgCopies[2].DuplicateFrom(photos[L"/b.jpg"].get()));
    for (int i = 0; i < 3; i++)
        last.pPhoto[i] = &rgCopies[i];
    last.pGrayPhoto = &rgCopies[1];
    CHalvicImage16 merged;
    ASSERT_TRUE(RunMerge(last, rgCopies[1], &merged));
    ASSERT_EQ(1, dlg.GetResultDoc().GetLayerCount());
    // The comparison is exact, so a merge shared among helper threads must give the same pixels as
    // this direct run, and nothing of an aborted merge may remain in the document.
    EXPECT_TRUE(SameImages(merged, *dlg.GetResultDoc().GetCurImage()));
}
