// Copy and paste of the editor page through a clipboard stand-in: the picture a copy makes from the current layer
// and the selection (soft alpha, rounding, selections off the layer, one pixel, a layer partly off the canvas, no
// layer), the layer a paste adds (its place in the stack, centred with the arithmetic shift, an empty document), and
// clipboard contents that add nothing (a folder, a text file, a damaged or oversized PNG, an empty picture, an empty
// clipboard), with "hisPaste" and the dropped tool only after a real paste.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/Commands/PictureClipboardStandIn.h"
#include "Tests/Trevix/Edit/Page/RefusedPictureFiles.h"
#include "Tests/Trevix/Edit/Panels/MaskPanelFixture.h"

namespace
{
class EditClipboard : public MaskPanelFixture
{
protected:
    // The current layer in 8 bits as a copy converts it.
    std::unique_ptr<CHalvicImage8> Layer8()
    {
        // The exact comparisons need a conversion that gives equal pixels each time it runs on the
        // same layer with this argument. A failed conversion is recorded, but the picture is still
        // returned.
        auto p = std::make_unique<CHalvicImage8>();
        EXPECT_TRUE(Doc().GetCurImage()->To8BitWithDither(p.get(), 1));
        return p;
    }
    // Read before and after an action: a paste that took adds one head, a refused one adds none.
    size_t Steps() { return m_pPage->GetHistory().m_rgHeads.size(); }

    // GoogleTest builds a new fixture object for each test, so the picture and the put count never
    // carry over from another test.
    CPictureClipboardStandIn m_clipboard;
    CTempDir m_dir;
};

// ==================================================================== copy

TEST_F(EditClipboard, CopyOfASoftSelectionOverAnOpaqueLayerHasItsAlpha)
{
    Page(40, 30);
    // Selected are x 10 to 19 and y 5 to 11, which gives the box of 10 x 7 at (10, 5) that the
    // checks below count from.
    Select([](int x, int y) { return x >= 10 && x < 20 && y >= 5 && y < 12 ? uint8_t(128) : uint8_t(0); });
    m_pPage->Copy();
    const CHalvicImage8& pic = m_clipboard.m_picture;
    ASSERT_EQ(10u, pic.m_nWidth);
    ASSERT_EQ(7u, pic.m_nHeight);
    const auto pLayer = Layer8();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
        {
            CPixel8 expected = pLayer->GetPixel(10 + x, 5 + y);
            // Over an opaque pixel the product is 255 * 128 / 255 = 128. The colour is expected as
            // in the layer, so a copy does not multiply it by the alpha.
            expected.a = 128;
            ASSERT_EQ(expected, pic.GetPixel(x, y)) << x << "," << y;
        }
}

TEST_F(EditClipboard, CopyAlphaIsLayerAlphaTimesSelectionOver255RoundedDown)
{
    Page(8, 4);
    // Layer alphas 200 and 255, selection values 100, 1 and 255 in a row.
    CHalvicImage16& bmp = Doc().GetLayer(0)->m_Bmp;
    // The factor 257 spreads an 8-bit value over 16 bits: 200 becomes 51400 and 255 becomes 65535,
    // so the conversion back to 8 bits gives exactly 200 and 255.
    for (int x = 0; x < 8; ++x)
        bmp.GetBuffer(x, 0)->a = static_cast<uint16_t>((x < 4 ? 200 : 255) * 257);
    // The zero at index 3 lies between selected pixels and stays in the box, while the one at
    // index 7 is past the last of them and is cut off: the box is 7 wide, not 8.
    const uint8_t rgSel[8] = {100, 1, 255, 0, 100, 1, 255, 0};
    Select([&](int x, int y) { return y == 0 ? rgSel[x] : uint8_t(0); });
    m_pPage->Copy();
    const CHalvicImage8& pic = m_clipboard.m_picture;
    ASSERT_EQ(7u, pic.m_nWidth) << "the box ends at the last selected pixel";
    ASSERT_EQ(1u, pic.m_nHeight);
    // Index 1 tells rounding down from rounding to nearest, which would give 1 there. Over the
    // opaque half the selection values come back unchanged.
    const int rgAlpha[7] = {78, 0, 200, 0, 100, 1, 255}; // 200 * 100 / 255 = 78.4; 200 * 1 / 255 = 0.78
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(rgAlpha[x], pic.GetPixel(x, 0).a) << x;
    // The whole pixel is compared, so its colour has to be cleared as well, not just its alpha.
    EXPECT_EQ(CPixel8(0, 0, 0, 0), pic.GetPixel(3, 0)) << "unselected pixels of the box stay transparent";
}

TEST_F(EditClipboard, CopyGeometry)
{
    // In the fourth case the layer starts at (-5, -3), so its first visible pixel is (5, 3) and 20
    // - 5 = 15 by 10 - 3 = 7 remain. In the fifth the layer covers canvas x 22 to 41 and y 18 to
    // 27; the selection from (30, 20) and the canvas edge at 40 leave x 30 to 39 and y 20 to 27,
    // which is (8, 2) with 10 x 8 in layer coordinates.
    const struct
    {
        const char* pszWhat;
        CPointI ptLayer;   // the layer's offset (a 20 x 10 layer on a 40 x 30 canvas)
        CRectI rcSelected; // selected canvas pixels; width 0: no selection
        CRectI rcExpected; // the copied part of the layer, in layer coordinates
    } rgCases[] = {
        {"no selection: the whole layer", CPointI(0, 0), CRectI(), CRectI(0, 0, 20, 10)},
        {"a selection outside the layer: the whole layer", CPointI(0, 0), CRectI(25, 15, 5, 5), CRectI(0, 0, 20, 10)},
        {"one pixel", CPointI(0, 0), CRectI(7, 3, 1, 1), CRectI(7, 3, 1, 1)},
        {"a layer partly off the canvas", CPointI(-5, -3), CRectI(0, 0, 40, 30), CRectI(5, 3, 15, 7)},
        {"a moved layer, part of it selected", CPointI(22, 18), CRectI(30, 20, 20, 20), CRectI(8, 2, 10, 8)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Only the first case builds the page and the second layer; the later ones just move that
        // layer and change the selection.
        if (!m_pPage)
        {
            Page(40, 30);
            auto pLayer = TestImages::Ramp16(20, 10);
            ASSERT_EQ(2, Doc().AddImageLayer(pLayer.get(), L"top", 0));
        }
        Doc().GetLayer(1)->m_ptOffset = c.ptLayer;
        Doc().SetCurLayer(1);
        // The selection of the case before would otherwise still be in the document.
        if (c.rcSelected.width == 0)
            Doc().m_chSelection.Free();
        else
            Select([&](int x, int y) {
                return x >= c.rcSelected.x && x < c.rcSelected.Right() && y >= c.rcSelected.y &&
                               y < c.rcSelected.Bottom()
                           ? uint8_t(255)
                           : uint8_t(0);
            });
        m_pPage->Copy();
        const CHalvicImage8& pic = m_clipboard.m_picture;
        ASSERT_EQ(static_cast<uint32_t>(c.rcExpected.width), pic.m_nWidth);
        ASSERT_EQ(static_cast<uint32_t>(c.rcExpected.height), pic.m_nHeight);
        const auto pLayer = Layer8();
        for (int y = 0; y < c.rcExpected.height; ++y)
            for (int x = 0; x < c.rcExpected.width; ++x)
                ASSERT_EQ(pLayer->GetPixel(c.rcExpected.x + x, c.rcExpected.y + y), pic.GetPixel(x, y))
                    << x << "," << y;
    }
}

TEST_F(EditClipboard, CopyWithoutACurrentLayerLeavesTheClipboardAlone)
{
    ASSERT_TRUE(MakePage(1200, 800, 0, 0));
    ASSERT_TRUE(m_clipboard.m_picture.Create(3, 2));
    std::fill_n(m_clipboard.m_picture.m_pBits, 6, CPixel8(1, 2, 3, 4));
    m_pPage->Copy();
    EXPECT_EQ(0, m_clipboard.m_nPuts);
    EXPECT_EQ(3u, m_clipboard.m_picture.m_nWidth);
}

TEST_F(EditClipboard, CopyCommandAndShortcutReachTheClipboard)
{
    Page(12, 10);
    // A posted message is handled by the pump, so each route is pumped before its count is read.
    // The counts run on as 1, 2, 3, which also shows that no route copies twice.
    m_pPage->PostMessage(MSG_MENU_COMMAND, CMD_COPY, 0, nullptr);
    m_h.Pump();
    EXPECT_EQ(1, m_clipboard.m_nPuts) << "the menu command";
    m_pPage->GetView().PostMessage(MSG_MENU_COMMAND, CMD_COPY, 0, nullptr);
    m_h.Pump();
    EXPECT_EQ(2, m_clipboard.m_nPuts) << "the view's selection menu";
    m_h.Key('C', false, false, /*bCtrl=*/true);
    m_h.Pump();
    EXPECT_EQ(3, m_clipboard.m_nPuts) << "Ctrl+C";
    EXPECT_EQ(12u, m_clipboard.m_picture.m_nWidth);
}

// ==================================================================== paste

TEST_F(EditClipboard, PasteAddsTheLayerAboveTheCurrentOneCentred)
{
    // The offset is half the difference of the sizes: (40 - 10) >> 1 = 15 and (30 - 6) >> 1 = 12.
    // Odd differences go towards minus infinity: 29 >> 1 = 14, 23 >> 1 = 11, and (40 - 51) >> 1 =
    // -6, where a division by 2 would give -5.
    const struct
    {
        const char* pszWhat;
        int nLayers;  // layers before (40 x 30 canvas)
        int nCurrent; // the current layer
        uint32_t w, h;
        // One above the current layer, so a paste over layer 0 of two lands between them at index
        // 1.
        int nIndex; // the new layer's index
        CPointI offset;
    } rgCases[] = {
        {"layer 0 current of two", 2, 0, 10, 6, 1, CPointI(15, 12)},
        {"the top current", 3, 2, 10, 6, 3, CPointI(15, 12)},
        {"odd differences shift down", 1, 0, 11, 7, 1, CPointI(14, 11)},
        {"larger than the canvas: whole, negative offset", 1, 0, 51, 41, 1, CPointI(-6, -6)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (!m_pPage)
            Page(40, 30);
        // The stack is rebuilt for each case but the history is not, so steps are compared with
        // the count taken just before the paste.
        Doc().Free();
        ASSERT_EQ(1, Doc().AddImageLayer(TestImages::Ramp16(40, 30).get(), L"background", -1));
        for (int i = 1; i < c.nLayers; ++i)
            ASSERT_NE(0, Doc().AddImageLayer(TestImages::Ramp16(5, 5).get(), L"l", -1));
        Doc().SetCurLayer(c.nCurrent);
        const auto pPicture = TestImages::Ramp8(c.w, c.h);
        ASSERT_TRUE(m_clipboard.m_picture.DuplicateFrom(pPicture.get()));
        const size_t nSteps = Steps();
        // Earlier calls are dropped, so the single "reset-tool" expected below belongs to this
        // paste.
        m_host.m_rgCalls.clear();
        m_pPage->Paste();
        ASSERT_EQ(c.nLayers + 1, Doc().GetLayerCount());
        EXPECT_EQ(c.nIndex, Doc().m_nCurLayer);
        const auto pLayer = Doc().GetLayer(c.nIndex);
        EXPECT_EQ(c.w, pLayer->m_Bmp.m_nWidth);
        EXPECT_EQ(c.h, pLayer->m_Bmp.m_nHeight);
        EXPECT_EQ(c.offset.x, pLayer->m_ptOffset.x);
        EXPECT_EQ(c.offset.y, pLayer->m_ptOffset.y);
        // The layer's name holds at most the first 31 characters of the string, whatever the
        // length of the text in the string table.
        EXPECT_EQ(std::wstring(Str("pastelayer")).substr(0, 31), std::wstring(pLayer->m_szName));
        CHalvicImage16 expected;
        ASSERT_TRUE(expected.From8Bit(pPicture.get(), 1));
        EXPECT_TRUE(TestImages::ImagesNear(expected, pLayer->m_Bmp, 0));
        // Stops the test on a mismatch, because the last head is the paste's own only when exactly
        // one step was added.
        ASSERT_EQ(nSteps + 1, Steps());
        const HIS_HEAD& head = m_pPage->GetHistory().m_rgHeads.back();
        EXPECT_EQ(std::wstring(Str("hisPaste")), std::wstring(head.szName));
        EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
        EXPECT_EQ(0, head.bAutomation) << "schemes cannot replay a paste";
        EXPECT_EQ(0, head.nParamType);
        EXPECT_EQ((std::vector<std::string>{"reset-tool"}), m_host.CallsOf("reset-tool"));
    }
}

TEST_F(EditClipboard, PasteIntoAnEmptyDocumentTakesThePicturesSize)
{
    ASSERT_TRUE(MakePage(1200, 800, 0, 0));
    ASSERT_TRUE(m_clipboard.m_picture.DuplicateFrom(TestImages::Ramp8(33, 21).get()));
    m_pPage->Paste();
    ASSERT_EQ(1, Doc().GetLayerCount());
    // The canvas becomes as large as the picture, so centring has no difference to halve and the
    // offset is (0, 0).
    EXPECT_EQ(33, Doc().m_sizeCavas.width);
    EXPECT_EQ(21, Doc().m_sizeCavas.height);
    EXPECT_EQ(0, Doc().GetLayer(0)->m_ptOffset.x);
    EXPECT_EQ(0, Doc().GetLayer(0)->m_ptOffset.y);
}

TEST_F(EditClipboard, PasteOfAFileListReadsItsFirstFile)
{
    Page(40, 30);
    const std::string szFirst = m_dir.File("first.png"), szSecond = m_dir.File("second.png");
    // The widths 9 and 5 differ, so the width of the new layer tells which file was read.
    ASSERT_TRUE(TestImages::Ramp8(9, 7)->SaveToFile(wxString(szFirst).wc_str(), true));
    ASSERT_TRUE(TestImages::Ramp8(5, 5)->SaveToFile(wxString(szSecond).wc_str(), true));
    m_clipboard.SetFiles({wxString(szFirst).ToStdWstring(), wxString(szSecond).ToStdWstring()});
    m_pPage->PostMessage(MSG_MENU_COMMAND, CMD_PASTE, 0, nullptr);
    m_h.Pump();
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(9u, Doc().GetLayer(1)->m_Bmp.m_nWidth);
}

TEST_F(EditClipboard, UnusableClipboardContentsAddNothingAndRecordNothing)
{
    Page(40, 30);
    // Outside input: each file below is refused by the image readers without harm.
    REFUSED_PICTURE_FILES files;
    MakeRefusedPictureFiles(m_dir, &files);
    const std::string& szFolder = files.szFolder;
    const std::string& szText = files.szText;
    const std::string& szDamaged = files.szDamaged;
    const std::string& szHuge = files.szOverLimit;
    // A readable picture that follows the folder in the first case: the paste must not search the
    // list for an entry it can use.
    const std::string szGood = m_dir.File("good.png");
    ASSERT_TRUE(TestImages::Ramp8(4, 4)->SaveToFile(wxString(szGood).wc_str(), true));

    const struct
    {
        const char* pszWhat;
        std::vector<std::string> rgFiles; // empty: the bitmap below
        uint32_t nBitmapW, nBitmapH;      // 0: no bitmap
    } rgCases[] = {
        {"a folder first", {szFolder, szGood}, 0, 0},
        {"a text file", {szText}, 0, 0},
        {"a damaged PNG", {szDamaged}, 0, 0},
        {"a PNG over the size limit", {szHuge}, 0, 0},
        {"a missing file", {m_dir.File("gone.png")}, 0, 0},
        {"an empty bitmap", {}, 0, 0},
        {"a bitmap over the size limit", {}, IMAGE_MAX_LOAD_SIDE + 1, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Contents of the case before must not answer for this one. The empty bitmap case puts
        // nothing in afterwards, as neither branch below runs for it.
        m_clipboard.Clear();
        if (!c.rgFiles.empty())
        {
            std::vector<std::wstring> rg;
            for (const std::string& sz : c.rgFiles)
                rg.push_back(wxString(sz).ToStdWstring());
            m_clipboard.SetFiles(rg);
        }
        else if (c.nBitmapW > 0)
        {
            // One pixel too wide and only one high: the limit applies to a side, not to the number
            // of pixels.
            ASSERT_TRUE(m_clipboard.m_picture.Create(c.nBitmapW, c.nBitmapH));
        }
        const size_t nSteps = Steps();
        m_host.m_rgCalls.clear();
        // Taking the flag also clears it, so the check after the paste sees only a change the
        // paste itself made.
        Doc().TakeContentChangedFlag();
        m_pPage->Paste();
        EXPECT_EQ(1, Doc().GetLayerCount());
        EXPECT_EQ(nSteps, Steps());
        EXPECT_TRUE(m_host.CallsOf("reset-tool").empty()) << "the tool stays";
        EXPECT_FALSE(Doc().TakeContentChangedFlag());
        CHalvicImage16 out;
        // Reading the clipboard fails on its own too, so the refusal does not depend on the page.
        EXPECT_FALSE(PasteToImage(&out));
    }
}
} // namespace
