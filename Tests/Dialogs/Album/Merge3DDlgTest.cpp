// The stereo merge dialog on the headless window with photo files of one scene shifted by a known offset: the pair
// refused for a missing photo or different sizes, the layout without its toolbar place refused; the toolbar's items
// and the check marks following the mode; the anaglyph fitted into the preview area with black round it and every
// shown pixel opaque; side by side showing both halves with only the left one picking a block and the crosshair only
// there; a click mapped to the reference point and the block clamped inside the view; swap negating the offset and
// putting the former second photo first in the file; OK writing an MPO whose two images decode to the views' common
// area (uncropped for offset (0, 0)); a cancelled file dialog writing nothing; a save that fails shown as "unexpect".
#include "Src/Dialogs/Album/Merge3DDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Tests/Common/MpoFileParse.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// Base photo size. Together with the offset below it fixes the area both views share: 320 - 5 =
// 315 columns and 200 - 3 = 197 rows, the numbers the preview and saving tests reckon with.
constexpr int W = 320;
constexpr int H = 200;
constexpr int DX = 5;
// The two shifts differ in size and in sign, so exchanged axes or a lost sign give another result.
// As this one is negative, the height of the overlap is H + DY, while its width is W - DX.
constexpr int DY = -3;
constexpr int RIGHT_LIFT = 12;

// Widens byte by byte without decoding, which is right for ASCII paths only: a letter of two UTF-8
// bytes would become two wide characters.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

std::string TemplatePath()
{
    std::string sz;
    // The constant is a wide string and the build folder a narrow one, so the name is narrowed
    // character by character. This too holds for ASCII names only.
    for (const wchar_t* p = MPO_TEMPLATE_FILE; *p; ++p)
        sz.push_back(char(*p));
    return TestEnv::BuildDir() + "/bin/" + sz;
}

using TestImages::Crop;
using TestImages::Psnr;

class Merge3DDlgTest : public ::testing::Test
{
protected:
    // Takes the installed chooser out for the length of a test and keeps it. The destructor body
    // puts it back before the members die, so a lambda set by Answer, which points at this
    // fixture, is no longer installed by then.
    Merge3DDlgTest() : m_pfnOldChooser(SetDialogFileChooser(nullptr)) {}
    ~Merge3DDlgTest() override { SetDialogFileChooser(m_pfnOldChooser); }

    // Writes <name>.jpg: the scene moved by (dx, dy), w x h, every level raised by nLift.
    std::wstring Photo(const std::string& szName, int dx, int dy, int w = W, int h = H, int nLift = 0)
    {
        // The scene is built from the same argument on each call, so photos written by separate
        // calls show one scene and differ only in shift, size and lift.
        auto rg = WholeShiftedShots(CShotScene(5), w, h, {{dx, dy}}, 16);
        // An EXPECT, because ASSERT does not compile in a function that returns a value. The test
        // therefore runs on after a failure, and the loop and the save below check for an empty
        // list themselves.
        EXPECT_EQ(1u, rg.size());
        for (uint32_t i = 0; !rg.empty() && i < rg[0]->m_nTotalPixel; ++i)
        {
            CPixel8& p = rg[0]->m_pBits[i];
            // The sum is cut to 8 bits, not clamped: 243 + 12 gives 255, but 244 + 12 would give
            // 0. A lift has to stay below the headroom of the scene's brightest level.
            p = CPixel8(uint8_t(p.r + nLift), uint8_t(p.g + nLift), uint8_t(p.b + nLift), 255);
        }
        const std::string szPath = m_env.m_dir.File(szName + ".jpg");
        EXPECT_TRUE(!rg.empty() && CImageCodec().SaveJpegFile(Wide(szPath).c_str(), rg[0].get(), 100, 72));
        return Wide(szPath);
    }

    // The dialog made and given the pair as the album gives it, the shipped template in place.
    bool Open(C3DMergeDlg& dlg, const std::wstring& szLeft, const std::wstring& szRight)
    {
        // The order counts: the layout is created first, and the pair is added only if that
        // worked. AddImage also runs the first alignment, so offset and block can be read as soon
        // as this returns true.
        if (!dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()) || !dlg.AddImage(szLeft, szRight))
            return false;
        // Tests that need another template set it after this call, since the path given here would
        // replace an earlier one.
        dlg.GetMerge().SetTemplatePath(Wide(TemplatePath()));
        return true;
    }

    // The left photo is taken at (0, 0), so (dx, dy) is the very offset the alignment is expected
    // to find. Both files are written again on each call, under the same two names.
    bool OpenPair(C3DMergeDlg& dlg, int dx = DX, int dy = DY, int nRightLift = 0)
    {
        return Open(dlg, Photo("left", 0, 0), Photo("right", dx, dy, W, H, nRightLift));
    }

    // The file dialog answers with szPath (empty: cancelled) and keeps what it was asked.
    void Answer(const std::wstring& szPath)
    {
        // The path is copied into the lambda, because the caller's string may be gone when the
        // dialog asks. An empty path returns false, which stands for a cancelled file dialog.
        SetDialogFileChooser([this, szPath](const FILE_CHOOSER_REQUEST& request, std::wstring& szOut) {
            m_rgRequests.push_back(request);
            szOut = szPath;
            return !szPath.empty();
        });
    }

    // Sends the message a toolbar click causes, without going through the mouse. It is posted, not
    // handled in place, so the tests look for its effect in a later script step.
    static void ClickItem(C3DMergeDlg& dlg, uint32_t nItem)
    {
        dlg.PostMessage(MSG_PANEL_CLICKED, nItem, 0, &dlg.GetToolbar());
    }

    // The two images of an MPO file, decoded.
    static void DecodeMpo(const std::string& szPath, CHalvicImage8* pFirst, CHalvicImage8* pSecond)
    {
        // A failing ASSERT leaves this helper only, and the calling test goes on with whatever was
        // decoded so far. The size or PSNR checks after the call then fail as well.
        std::vector<uint8_t> rgFile;
        ASSERT_TRUE(ReadFileBytes(szPath.c_str(), size_t(1) << 26, rgFile));
        const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
        ASSERT_EQ("", index.szError);
        // Both the declared count and the parsed entries must be two, as the loop below reads two
        // entries and fills two output slots.
        ASSERT_EQ(2u, index.nImages);
        ASSERT_EQ(2u, index.rgEntries.size());
        CHalvicImage8* rgOut[2] = {pFirst, pSecond};
        for (size_t i = 0; i < 2; ++i)
        {
            const MPO_TEST_ENTRY& e = index.rgEntries[i];
            // Offset and size come from the file's own index, so the range is checked against the
            // file length before the decoder is handed a pointer into the buffer.
            ASSERT_LE(e.nFileOffset + e.nSize, rgFile.size());
            ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data() + e.nFileOffset, e.nSize, rgOut[i]));
        }
    }

    // Declared first, so the dialog environment is built before the constructor exchanges the
    // chooser and is destroyed after the other members.
    CDialogTestEnv m_env;
    DialogFileChooserFn m_pfnOldChooser;
    // One entry for each time the dialog asked for a file. The count shows whether it asked at
    // all, even when the answer was a cancel.
    std::vector<FILE_CHOOSER_REQUEST> m_rgRequests;
};
} // namespace

// ==================================================================== loading and opening

TEST_F(Merge3DDlgTest, AMissingPhotoOrDifferentSizesRefuseThePair)
{
    const std::wstring szLeft = Photo("left", 0, 0);
    {
        // This dialog is refused twice and still has no pair when DoModal is called. DoModal is
        // called without a script here because it is expected to return 0 at once, with no window
        // for a script to act on.
        C3DMergeDlg dlg;
        ASSERT_TRUE(dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()));
        EXPECT_FALSE(dlg.AddImage(szLeft, Wide(m_env.m_dir.File("none.jpg"))));
        // One row less, 199 against 200, is already enough for a refusal, although both files
        // load.
        EXPECT_FALSE(dlg.AddImage(szLeft, Photo("small", 0, 0, W, H - 1)));
        EXPECT_EQ(0, dlg.DoModal()) << "without a pair the dialog does not open";
    }
    C3DMergeDlg dlg;
    ASSERT_TRUE(dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()));
    ASSERT_TRUE(dlg.AddImage(szLeft, Photo("right", DX, DY)));
    EXPECT_EQ(DX, dlg.GetMerge().OffsetX()) << "the first alignment runs when the pair is added";
    EXPECT_EQ(DY, dlg.GetMerge().OffsetY());
    // The folder keeps its trailing slash, and the proposed name is the left photo's with its
    // extension exchanged: left.jpg gives left.mpo.
    EXPECT_EQ(m_env.m_dir.Path() + "/", std::string(dlg.GetMerge().Folder().begin(), dlg.GetMerge().Folder().end()));
    EXPECT_EQ(L"left.mpo", dlg.GetMerge().FileName());
}

TEST_F(Merge3DDlgTest, ALayoutWithoutTheToolbarPlaceDoesNotOpen)
{
    // Written before the dialog is created, so that Create loads this layout. It has the static
    // text 1099 but no control for the toolbar place; creating and adding the pair still work, and
    // it is the opening that gives 0.
    m_env.WriteLayout("IDD_DLG_3DMAKER",
                      R"(<?xml version="1.0"?><resource><object class="wxDialog" name="IDD_DLG_3DMAKER">)"
                      R"(<size>400,300</size><object class="wxStaticText" name="1099"><pos>10,40</pos>)"
                      R"(<size>380,200</size><label></label></object></object></resource>)");
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg));
    EXPECT_EQ(0, dlg.DoModal());
}

TEST_F(Merge3DDlgTest, TheToolbarHoldsItsFourItemsAndTheCheckMarksFollowTheMode)
{
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg));
    // Reads both check marks as (side by side, anaglyph). It is called anew in each step, so it
    // gives the state after the click of the step before.
    auto checks = [&dlg]() {
        return std::pair{dlg.GetToolbar().GetItem(C3DMergeDlg::ITEM_SIDE_BY_SIDE)->bChecked.load(),
                         dlg.GetToolbar().GetItem(C3DMergeDlg::ITEM_ANAGLYPH)->bChecked.load()};
    };
    // The steps run one after the other while the dialog is open, and RunModal returns the
    // dialog's end code. The lambdas can hold references to locals because they are done by then.
    const int nEnd = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("the items",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         CPanelSprite& bar = dlg.GetToolbar();
                         EXPECT_EQ(C3DMergeDlg::ID_TOOLBAR, bar.m_nID);
                         EXPECT_EQ(dlg.GetCtrlInfo(C3DMergeDlg::IDC_TOOLBAR_PLACE)->rect, bar.m_rectInParent);
                         // An ASSERT in a step leaves that lambda only. The click at its end is
                         // then not posted, and the following steps still run and fail in turn.
                         ASSERT_EQ(4, bar.GetItemCount());
                         // The expected row from left to right: swap ends at 30, a gap of 20
                         // follows, the two mode buttons stand side by side from 50 to 110, and
                         // after 10 more the text item takes the rest of the bar's width.
                         const struct
                         {
                             uint32_t nID;
                             wxRect rect;
                             const char* pszTip;
                             bool bIcon;
                         } rgItems[] = {
                             {C3DMergeDlg::ITEM_SWAP, wxRect(0, 0, 30, 30), "dlg3DSwap", true},
                             {C3DMergeDlg::ITEM_SIDE_BY_SIDE, wxRect(50, 0, 30, 30), "dlg3DLeftRight", true},
                             {C3DMergeDlg::ITEM_ANAGLYPH, wxRect(80, 0, 30, 30), "dlg3DRedBlue", true},
                             {C3DMergeDlg::ITEM_ALIGN_TEXT, wxRect(120, 0, bar.m_rectInParent.width - 120, 30), "",
                              false},
                         };
                         for (const auto& item : rgItems)
                         {
                             const auto pItem = bar.GetItem(item.nID);
                             ASSERT_TRUE(pItem);
                             EXPECT_EQ(item.rect, pItem->rect);
                             // An empty key means that the item has no tip; it is compared with an
                             // empty text and not looked up in the string table.
                             EXPECT_EQ(std::wstring(*item.pszTip ? Str(item.pszTip) : L""), pItem->szTip);
                             EXPECT_EQ(item.bIcon, pItem->imgIcon.m_pBits != nullptr);
                         }
                         EXPECT_TRUE(bar.GetItem(C3DMergeDlg::ITEM_ALIGN_TEXT)->imgText.m_pBits) << "the hint";
                         EXPECT_EQ(C3DMergeDlg::ICON_COUNT, dlg.GetIcons().Size());
                         EXPECT_TRUE(dlg.GetMerge().IsAnaglyph()) << "the dialog opens on the anaglyph";
                         EXPECT_EQ(std::pair(false, true), checks());
                         // The click comes last in the step, so the checks above see the state on
                         // opening and the next step sees the new mode.
                         ClickItem(dlg, C3DMergeDlg::ITEM_SIDE_BY_SIDE);
                     })
                 .Do("side by side",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_FALSE(dlg.GetMerge().IsAnaglyph());
                         EXPECT_EQ(std::pair(true, false), checks());
                         ClickItem(dlg, C3DMergeDlg::ITEM_SWAP);
                     })
                 .Do("swap keeps the mode",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Swapping exchanges the views only: side by side stays checked although
                         // the picture is made again from exchanged photos.
                         EXPECT_EQ(std::pair(true, false), checks());
                         ClickItem(dlg, C3DMergeDlg::ITEM_ANAGLYPH);
                     })
                 .Do("anaglyph again",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_TRUE(dlg.GetMerge().IsAnaglyph());
                         EXPECT_EQ(std::pair(false, true), checks());
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
}

// ==================================================================== the preview

TEST_F(Merge3DDlgTest, TheAnaglyphFillsThePreviewAreaByItsShapeWithBlackRoundIt)
{
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("look",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         const wxRect area = dlg.GetPreviewArea();
                         EXPECT_EQ(dlg.GetCtrlInfo(C3DMergeDlg::IDC_PREVIEW)->rect, area);
                         // The overlap of offset (5, -3) is 315 x 197: wider than the area, so it fills the width.
                         const int rw = W - DX, rh = H + DY;
                         // Compares the two shapes, rw / rh against width / height, by cross
                         // multiplication, which loses nothing to integer division; 64 bits keep
                         // the products from overflowing.
                         ASSERT_GT(int64_t(rw) * area.height, int64_t(rh) * area.width);
                         // The full width is used and the height follows the overlap's shape,
                         // rounded down. An area 630 wide would give 630 * 197 / 315 = 394 rows.
                         const int nHeight = area.width * rh / rw;
                         // The rows left over are halved to centre the picture. When their number
                         // is odd, the extra black row lies below it.
                         const wxRect expected(area.x, area.y + (area.height - nHeight) / 2, area.width, nHeight);
                         // With one picture shown, the part that can be picked and the whole
                         // picture are the same rectangle. Side by side they differ.
                         EXPECT_EQ(expected, dlg.GetDisplayRect());
                         EXPECT_EQ(expected, dlg.GetDisplayImageRect());
                         const auto pShown = CSpriteHarness::RenderNow(dlg);
                         ASSERT_TRUE(pShown);
                         CSpriteHarness::WritePng(*pShown, "Merge3DDlg-anaglyph");
                         const CHalvicImage8& display = *dlg.GetDisplayImage();
                         // Wrong pixels are counted and reported once, since an EXPECT for each
                         // pixel could print thousands of messages. A pixel that is both
                         // transparent and drawn wrongly counts twice.
                         int nWrong = 0;
                         for (uint32_t y = 0; y < display.m_nHeight; ++y)
                             for (uint32_t x = 0; x < display.m_nWidth; ++x)
                             {
                                 const CPixel8 p = display.GetPixel(int(x), int(y));
                                 nWrong += p.a != 255;
                                 nWrong += !(pShown->GetPixel(expected.x + int(x), expected.y + int(y)) == p);
                             }
                         EXPECT_EQ(0, nWrong) << "the display picture, opaque, where the display rectangle says";
                         // Black above and below the picture, inside the area.
                         for (const wxPoint pt : {wxPoint(area.x, area.y), wxPoint(area.x + area.width - 1, area.y),
                                                  wxPoint(area.x + area.width / 2, expected.y - 1),
                                                  wxPoint(area.x + 3, expected.y + expected.height),
                                                  wxPoint(area.x, area.y + area.height - 1)})
                             EXPECT_EQ(CPixel8(0, 0, 0, 255), pShown->GetPixel(pt.x, pt.y)) << pt.x << "," << pt.y;
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(Merge3DDlgTest, SideBySideShowsBothHalvesAndOnlyTheLeftOnePicksABlock)
{
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg));
    // A copy from before any click, against which both the ignored and the accepted click are
    // measured.
    const CRectI blockBefore = dlg.GetMerge().Block();
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("side by side", [&](CSpriteHarness&, CPopupSprite&) { dlg.SetAnaglyph(false); })
                 .Do("look",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         const wxRect area = dlg.GetPreviewArea();
                         const wxRect half = dlg.GetDisplayRect();
                         const wxRect whole = dlg.GetDisplayImageRect();
                         // The display rectangle covers the left half only, while the image
                         // rectangle spans both. Points in the picture's right half are thus
                         // outside the first and inside the second.
                         EXPECT_EQ(2 * half.width, whole.width);
                         EXPECT_EQ(half.x, whole.x);
                         EXPECT_EQ(half.height, whole.height);
                         // One column may stay unused, because two equal halves make an even
                         // width: an area of 401 columns holds two halves of 200.
                         EXPECT_LE(area.width - 1, whole.width) << "twice the overlap is wide: it fills the width";
                         const auto pShown = CSpriteHarness::RenderNow(dlg);
                         ASSERT_TRUE(pShown);
                         CSpriteHarness::WritePng(*pShown, "Merge3DDlg-sidebyside");
                         // The two halves show the two views: mostly alike, not the same.
                         const CHalvicImage8& display = *dlg.GetDisplayImage();
                         const auto pLeft = Crop(display, 0, 0, half.width, half.height);
                         const auto pRight = Crop(display, half.width, 0, half.width, half.height);
                         ASSERT_TRUE(pLeft && pRight);
                         // By the usual formula for 8-bit levels, 20 dB is a root mean square
                         // error of 25.5 levels and 60 dB one of about 0.26. Misaligned views
                         // would tend towards the first bound, one view shown twice would pass the
                         // second.
                         EXPECT_GT(Psnr(*pLeft, *pRight), 20.0) << "the same scene, aligned";
                         EXPECT_LT(Psnr(*pLeft, *pRight), 60.0) << "two views, not one twice";

                         // The crosshair only on the left half, inside its tenth.
                         const wxPoint ptLeft(half.x + half.width / 2, half.y + half.height / 2);
                         const wxPoint ptRight(half.x + half.width + half.width / 2, ptLeft.y);
                         // A twentieth of the width is the middle of the outer tenth: in a half
                         // 200 wide the point lies at column 10, and the part that picks starts
                         // near column 20.
                         const wxPoint ptEdge(half.x + half.width / 20, ptLeft.y);
                         EXPECT_TRUE(dlg.IsPickPoint(ptLeft));
                         EXPECT_FALSE(dlg.IsPickPoint(ptRight));
                         EXPECT_FALSE(dlg.IsPickPoint(ptEdge)) << "the outer tenth does not pick";
                         EXPECT_TRUE(dlg.OnSetCursor(ptLeft));
                         EXPECT_EQ(wxCURSOR_CROSS, h.GetStandardCursor());
                         // The click on the right half has to come before the one on the left,
                         // while the block is still the one from the start.
                         h.Click(dlg, ptRight);
                         h.Pump();
                         EXPECT_EQ(blockBefore, dlg.GetMerge().Block()) << "the right half picks nothing";
                         // The cursor was a cross just before, so finding the arrow here shows
                         // that leaving the left half really changes it back.
                         dlg.OnSetCursor(ptRight);
                         EXPECT_EQ(wxCURSOR_ARROW, h.GetStandardCursor());
                         // A fifth of the width right of the middle is at 0.7 of the half, well
                         // within the part that picks.
                         h.Click(dlg, ptLeft + wxPoint(half.width / 5, 0));
                         h.Pump();
                         EXPECT_NE(blockBefore, dlg.GetMerge().Block()) << "the left half picks";
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(Merge3DDlgTest, AClickCentresTheBlockOnTheReferencePointClampedInsideTheViewAndAlignsAgain)
{
    // A photo pair as the album gives it, and a small one whose block (8 x 8) round a point near the picked part's
    // edge would reach out of the view. The search window of the small pair is too narrow to find its shift.
    const struct
    {
        int nWidth;
        int nHeight;
        // Says whether the offset is checked after each click. The pair where it is false has to
        // show at least one clamped block instead.
        bool bShiftFound;
    } rgPairs[] = {{W, H, true}, {24, 16, false}};
    for (const auto& pair : rgPairs)
    {
        SCOPED_TRACE(pair.nWidth);
        C3DMergeDlg dlg;
        ASSERT_TRUE(Open(dlg, Photo("left", 0, 0, pair.nWidth, pair.nHeight),
                         Photo("right", DX, DY, pair.nWidth, pair.nHeight)));
        // Half the block's side: the block reaches 4 pixels to each side of the point, 8 x 8 in
        // all. The expected rectangles below are worked out from it.
        const int f = dlg.GetMerge().BlockHalf();
        ASSERT_EQ(4, f);
        const int nW = pair.nWidth, nH = pair.nHeight;
        // Counts the clicks whose block would leave the view, so the clamping cannot go untested
        // without notice.
        int nClamped = 0;
        m_env.m_h.RunModal(
            dlg,
            CModalScript()
                .Do("clicks",
                    [&](CSpriteHarness& h, CPopupSprite&) {
                        // Points across the picked part, in tenths of the display rectangle.
                        for (const wxPoint tenths : {wxPoint(3, 2), wxPoint(8, 7), wxPoint(1, 1), wxPoint(9, 9)})
                        {
                            // Read again for each point, because a click aligns the pair again.
                            // Another offset means another overlap and so another display
                            // rectangle.
                            const wxRect d = dlg.GetDisplayRect();
                            CRectI rcRef;
                            dlg.GetMerge().GetOverlap(&rcRef, nullptr);
                            auto at = [](int nStart, int nSize, int nTenths) {
                                // The points at one and nine tenths lie on the border of the part
                                // that picks, so they are moved one pixel inwards. With start 10
                                // and size 300 they fall on 41 and 279.
                                return nStart + nSize * nTenths / 10 + (nTenths == 1 ? 1 : nTenths == 9 ? -1 : 0);
                            };
                            const wxPoint pt(at(d.x, d.width, tenths.x), at(d.y, d.height, tenths.y));
                            ASSERT_TRUE(dlg.IsPickPoint(pt)) << pt.x << "," << pt.y;
                            // Scales from the display to the overlap and then adds the overlap's
                            // place in the reference view. For offset (5, -3) that place is (0,
                            // 3): 100 rows down in a display 394 high give 100 * 197 / 394 + 3 =
                            // 53.
                            const int ix = (pt.x - d.x) * rcRef.width / d.width + rcRef.x;
                            const int iy = (pt.y - d.y) * rcRef.height / d.height + rcRef.y;
                            nClamped += ix - f < 0 || iy - f < 0 || ix + f > nW || iy + f > nH;
                            // The depth before the click is the measure, so the check holds
                            // whatever the depth was when the step began.
                            const int nDepth = h.GetWaitCursorDepth();
                            h.Click(dlg, pt);
                            h.Pump();
                            EXPECT_EQ(nDepth, h.GetWaitCursorDepth()) << "the busy indicator is gone again";
                            // The block keeps its full size and is moved, not cut. In a view 16
                            // high a point at row 14 would reach to 18, so the top is held at 16 -
                            // 8 = 8 and the block covers rows 8 to 15.
                            EXPECT_EQ(CRectI(std::clamp(ix - f, 0, nW - 2 * f), std::clamp(iy - f, 0, nH - 2 * f),
                                             2 * f, 2 * f),
                                      dlg.GetMerge().Block())
                                << pt.x << "," << pt.y;
                            if (pair.bShiftFound)
                            {
                                EXPECT_EQ(DX, dlg.GetMerge().OffsetX());
                                EXPECT_EQ(DY, dlg.GetMerge().OffsetY());
                            }
                        }
                    })
                .Click(CDialogSprite::ID_CANCEL));
        if (!pair.bShiftFound)
            EXPECT_GT(nClamped, 0) << "the small pair has blocks that are kept inside the view";
    }
}

// ==================================================================== swap and saving

TEST_F(Merge3DDlgTest, SwapNegatesTheOffsetAndPutsTheFormerSecondPhotoFirstInTheFile)
{
    C3DMergeDlg dlg;
    // The right view a little brighter, so the file tells the two apart.
    ASSERT_TRUE(OpenPair(dlg, DX, DY, RIGHT_LIFT));
    // The addresses are taken before the swap. They show afterwards that the same two images
    // changed places, and they still serve for the expected crops after the dialog has closed, as
    // dlg lives to the end of the test.
    const CHalvicImage8* pFirst = dlg.GetMerge().Reference();
    const CHalvicImage8* pSecond = dlg.GetMerge().SecondView();
    const std::string szOut = m_env.m_dir.File("pair.mpo");
    Answer(Wide(szOut));
    const int nEnd = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("swap", [&](CSpriteHarness&, CPopupSprite&) { ClickItem(dlg, C3DMergeDlg::ITEM_SWAP); })
                 .Do("swapped",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(pSecond, dlg.GetMerge().Reference());
                         EXPECT_EQ(pFirst, dlg.GetMerge().SecondView());
                         EXPECT_EQ(-DX, dlg.GetMerge().OffsetX());
                         EXPECT_EQ(-DY, dlg.GetMerge().OffsetY());
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nEnd);
    ASSERT_EQ(1u, m_rgRequests.size());
    EXPECT_TRUE(m_rgRequests[0].bSave) << "asks before overwriting";
    // The proposed name still comes from the left photo, although the swap has put the other one
    // first.
    EXPECT_EQ(L"left.mpo", m_rgRequests[0].szName);
    EXPECT_EQ(Wide(m_env.m_dir.Path() + "/"), m_rgRequests[0].szFolder);
    EXPECT_EQ(std::wstring(Str("mpofile")), m_rgRequests[0].szWildcard);
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());

    CHalvicImage8 first, second;
    DecodeMpo(szOut, &first, &second);
    // Offset (-5, 3): the common area is 315 x 197, at (5, 0) of the former second photo and (0, 3) of the first.
    const auto pExpectFirst = Crop(*pSecond, DX, 0, W - DX, H + DY);
    const auto pExpectSecond = Crop(*pFirst, 0, -DY, W - DX, H + DY);
    ASSERT_TRUE(pExpectFirst && pExpectSecond);
    // 38 dB is a root mean square error of about 3.2 levels, which leaves room for the loss of
    // JPEG coding but not for a wrong crop or the wrong photo.
    EXPECT_GT(Psnr(*pExpectFirst, first), 38.0) << "the file's first image is the former second photo";
    EXPECT_GT(Psnr(*pExpectSecond, second), 38.0);
    // The cross check. The lift of 12 levels alone brings two otherwise equal pictures down to
    // about 26.5 dB, below this bound, so the two photos cannot be mistaken for each other.
    EXPECT_LT(Psnr(*pExpectSecond, first), 30.0);
}

TEST_F(Merge3DDlgTest, OffsetZeroWritesBothPhotosUncropped)
{
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg, 0, 0));
    // Asserted first, because the sizes below follow from a zero offset only; any other would crop
    // both images.
    ASSERT_EQ(0, dlg.GetMerge().OffsetX());
    ASSERT_EQ(0, dlg.GetMerge().OffsetY());
    const std::string szOut = m_env.m_dir.File("same.mpo");
    Answer(Wide(szOut));
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK)));
    CHalvicImage8 first, second;
    DecodeMpo(szOut, &first, &second);
    EXPECT_EQ(uint32_t(W), first.m_nWidth);
    EXPECT_EQ(uint32_t(H), first.m_nHeight);
    EXPECT_EQ(uint32_t(W), second.m_nWidth);
    EXPECT_EQ(uint32_t(H), second.m_nHeight);
}

TEST_F(Merge3DDlgTest, ACancelledFileDialogClosesWithoutWriting)
{
    C3DMergeDlg dlg;
    ASSERT_TRUE(OpenPair(dlg));
    Answer(L"");
    // The dialog ends with OK even though no file was chosen, so the end code alone does not tell
    // whether something was saved.
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK)));
    // Shows that the file dialog was really asked; without this, an OK that skips saving would
    // pass as well.
    EXPECT_EQ(1u, m_rgRequests.size());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "nothing to report";
    for (const auto& entry : std::filesystem::directory_iterator(m_env.m_dir.Path()))
        EXPECT_NE(".mpo", entry.path().extension().string()) << entry.path();
}

TEST_F(Merge3DDlgTest, ASaveThatFailsIsShownAsUnexpectAndWritesNothing)
{
    const std::string szLocked = m_env.m_dir.File("locked");
    std::filesystem::create_directory(szLocked);
    // Serves two cases: as a plain file in the place of a folder, and as an existing target whose
    // content has to survive a failed save.
    const std::string szExisting = m_env.m_dir.File("old.mpo");
    {
        FILE* pFile = std::fopen(szExisting.c_str(), "wb");
        ASSERT_TRUE(pFile);
        std::fputs("old", pFile);
        std::fclose(pFile);
    }
    struct CASE
    {
        const char* pszCase;
        std::string szPath;
        std::string szTemplate;
    };
    // The first two cases fail because of the target's folder. The third has a target that could
    // be written and fails for its template only, which shows that the old file is not touched
    // before the new one is ready.
    std::vector<CASE> rgCases = {
        {"a folder that is not there", m_env.m_dir.File("gone/pair.mpo"), TemplatePath()},
        {"a file where the folder should be", szExisting + "/pair.mpo", TemplatePath()},
        {"no template: an existing file stays", szExisting, m_env.m_dir.File("missing.dat")},
    };
    // Write permission means nothing to the superuser.
    if (geteuid() != 0)
        rgCases.push_back({"a folder without write permission", szLocked + "/pair.mpo", TemplatePath()});
    // Taken away only after the folder has been made. Reading and entering stay allowed, so what
    // the case meets is the missing right to create a file.
    std::filesystem::permissions(szLocked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        // The list of shown messages is static and outlives each round, so it is cleared for the
        // count of one below to hold.
        CDialogTestEnv::s_rgShown.clear();
        C3DMergeDlg dlg;
        ASSERT_TRUE(OpenPair(dlg));
        // Replaces the shipped template that OpenPair has just set, so it has to follow that call.
        dlg.GetMerge().SetTemplatePath(Wide(c.szTemplate));
        Answer(Wide(c.szPath));
        EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK)));
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("unexpect")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
        EXPECT_EQ(0, m_env.m_h.GetWaitCursorDepth()) << "the busy indicator is gone";
    }
    // Given back before the temp folder is cleaned up, since entries can be removed from a folder
    // only with write permission on it.
    std::filesystem::permissions(szLocked, std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty(szLocked)) << "no file, no temp file left";
    // The save does not create a missing folder on its way to failing.
    EXPECT_FALSE(std::filesystem::exists(m_env.m_dir.File("gone")));
    std::vector<uint8_t> rgOld;
    ASSERT_TRUE(ReadFileBytes(szExisting.c_str(), 100, rgOld));
    EXPECT_EQ(std::string("old"), std::string(rgOld.begin(), rgOld.end()));
}
