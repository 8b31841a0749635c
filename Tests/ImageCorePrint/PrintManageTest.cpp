// The print manager without a printer: unit conversions, the fitting rule on A4, the default crop, the prepared
// photo, the page setup and the roads from a photo file or a prepared bitmap to a sheet or a recorded page.
#include "Lib/ImageCore/PrintManage/PrintManage.h"

#include "Lib/ImageCore/PrintManage/PrintDialog.h"
#include "Lib/ImageCore/RectEdges.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace TestImages;

namespace
{
const CPixel8 WHITE(255, 255, 255, 255);
const CPixel8 RED(255, 0, 0, 255);
const CPixel8 BLUE(0, 0, 255, 255);
const CPixel8 GREY(128, 128, 128, 255);

// A manager whose page setup chose A4 on the recording backend.
struct A4_MANAGER
{
    explicit A4_MANAGER(int nDpi = 600) : backend(nDpi, /*bKeepPixels=*/false), manage(nullptr, &backend)
    {
        EXPECT_TRUE(manage.SetPrinter());
    }
    CRecordingPrintBackend backend;
    CPrintManage manage;
};

// Each pixel says where it came from: red = column, green = row.
std::unique_ptr<CHalvicImage8> PositionImage(uint32_t nWidth, uint32_t nHeight)
{
    auto pImg = Flat8(nWidth, nHeight, WHITE);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            pImg->PutPixel(int(x), int(y), CPixel8(uint8_t(x), uint8_t(y), 7, 255));
    return pImg;
}

CPixel8 At(int x, int y)
{
    return CPixel8(uint8_t(x), uint8_t(y), 7, 255);
}

// A photo file whose left half is red and right half blue.
std::wstring WriteRedBluePhoto(const CTempDir& dir, const char* szName, uint32_t nWidth, uint32_t nHeight)
{
    auto pImg = Flat8(nWidth, nHeight, RED);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = nWidth / 2; x < nWidth; ++x)
            pImg->PutPixel(int(x), int(y), BLUE);
    const std::wstring szPath = S2W(dir.File(szName));
    EXPECT_TRUE(pImg->SaveToFile(szPath.c_str(), /*bWithAlpha=*/false));
    return szPath;
}
} // namespace

TEST(PrintManageUnits, InchesAndDotsConvertExactly)
{
    EXPECT_EQ(CPrintManage::InchToDot(4.0), 1016);
    EXPECT_EQ(CPrintManage::InchToDot(1.0 / 3), 84);
    EXPECT_EQ(CPrintManage::InchToDot(-1.0 / 3), -84); // toward zero
    EXPECT_DOUBLE_EQ(CPrintManage::GetInch(1016), 1016 / 100.0 / 2.5399999618530273);
    for (int n = 0; n <= 100000; ++n)
        ASSERT_EQ(CPrintManage::InchToDot(CPrintManage::GetInch(n)), n) << "dots " << n;
}

TEST(PrintManageUnits, HostileInchesGiveNoUndefinedCast)
{
    EXPECT_EQ(CPrintManage::InchToDot(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(CPrintManage::InchToDot(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(CPrintManage::InchToDot(-1e300), std::numeric_limits<int>::min());
}

TEST(PrintManageSetup, A4PageSetupGivesPaperAndPrinterSizes)
{
    A4_MANAGER a4;
    double dWidth = 0, dHeight = 0;
    a4.manage.GetPaperSize(dWidth, dHeight);
    EXPECT_NEAR(dWidth, 8.26772, 1e-5);
    EXPECT_NEAR(dHeight, 11.69291, 1e-5);
    EXPECT_EQ(a4.manage.GetTotalPaperSize(), CSizeI(2100, 2970));
    EXPECT_EQ(a4.manage.GetPrintLogicalPixelX(), 600);
    EXPECT_EQ(a4.manage.GetPrintLogicalPixelY(), 600);
    EXPECT_EQ(a4.manage.m_nPhyX, 4961);
    EXPECT_EQ(a4.manage.m_nPhyY, 7016);
    EXPECT_EQ(a4.manage.GetPrinterPage(), a4.backend.GetPrinterPage());
}

TEST(PrintManageSetup, CancelledPageSetupKeepsTheEarlierOne)
{
    CRecordingPrintBackend backend(/*nDpi=*/300);
    CPrintManage manage(nullptr, &backend);
    backend.m_bConfirmSetup = false;
    EXPECT_FALSE(manage.SetPrinter());
    EXPECT_EQ(manage.GetTotalPaperSize(), CSizeI(0, 0));
    EXPECT_EQ(manage.m_nPhyX, 0);

    backend.m_bConfirmSetup = true;
    ASSERT_TRUE(manage.SetPrinter());
    backend.m_bConfirmSetup = false;
    EXPECT_FALSE(manage.SetPrinter());
    EXPECT_EQ(manage.GetTotalPaperSize(), CSizeI(2100, 2970));
    EXPECT_EQ(manage.GetPrintLogicalPixelX(), 300);
}

TEST(PrintManageSetup, ProgramBackendIsUsedWhenNoneIsGiven)
{
    {
        CScopedPrintBackend backend;
        CPrintManage manage(nullptr);
        EXPECT_TRUE(manage.SetPrinter());
        EXPECT_EQ(backend->m_nSetupCalls, 1);
    }
    CPrintManage manage(nullptr); // nothing installed: as if the user cancelled
    EXPECT_FALSE(manage.SetPrinter());
}

TEST(PrintManageFit, BestSizeOnA4)
{
    struct CASE
    {
        const char* szName;
        double dWidth, dHeight;
        int nCount;
        CSizeI sizeCell;
    };
    const CASE rgCases[] = {
        {"4x6 halves the paper once", 4, 6, 2, CSizeI(2100, 1485)},
        {"2x3 ends in an eighth", 2, 3, 8, CSizeI(1050, 742)},
        {"1x1 ends in a 64th", 1, 1, 64, CSizeI(262, 371)},
        {"6x4 is the 4x6 turned", 6, 4, 2, CSizeI(2100, 1485)},
    };
    A4_MANAGER a4;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CSizeI sizeCell;
        CRectI rtPhoto;
        EXPECT_EQ(a4.manage.FindBestSize(c.dWidth, c.dHeight, &sizeCell, &rtPhoto), c.nCount);
        EXPECT_EQ(sizeCell, c.sizeCell);
        // The photo lies inside its cell.
        EXPECT_GE(rtPhoto.x, 0);
        EXPECT_GE(rtPhoto.y, 0);
        EXPECT_LE(rtPhoto.Right(), sizeCell.width);
        EXPECT_LE(rtPhoto.Bottom(), sizeCell.height);
    }
    CRectI rtPhoto;
    a4.manage.FindBestSize(4, 6, nullptr, &rtPhoto);
    EXPECT_EQ(rtPhoto, CRectI(288, 234, 1524, 1017)); // turned and centred in the top half
}

TEST(PrintManageFit, PhotoLargerThanThePaperTakesTheWholePaper)
{
    A4_MANAGER a4;
    CSizeI sizeCell;
    const CRectI rtUntouched(1, 2, 3, 4);
    CRectI rtPhoto = rtUntouched;
    EXPECT_EQ(a4.manage.FindBestSize(9, 12, &sizeCell, &rtPhoto), 1);
    EXPECT_EQ(sizeCell, CSizeI(2100, 2970));
    EXPECT_EQ(rtPhoto, rtUntouched);
}

TEST(PrintManageFit, SizesNotAboveZeroGiveNoCells)
{
    A4_MANAGER a4;
    const double rgBad[][2] = {{0, 6}, {4, 0}, {-4, 6}, {std::nan(""), 6}, {0.001, 0.001}};
    for (const auto& size : rgBad)
    {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        CSizeI sizeCell(7, 7);
        EXPECT_EQ(a4.manage.FindBestSize(size[0], size[1], &sizeCell, nullptr), 0);
        EXPECT_EQ(sizeCell, CSizeI(7, 7));
    }
    CPrintManage noPaper(nullptr, &a4.backend); // before any page setup the paper has no size
    EXPECT_EQ(noPaper.FindBestSize(4, 6, nullptr, nullptr), 0);
}

TEST(PrintManageFit, PhotoOfTheAreasExactSizeDoesNotFit)
{
    const CRectI rtUntouched(9, 9, 9, 9);
    CRectI rtPhoto = rtUntouched;
    bool bCanHalve = true;
    EXPECT_EQ(CPrintManage::PutPhoto(CSizeI(1016, 1524), CRectI(0, 0, 1016, 1524), &rtPhoto, bCanHalve), -1.0);
    EXPECT_FALSE(bCanHalve);
    EXPECT_EQ(rtPhoto, rtUntouched);
    // Turned to the area's orientation, one dot of room each way is enough to fit, not to halve.
    EXPECT_EQ(CPrintManage::PutPhoto(CSizeI(1524, 1016), CRectI(0, 0, 1017, 1525), &rtPhoto, bCanHalve), 1.0);
    EXPECT_FALSE(bCanHalve);
    EXPECT_EQ(rtPhoto, CRectI(0, 0, 1017, 1525));
}

TEST(PrintManageCrop, DefaultCropPadsThePhotoToThePrintProportions)
{
    CRecordingPrintBackend backend;
    CPrintManage manage(nullptr, &backend);
    ASSERT_TRUE(manage.m_PhotoBmp.Create(3000, 2000));
    // 1000 / 1000 is not above 3000 / 2000: the height grows by 1000, half above and half below.
    EXPECT_EQ(manage.GetDefaultCrop(CRectI(0, 0, 1000, 1000)), RectFromEdges(0, -500, 3000, 2500));
    // A wider print rectangle grows the width instead.
    EXPECT_EQ(manage.GetDefaultCrop(CRectI(0, 0, 2000, 1000)), RectFromEdges(-500, 0, 3500, 2000));
    // A portrait rectangle is compared with the photo turned: 1 : 2 upright is 4000 x 2000 lying down.
    EXPECT_EQ(manage.GetDefaultCrop(CRectI(0, 0, 1000, 2000)), RectFromEdges(-500, 0, 3500, 2000));
    // Same proportions: the photo itself.
    EXPECT_EQ(manage.GetDefaultCrop(CRectI(5, 5, 300, 200)), CRectI(0, 0, 3000, 2000));
    // An empty print rectangle divides by nothing: the whole photo.
    EXPECT_EQ(manage.GetDefaultCrop(CRectI(0, 0, 0, 100)), CRectI(0, 0, 3000, 2000));
}

TEST(PrintManageCrop, TurnedCropStartsAtTheCropsTopRight)
{
    CRecordingPrintBackend backend;
    CPrintManage manage(nullptr, &backend);
    ASSERT_TRUE(manage.m_PhotoBmp.DuplicateFrom(PositionImage(6, 4).get()));
    CHalvicImage8 out;
    // The whole landscape photo for a portrait print rectangle: a quarter turn anticlockwise.
    ASSERT_TRUE(manage.PrepareRawImage(&out, CRectI(0, 0, 100, 200), CRectI(0, 0, 1000, 1000)));
    ASSERT_EQ(out.m_nWidth, 4u);
    ASSERT_EQ(out.m_nHeight, 6u);
    EXPECT_EQ(out.GetPixel(0, 0), At(5, 0));  // crop's top-right
    EXPECT_EQ(out.GetPixel(0, 5), At(0, 0));  // crop's top-left at the bottom-left
    EXPECT_EQ(out.GetPixel(3, 5), At(0, 3));  // crop's bottom-left at the bottom-right
    EXPECT_EQ(out.GetPixel(3, 0), At(5, 3));

    // Upright: a plain cut; the part of the crop left of the photo is opaque white.
    ASSERT_TRUE(manage.PrepareRawImage(&out, CRectI(0, 0, 200, 100), CRectI(-500, 250, 1500, 500)));
    ASSERT_EQ(out.m_nWidth, 9u); // columns -3 .. 5
    ASSERT_EQ(out.m_nHeight, 2u); // rows 1 .. 2
    EXPECT_EQ(out.GetPixel(0, 0), WHITE);
    EXPECT_EQ(out.GetPixel(2, 1), WHITE);
    EXPECT_EQ(out.GetPixel(3, 0), At(0, 1));
    EXPECT_EQ(out.GetPixel(8, 1), At(5, 2));
}

TEST(PrintManageCrop, DefaultCropLeavesWhiteBandsOutsideThePhoto)
{
    CRecordingPrintBackend backend;
    CPrintManage manage(nullptr, &backend);
    ASSERT_TRUE(manage.m_PhotoBmp.DuplicateFrom(PositionImage(6, 4).get()));
    manage.m_PhotoBmp.PutPixel(0, 0, CPixel8(1, 2, 3, 0)); // a transparent photo pixel stays as it is
    CHalvicImage8 out;
    ASSERT_TRUE(manage.PrepareRawImage(&out, CRectI(0, 0, 100, 100), CRectI(0, 0, 0, 0)));
    ASSERT_EQ(out.m_nWidth, 6u);
    ASSERT_EQ(out.m_nHeight, 6u);
    for (int x = 0; x < 6; ++x)
    {
        EXPECT_EQ(out.GetPixel(x, 0), WHITE);
        EXPECT_EQ(out.GetPixel(x, 5), WHITE);
    }
    EXPECT_EQ(out.GetPixel(0, 1), CPixel8(1, 2, 3, 0));
    EXPECT_EQ(out.GetPixel(5, 4), At(5, 3));
}

TEST(PrintManageCrop, NoPhotoOrEmptyCropIsRefused)
{
    CRecordingPrintBackend backend;
    CPrintManage manage(nullptr, &backend);
    CHalvicImage8 out;
    EXPECT_FALSE(manage.PrepareRawImage(&out, CRectI(0, 0, 10, 10), CRectI(0, 0, 0, 0)));
    ASSERT_TRUE(manage.m_PhotoBmp.DuplicateFrom(PositionImage(6, 4).get()));
    EXPECT_FALSE(manage.PrepareRawImage(&out, CRectI(0, 0, 10, 10), CRectI(500, 0, -100, 1000)));
    EXPECT_FALSE(manage.PrepareRawImage(nullptr, CRectI(0, 0, 10, 10), CRectI(0, 0, 0, 0)));
}

TEST(PrintManageImage, RowsTurnUpsideDown)
{
    auto pImg = PositionImage(3, 3);
    CPrintManage::SwapBitmapUpDown(pImg.get());
    EXPECT_EQ(pImg->GetPixel(0, 0), At(0, 2));
    EXPECT_EQ(pImg->GetPixel(2, 1), At(2, 1)); // the middle row stays
    EXPECT_EQ(pImg->GetPixel(1, 2), At(1, 0));
    CPrintManage::SwapBitmapUpDown(nullptr);
}

TEST(PrintManageImage, ResizeAveragesWhenShrinkingAndRefusesNoSize)
{
    auto pSrc = Checker8(40, 20, 1, WHITE, CPixel8(0, 0, 0, 255));
    CHalvicImage8 dst;
    ASSERT_TRUE(CPrintManage::ResizeImage(pSrc.get(), &dst, CRectI(100, 100, 10, 5)));
    ASSERT_EQ(dst.m_nWidth, 10u);
    ASSERT_EQ(dst.m_nHeight, 5u);
    // A 1-pixel checker shrunk fourfold is grey, not the black or white a point sample would give.
    EXPECT_NEAR(dst.GetPixel(4, 2).r, 127, 1);
    ASSERT_TRUE(CPrintManage::ResizeImage(pSrc.get(), &dst, CRectI(0, 0, 80, 40)));
    EXPECT_EQ(dst.m_nWidth, 80u);
    EXPECT_FALSE(CPrintManage::ResizeImage(pSrc.get(), &dst, CRectI(0, 0, 0, 5)));
    CHalvicImage8 empty;
    EXPECT_FALSE(CPrintManage::ResizeImage(&empty, &dst, CRectI(0, 0, 5, 5)));
}

// The sheet road at 60 dpi: a 2 x 1 inch print one inch from the paper's top-left corner.
TEST(PrintManageByFile, PhotoFileLandsInTheSheetBitmap)
{
    CTempDir dir;
    const std::wstring szPath = WriteRedBluePhoto(dir, "photo.png", 40, 20);
    A4_MANAGER a4(/*nDpi=*/60);
    ASSERT_EQ(a4.manage.m_nPhyX, 497);
    ASSERT_EQ(a4.manage.m_nPhyY, 702);
    auto pSheet = Flat8(497, 702, GREY);
    const CRectI rtPrint(254, 254, 508, 254);
    ASSERT_TRUE(a4.manage.PrintPhotoByFile(szPath.c_str(), rtPrint, CRectI(), nullptr, pSheet.get()));
    // Edges scaled by 497 / 2100 across and 702 / 2970 down, each truncated: columns 60..179, rows 60..119.
    const CRectI rtOut = RectFromEdges(60, 60, 180, 120);
    for (int y = 0; y < 702; ++y)
        for (int x = 0; x < 497; ++x)
        {
            const bool bInside = x >= rtOut.Left() && x < rtOut.Right() && y >= rtOut.Top() && y < rtOut.Bottom();
            const CPixel8 pxWant = !bInside ? GREY : (x < rtOut.x + rtOut.width / 2 ? RED : BLUE);
            ASSERT_EQ(pSheet->GetPixel(x, y), pxWant) << "at " << x << ", " << y;
        }
    EXPECT_STREQ(a4.manage.m_szPhotoPath, szPath.c_str());
}

TEST(PrintManageByFile, SamePathIsReadOnceAndAFailedReadKeepsTheHeldPhoto)
{
    CTempDir dir;
    const std::wstring szPath = WriteRedBluePhoto(dir, "photo.png", 40, 20);
    A4_MANAGER a4(/*nDpi=*/60);
    auto pSheet = Flat8(497, 702, GREY);
    const CRectI rtPrint(254, 254, 508, 254);
    ASSERT_TRUE(a4.manage.PrintPhotoByFile(szPath.c_str(), rtPrint, CRectI(), nullptr, pSheet.get()));
    ASSERT_EQ(std::remove(W2S(szPath).c_str()), 0);
    // The file is gone: the held photo serves the same path again.
    EXPECT_TRUE(a4.manage.PrintPhotoByFile(szPath.c_str(), rtPrint, CRectI(), nullptr, pSheet.get()));

    const std::wstring szMissing = S2W(dir.File("missing.png"));
    EXPECT_FALSE(a4.manage.PrintPhotoByFile(szMissing.c_str(), rtPrint, CRectI(), nullptr, pSheet.get()));
    EXPECT_STREQ(a4.manage.m_szPhotoPath, szPath.c_str());
    EXPECT_EQ(a4.manage.m_PhotoBmp.m_nWidth, 40u);
    // Paths differing only in case are different files here.
    std::wstring szUpper = szPath;
    std::transform(szUpper.begin(), szUpper.end(), szUpper.begin(), towupper);
    EXPECT_FALSE(a4.manage.PrintPhotoByFile(szUpper.c_str(), rtPrint, CRectI(), nullptr, pSheet.get()));
}

TEST(PrintManageByFile, BadTargetsAreRefusedWithoutWriting)
{
    CTempDir dir;
    const std::wstring szPath = WriteRedBluePhoto(dir, "photo.png", 40, 20);
    A4_MANAGER a4(/*nDpi=*/60);
    auto pSheet = Flat8(497, 702, GREY);
    auto pUntouched = Flat8(497, 702, GREY);
    struct CASE
    {
        const char* szName;
        CRectI rtPrint;
    };
    const CASE rgCases[] = {
        {"past the right edge", CRectI(1900, 254, 508, 254)},
        {"above the top", CRectI(254, -100, 508, 254)},
        {"no size", CRectI(254, 254, 0, 254)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_FALSE(a4.manage.PrintPhotoByFile(szPath.c_str(), c.rtPrint, CRectI(), nullptr, pSheet.get()));
        EXPECT_EQ(Compare(*pSheet, *pUntouched).nMaxError, 0);
    }
    EXPECT_FALSE(a4.manage.PrintPhotoByFile(nullptr, CRectI(0, 0, 254, 254), CRectI(), nullptr, pSheet.get()));
    CHalvicImage8 emptySheet;
    EXPECT_FALSE(a4.manage.PrintPhotoByFile(szPath.c_str(), CRectI(0, 0, 254, 254), CRectI(), nullptr, &emptySheet));
    // Without a sheet the photo needs a usable page.
    EXPECT_FALSE(a4.manage.PrintPhotoByFile(szPath.c_str(), CRectI(0, 0, 254, 254), CRectI(), nullptr, nullptr));
    // A file that is not a picture.
    const std::string szText = dir.File("notes.png");
    FILE* pFile = std::fopen(szText.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fputs("not a picture", pFile);
    std::fclose(pFile);
    EXPECT_FALSE(
        a4.manage.PrintPhotoByFile(S2W(szText).c_str(), CRectI(0, 0, 254, 254), CRectI(), nullptr, pSheet.get()));
}

TEST(PrintManageByFile, PhotoFileIsDrawnUprightOnThePrinterPage)
{
    CTempDir dir;
    const std::wstring szPath = WriteRedBluePhoto(dir, "photo.png", 40, 20);
    A4_MANAGER a4(/*nDpi=*/60);
    CPrintPage* pPage = a4.manage.GetPrinterPage();
    ASSERT_NE(pPage, nullptr);
    ASSERT_TRUE(a4.manage.PrintPhotoByFile(szPath.c_str(), CRectI(254, 254, 508, 254), CRectI(), pPage, nullptr));
    const auto& rgBlits = a4.backend.m_pPrinterPage->m_rgBlits;
    ASSERT_EQ(rgBlits.size(), 1u);
    EXPECT_EQ(rgBlits[0].rtDst, RectFromEdges(60, 60, 180, 120));
    EXPECT_EQ(rgBlits[0].nSrcWidth, 120);
    EXPECT_EQ(rgBlits[0].nSrcHeight, 60);
    EXPECT_EQ(rgBlits[0].pxTopLeft, RED);
    EXPECT_EQ(rgBlits[0].pxBottomRight, BLUE);
    EXPECT_EQ(rgBlits[0].pxBottomLeft, RED);
}

namespace
{
// A dialog that prints one prepared image per page at a fixed device rectangle.
class CBitmapPrintDialog : public CPrintDialog
{
public:
    CBitmapPrintDialog(int nPages, CRecordingPrintBackend* pBackend) : m_nPages(nPages), m_manage(this, pBackend)
    {
        m_pImg = Flat8(4, 2, RED);
        m_pImg->PutPixel(3, 1, BLUE);
    }
    bool OnPrintPage(int nPageNum, CPrintPage* pPage) override
    {
        m_manage.PrintPhotoByBitmap(m_pImg.get(), CRectI(10 + nPageNum, 20, 40, 20), pPage);
        return true;
    }
    bool HasPage(int nPage) override { return nPage <= m_nPages; }

    int m_nPages;
    CPrintManage m_manage;
    std::unique_ptr<CHalvicImage8> m_pImg;
};
} // namespace

TEST(PrintManageJob, BitmapRoadBlitsEveryPageIntoTheRecordingBackend)
{
    CRecordingPrintBackend backend(/*nDpi=*/60, /*bKeepPixels=*/true);
    CBitmapPrintDialog dlg(/*nPages=*/2, &backend);
    ASSERT_TRUE(dlg.m_manage.SetPrinter());
    dlg.m_manage.OnPrint();
    EXPECT_EQ(backend.m_nPrintCalls, 1);
    ASSERT_EQ(backend.m_rgPages.size(), 2u);
    for (int nPage = 0; nPage < 2; ++nPage)
    {
        SCOPED_TRACE(nPage);
        const CRecordingPrintPage& page = *backend.m_rgPages[size_t(nPage)];
        ASSERT_EQ(page.m_rgBlits.size(), 1u);
        EXPECT_EQ(page.m_rgBlits[0].rtDst, CRectI(10 + nPage, 20, 40, 20));
        EXPECT_EQ(page.m_imgPage.GetPixel(10 + nPage, 20), RED);
        EXPECT_EQ(page.m_imgPage.GetPixel(49 + nPage, 39), BLUE);
        EXPECT_EQ(page.m_imgPage.GetPixel(9 + nPage, 20), WHITE);
    }
    // A missing image or page draws nothing.
    CRecordingPrintPage page(CSizeI(100, 100), CRectI(0, 0, 100, 100), /*bKeepPixels=*/false);
    dlg.m_manage.PrintPhotoByBitmap(nullptr, CRectI(0, 0, 10, 10), &page);
    dlg.m_manage.PrintPhotoByBitmap(dlg.m_pImg.get(), CRectI(0, 0, 10, 10), nullptr);
    EXPECT_TRUE(page.m_rgBlits.empty());
}
