// Deleting the selection from the edit view: hand-computed pixels for a floating layer (faded by the selection) and
// the background (mixed toward the picked colour), the fill colour kept in the settings, a cancelled picker, an
// all-zero selection, a layer partly off the canvas, the cases that do nothing, the step it records, and the strips
// of a large layer equal to one task.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/View/EditViewDelete.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
using LOG = std::vector<std::string>;

class DeleteSelected : public EditViewCommandFixture
{
protected:
    // A 16 x 8 canvas whose background is flat (1000, 2000, 3000, 40000).
    void Open()
    {
        ASSERT_TRUE(OpenBench(16, 8));
        auto pBack = TestImages::Flat16(16, 8, CPixel16(1000, 2000, 3000, 40000));
        ASSERT_TRUE(Doc().GetLayer(0)->m_Bmp.DuplicateFrom(pBack.get()));
        RecordOpening();
    }
    // A floating 10 x 6 layer of the colour at the offset, made current.
    void AddFloating(CPixel16 px, CPointI ptOffset)
    {
        auto pImage = TestImages::Flat16(10, 6, px);
        ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"floating", -1));
        Doc().GetCurLayer()->m_ptOffset = ptOffset;
    }
    void SetFill(int r, int g, int b)
    {
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFillR, r));
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFillG, g));
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFillB, b));
    }
    std::vector<int> Fill()
    {
        return {g_Data.GetProfileInt(Profile::EditorFillR), g_Data.GetProfileInt(Profile::EditorFillG),
                g_Data.GetProfileInt(Profile::EditorFillB)};
    }
    // The command as the menus and the Delete key send it: message 11 to the view.
    void Delete()
    {
        View().PostMessage(MSG_MENU_COMMAND, CMD_DELETE_SELECTED, 0, nullptr);
        m_h.Pump();
    }
    CPixel16 Layer(int x, int y) { return Doc().GetCurLayer()->m_Bmp.GetPixel(x, y); }
};
} // namespace

TEST_F(DeleteSelected, AFloatingLayerFadesByTheSelectionWithoutAColour)
{
    Open();
    AddFloating(CPixel16(5000, 6000, 7000, 65535), CPointI(3, 1));
    // Columns of s = 255, 128 and 0 over the layer's first three columns (canvas x 3, 4, 5).
    Select([](int x, int) { return x == 3 ? uint8_t(255) : x == 4 ? uint8_t(128) : uint8_t(0); });
    *Doc().GetCurLayer()->m_Bmp.GetBuffer(1, 2) = CPixel16(5000, 6000, 7000, 40000);
    const size_t nSteps = Steps();
    m_host.m_rgCalls.clear();
    Delete();
    EXPECT_EQ(LOG{}, m_host.m_rgCalls) << "no colour is asked for";
    // alpha x (255 - s) / 255, truncated: 65535 x 127 / 255 = 32639; 40000 x 127 / 255 = 19921.57.
    const struct
    {
        int x, y;
        uint16_t a;
    } rgCases[] = {{0, 0, 0}, {0, 5, 0}, {1, 0, 32639}, {1, 2, 19921}, {2, 0, 65535}, {9, 5, 65535}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(c.a, Layer(c.x, c.y).a);
        EXPECT_EQ(CPixel16(5000, 6000, 7000, 0).r, Layer(c.x, c.y).r) << "the colour stays";
    }
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(std::wstring(Str("hisdelsel")), LastStepName());
    EXPECT_EQ(HIS_TYPE_LAYER, LastStepType());
    EXPECT_EQ(1, int(m_pPage->GetHistory().m_rgHeads.back().nLayerIndex));
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
    EXPECT_NE(nullptr, Doc().GetCurSelection()) << "the selection stays";
}

TEST_F(DeleteSelected, TheBackgroundMixesTowardThePickedColourAndKeepsIt)
{
    Open();
    SetFill(111, 222, 333);
    Select([](int x, int) { return x < 4 ? uint8_t(255) : x < 8 ? uint8_t(128) : uint8_t(0); });
    s_pxAnswer = CPixel16(60000, 0, 30000, 65535);
    m_host.m_rgCalls.clear();
    Delete();
    EXPECT_EQ(LOG{"pick"}, m_host.m_rgCalls);
    EXPECT_EQ(CPixel16(111, 222, 333, 65535), s_pxAsked) << "the picker opens with the kept colour";
    EXPECT_EQ((std::vector<int>{60000, 0, 30000}), Fill()) << "the chosen colour is kept";
    // (new x s + old x (255 - s)) / 255: at 128, R (60000 x 128 + 1000 x 127) / 255 = 30615.7, G 254000 / 255 =
    // 996.1, B (30000 x 128 + 3000 x 127) / 255 = 16552.9; alpha stays.
    EXPECT_EQ(CPixel16(60000, 0, 30000, 40000), Layer(0, 0));
    EXPECT_EQ(CPixel16(30615, 996, 16552, 40000), Layer(5, 3));
    EXPECT_EQ(CPixel16(1000, 2000, 3000, 40000), Layer(8, 7));
    EXPECT_EQ(std::wstring(Str("hisdelsel")), LastStepName());
    EXPECT_EQ(0, int(m_pPage->GetHistory().m_rgHeads.back().nLayerIndex));
}

TEST_F(DeleteSelected, APickerCancelledChangesNothingAndAnEmptySelectionStillRecords)
{
    Open();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&Doc().GetCurLayer()->m_Bmp));
    SetFill(7, 8, 9);
    SelectRect(0, 0, 16, 8);
    s_pxAnswer = CPixel16(1, 2, 3, 0); // Cancel
    size_t nSteps = Steps();
    Doc().TakeContentChangedFlag();
    Delete();
    EXPECT_TRUE(TestImages::ImagesNear(before, Doc().GetCurLayer()->m_Bmp, 0));
    EXPECT_EQ(nSteps, Steps());
    EXPECT_EQ((std::vector<int>{7, 8, 9}), Fill()) << "the kept colour stays";
    EXPECT_FALSE(Doc().TakeContentChangedFlag());

    // A selection plane without a set pixel: the colour is asked for and the step recorded, the pixels stay.
    SelectRect(0, 0, 0, 0);
    s_pxAnswer = CPixel16(10, 20, 30, 65535);
    m_host.m_rgCalls.clear();
    Delete();
    EXPECT_EQ(LOG{"pick"}, m_host.m_rgCalls);
    EXPECT_TRUE(TestImages::ImagesNear(before, Doc().GetCurLayer()->m_Bmp, 0));
    EXPECT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(std::wstring(Str("hisdelsel")), LastStepName());
}

TEST_F(DeleteSelected, PixelsOfALayerOffTheCanvasStay)
{
    Open();
    // 10 x 6 at (-3, 5): layer columns 0..2 lie left of the canvas, rows 3..5 below it.
    AddFloating(CPixel16(100, 200, 300, 50000), CPointI(-3, 5));
    SelectRect(0, 0, 16, 8);
    Delete();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool bOnCanvas = x >= 3 && y < 3;
            ASSERT_EQ(bOnCanvas ? 0 : 50000, Layer(x, y).a) << x << "," << y;
        }
}

TEST_F(DeleteSelected, WithoutALayerOrASelectionNothingHappens)
{
    Open();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&Doc().GetCurLayer()->m_Bmp));
    const size_t nSteps = Steps();
    m_host.m_rgCalls.clear();
    Doc().m_chSelection.Free();
    Delete();
    EXPECT_TRUE(TestImages::ImagesNear(before, Doc().GetCurLayer()->m_Bmp, 0));
    // A document without layers, with a selection.
    SelectRect(0, 0, 4, 4);
    Doc().FreeLayers();
    Doc().m_nCurLayer = -1;
    Delete();
    EXPECT_EQ(nSteps, Steps());
    EXPECT_EQ(LOG{}, m_host.m_rgCalls) << "no colour asked for";
}

TEST(DeleteSelectedPixels, StripsOfALargeLayerGiveTheOneTaskResult)
{
    // 1200 x 800 pixels lie on the canvas, so the helper pool splits the rows; the layer sticks out on two sides.
    auto pLayer = TestImages::Noise16(1300, 850, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    auto pSelection = TestChannels::Noise8(1250, 820, /*nSeed=*/5);
    const CPointI ptOffset(-100, -30);
    const CPixel16 pxFill(40000, 20000, 10000, 65535);
    for (const CPixel16* pFill : {static_cast<const CPixel16*>(nullptr), &pxFill})
    {
        SCOPED_TRACE(pFill ? "fill" : "erase");
        CHalvicImage16 first;
        for (int nHelpers : {0, 8})
        {
            CTestAlgorithmWorker worker(nHelpers);
            ASSERT_TRUE(worker.Started());
            CHalvicImage16 layer;
            ASSERT_TRUE(layer.DuplicateFrom(pLayer.get()));
            ASSERT_TRUE(DeleteSelectedPixels(&layer, ptOffset, *pSelection, pFill));
            if (!first.m_pBits)
                ASSERT_TRUE(first.DuplicateFrom(&layer));
            else
                EXPECT_TRUE(TestImages::ImagesNear(first, layer, 0)) << nHelpers << " helpers";
        }
        EXPECT_FALSE(TestImages::ImagesNear(first, *pLayer, 0)) << "the layer changed";
        EXPECT_EQ(pLayer->GetPixel(99, 500), first.GetPixel(99, 500)) << "left of the canvas";
    }
}
