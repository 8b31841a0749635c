// Sheet packing on A4 and Letter without a printer: the fit and order rules, the worked arrangements, the copy
// drawn in its cell, repeatability, discarding, and seeded random workloads checked against the arrangement's
// invariants.
#include "Lib/ImageCore/PrintManage/SheetPacker.h"

#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Tests/Common/RecordingPrintBackend.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>

namespace
{
// Paper dots are tenths of a millimetre, so one inch is 254 dots and a 4 x 6 inch copy is 1016 x
// 1524 dots.
constexpr int LETTER_DOT_WIDTH = 2159; // 215.9 x 279.4 mm
constexpr int LETTER_DOT_HEIGHT = 2794;

// A packer on the paper of a page setup, and the photos of a batch.
class CPackerRig
{
public:
    // The default paper is A4. The print manager is given the address of m_backend, so the backend
    // has to be constructed first.
    explicit CPackerRig(int nPaperDotWidth = CRecordingPrintBackend::A4_DOT_WIDTH,
                        int nPaperDotHeight = CRecordingPrintBackend::A4_DOT_HEIGHT)
        : m_backend(/*nDpi=*/600, /*bKeepPixels=*/false, nPaperDotWidth, nPaperDotHeight), m_manage(nullptr, &m_backend)
    {
        // The printer must be set before SetPaper, which takes the paper from the manager. EXPECT
        // is used because an ASSERT returns from its function and does not compile in a
        // constructor.
        EXPECT_TRUE(m_manage.SetPrinter());
        m_packer.SetPaper(m_manage);
    }

    // Each photo is allocated on its own, so the returned pointer stays good while more photos are
    // added, until the photo is erased from the list.
    SINGLE_PHOTO* AddPhoto(const wchar_t* pszName)
    {
        m_rgPhotos.push_back(std::make_unique<SINGLE_PHOTO>());
        // A name of PHOTO_NAME_LEN - 1 characters or more is cut, and wcsncpy then writes no
        // terminator; the end of szName must already be zero.
        std::wcsncpy(m_rgPhotos.back()->szName, pszName, PHOTO_NAME_LEN - 1);
        return m_rgPhotos.back().get();
    }
    // Tests hold the returned pointer while they add further copies to the same photo, so rgCopies
    // must be a container whose elements do not move on push_back. Sizes are in inches.
    static ONE_COPY* AddCopy(SINGLE_PHOTO* pPhoto, double dWidth, double dHeight)
    {
        ONE_COPY copy;
        copy.dWidth = dWidth;
        copy.dHeight = dHeight;
        // The link back to the photo is what lets the packer order copies of equal area by photo
        // name.
        copy.pPhoto = pPhoto;
        pPhoto->rgCopies.push_back(copy);
        return &pPhoto->rgCopies.back();
    }

    // Declaration order matters: m_manage is built with a pointer to m_backend, so m_backend must
    // stay above it.
    CRecordingPrintBackend m_backend;
    CPrintManage m_manage;
    CSheetPacker m_packer;
    PHOTO_LIST m_rgPhotos;
};

bool Overlap(const CRectI& a, const CRectI& b)
{
    // Right and bottom edges are exclusive, so cells that merely touch do not overlap: one ending
    // at y 1485 and one starting at y 1485 pass.
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// The arrangement's invariants; every failure names the copy or area.
void CheckArrangement(const CSheetPacker& packer)
{
    const CRectI rtPaper(0, 0, packer.m_nPW, packer.m_nPH);
    std::vector<int> rgCopiesOnPage(size_t(packer.GetPageCount()), 0);
    for (size_t i = 0; i < packer.m_rgPlaced.size(); ++i)
    {
        const ONE_COPY& copy = *packer.m_rgPlaced[i];
        SCOPED_TRACE(testing::Message() << "copy " << i << ": " << copy.dWidth << " x " << copy.dHeight);
        // Measured in inches with no tolerance: a copy even slightly larger than the paper in both
        // orientations must be marked unplaceable, not shrunk.
        const bool bFitsPaper =
            CSheetPacker::CanFitIn(copy.dWidth, copy.dHeight, packer.m_dPaperWidth, packer.m_dPaperHeight, 0);
        if (!bFitsPaper)
        {
            EXPECT_EQ(copy.nPage, COPY_UNPLACEABLE);
            continue;
        }
        // The page number indexes rgCopiesOnPage below, so a bad one has to end the check here.
        ASSERT_GE(copy.nPage, 0);
        ASSERT_LT(copy.nPage, packer.GetPageCount());
        ++rgCopiesOnPage[size_t(copy.nPage)];
        EXPECT_GT(copy.rtCell.width, 0);
        EXPECT_GT(copy.rtCell.height, 0);
        EXPECT_TRUE(copy.rtCell.x >= 0 && copy.rtCell.y >= 0 && copy.rtCell.Right() <= rtPaper.Right() &&
                    copy.rtCell.Bottom() <= rtPaper.Bottom());
        // Measured in dots and with the tolerance, since a copy may be a few dots larger than its
        // cell and is then drawn shrunk. A strict check here would reject valid arrangements.
        EXPECT_TRUE(CSheetPacker::CanFitIn(CPrintManage::InchToDot(copy.dWidth), CPrintManage::InchToDot(copy.dHeight),
                                           copy.rtCell.width, copy.rtCell.height, CSheetPacker::AREA_TOLERANCE));
        // Starting at i + 1 compares each pair of copies once.
        for (size_t j = i + 1; j < packer.m_rgPlaced.size(); ++j)
        {
            const ONE_COPY& other = *packer.m_rgPlaced[j];
            if (other.nPage == copy.nPage)
            {
                EXPECT_FALSE(Overlap(copy.rtCell, other.rtCell)) << "with copy " << j;
            }
        }
        // A free area that reached into a used cell could hand the same paper to a second copy.
        for (const CSheetPacker::BLANK_AREA& blank : packer.m_rgBlanks)
            if (blank.nPage == copy.nPage)
            {
                EXPECT_FALSE(Overlap(copy.rtCell, blank.rect));
            }
    }
    // Free areas of one page must be disjoint too, or two later copies could be placed on top of
    // each other.
    for (size_t i = 0; i < packer.m_rgBlanks.size(); ++i)
        for (size_t j = i + 1; j < packer.m_rgBlanks.size(); ++j)
            if (packer.m_rgBlanks[i].nPage == packer.m_rgBlanks[j].nPage)
            {
                EXPECT_FALSE(Overlap(packer.m_rgBlanks[i].rect, packer.m_rgBlanks[j].rect)) << i << ", " << j;
            }
    // A page may be opened only for a copy that then lands on it, so no sheet comes out blank.
    for (size_t nPage = 0; nPage < rgCopiesOnPage.size(); ++nPage)
        EXPECT_GT(rgCopiesOnPage[nPage], 0) << "page " << nPage << " is empty";
}
} // namespace

TEST(SheetPackerRules, CanFitInEitherUprightOrientationWithinTheTolerance)
{
    struct CASE
    {
        const char* szName;
        // The unit is up to the caller, provided copy, box and tolerance share it: the first rows
        // are in inches, the last three in dots.
        double w, h, dBoxWidth, dBoxHeight, dTolerance;
        bool bFits;
    };
    const CASE rgCases[] = {
        {"exact", 4, 6, 4, 6, 0, true},
        {"turned", 6, 4, 4, 6, 0, true},
        {"smaller", 3, 5, 4, 6, 0, true},
        {"a hair too long", 4, 6.01, 4, 6, 0, false},
        {"too long within the tolerance", 1016, 1529, 1016, 1524, 5, true},
        {"too long beyond the tolerance", 1016, 1530, 1016, 1524, 5, false},
        {"short side too wide", 1022, 1500, 1016, 1524, 5, false},
    };
    // The tolerance is inclusive and applies to the short side as well: 1529 passes against 1524 +
    // 5 and 1530 fails, while a width of 1022 fails against 1016 + 5 = 1021.
    for (const CASE& c : rgCases)
        EXPECT_EQ(CSheetPacker::CanFitIn(c.w, c.h, c.dBoxWidth, c.dBoxHeight, c.dTolerance), c.bFits) << c.szName;
}

TEST(SheetPackerRules, LargerCopiesFirstThenPhotoNamesWithoutCase)
{
    SINGLE_PHOTO photoA, photoB, photoB2;
    std::wcscpy(photoA.szName, L"apple.jpg");
    std::wcscpy(photoB.szName, L"Banana.jpg");
    std::wcscpy(photoB2.szName, L"banana.JPG");
    ONE_COPY big{-1, 5, 7, COPY_NOT_PLACED, CRectI(), &photoB};
    ONE_COPY smallA{-1, 4, 6, COPY_NOT_PLACED, CRectI(), &photoA};
    ONE_COPY smallB{-1, 6, 4, COPY_NOT_PLACED, CRectI(), &photoB};
    ONE_COPY smallB2{-1, 4, 6, COPY_NOT_PLACED, CRectI(), &photoB2};
    // A negative result puts the first copy earlier: 5 x 7 has area 35 and goes before 4 x 6 with
    // 24. Area ignores orientation, so 4 x 6 and 6 x 4 tie and the name decides; names differing
    // only in case leave a full tie of 0.
    EXPECT_LT(CSheetPacker::CompareCopyBySize(&big, &smallA), 0);
    EXPECT_GT(CSheetPacker::CompareCopyBySize(&smallA, &big), 0);
    EXPECT_LT(CSheetPacker::CompareCopyBySize(&smallA, &smallB), 0); // same area: "apple" before "Banana"
    EXPECT_EQ(CSheetPacker::CompareCopyBySize(&smallB, &smallB2), 0);

    const CSheetPacker::BLANK_AREA narrow{0, CRectI(0, 0, 300, 2000)};
    const CSheetPacker::BLANK_AREA wide{1, CRectI(0, 0, 2000, 400)};
    const CSheetPacker::BLANK_AREA sameShort{0, CRectI(5, 5, 300, 300)};
    // Free areas are ordered by their short side, smallest first: 300 before 400. Long side and
    // position do not count, so 300 x 2000 and 300 x 300 tie.
    EXPECT_LT(CSheetPacker::CompareBlanks(narrow, wide), 0);
    EXPECT_GT(CSheetPacker::CompareBlanks(wide, narrow), 0);
    EXPECT_EQ(CSheetPacker::CompareBlanks(narrow, sameShort), 0);
}

TEST(SheetPackerArrange, TwoFourBySixShareTheFirstA4PageEachTurnedInItsHalf)
{
    CPackerRig rig;
    SINGLE_PHOTO* pPhoto = rig.AddPhoto(L"beach.jpg");
    ONE_COPY* pFirst = CPackerRig::AddCopy(pPhoto, 4, 6);
    ONE_COPY* pSecond = CPackerRig::AddCopy(pPhoto, 4, 6);
    EXPECT_EQ(rig.m_packer.Arrangement(rig.m_rgPhotos), 0);

    EXPECT_EQ(rig.m_packer.GetPageCount(), 1);
    EXPECT_EQ(pFirst->nPage, 0);
    EXPECT_EQ(pSecond->nPage, 0);
    // A4 is cut into two halves of 2100 x 1485. Upright, the copy's 1524 dots are too long for
    // 1485; turned, 1524 x 1016 fits.
    EXPECT_EQ(pFirst->rtCell, CRectI(0, 0, 2100, 1485));
    EXPECT_EQ(pSecond->rtCell, CRectI(0, 1485, 2100, 1485));
    // A copy takes its whole cell, so the margins around it are not offered as free areas.
    EXPECT_TRUE(rig.m_packer.m_rgBlanks.empty());
    // Drawn at its true 1016 x 1524 dots, turned, centred in its half.
    CRectI rtTarget;
    bool bTurned = false;
    ASSERT_TRUE(CSheetPacker::FitCopyToCell(4, 6, pFirst->rtCell, &rtTarget, &bTurned));
    EXPECT_TRUE(bTurned);
    // Centring rounds down: (2100 - 1524) / 2 = 288 and (1485 - 1016) / 2 = 234.5, which becomes
    // 234.
    EXPECT_EQ(rtTarget, CRectI(288, 234, 1524, 1016));
    ASSERT_TRUE(CSheetPacker::FitCopyToCell(4, 6, pSecond->rtCell, &rtTarget, &bTurned));
    EXPECT_EQ(rtTarget, CRectI(288, 1485 + 234, 1524, 1016));
    CheckArrangement(rig.m_packer);
}

TEST(SheetPackerArrange, FullPageCopyTakesTheWholePage)
{
    CPackerRig rig;
    // The packer's paper size is in inches. Taking off 0.01 keeps the copy inside the strict paper
    // check, yet leaves it far too big for a half page.
    ONE_COPY* pCopy = CPackerRig::AddCopy(rig.AddPhoto(L"poster.jpg"), rig.m_packer.m_dPaperWidth - 0.01,
                                          rig.m_packer.m_dPaperHeight - 0.01);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    EXPECT_EQ(pCopy->nPage, 0);
    EXPECT_EQ(pCopy->rtCell, CRectI(0, 0, 2100, 2970));
    EXPECT_EQ(rig.m_packer.GetPageCount(), 1);
}

TEST(SheetPackerArrange, CopyWithinTheToleranceOfItsHalfIsDrawnShrunkToIt)
{
    CPackerRig rig;
    ONE_COPY* pCopy = CPackerRig::AddCopy(rig.AddPhoto(L"wide.jpg"), 7.87, 5.86); // 1998 x 1488 dots
    // The copy is 3 dots higher than the 1485 of a half page, which the tolerance accepts, so it
    // gets the half and not the full page.
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    EXPECT_EQ(pCopy->nPage, 0);
    EXPECT_EQ(pCopy->rtCell, CRectI(0, 0, 2100, 1485));
    CRectI rtTarget;
    // Starts as true, so that the check for false proves FitCopyToCell wrote the flag.
    bool bTurned = true;
    ASSERT_TRUE(CSheetPacker::FitCopyToCell(pCopy->dWidth, pCopy->dHeight, pCopy->rtCell, &rtTarget, &bTurned));
    // The scaled width 1993.97 is cut to 1993, and the left margin (2100 - 1993) / 2 = 53.5 to 53.
    EXPECT_FALSE(bTurned);
    // 1488 rows become the cell's 1485, the width shrinks with them (1998 x 1485 / 1488), centred across.
    EXPECT_EQ(rtTarget, CRectI(53, 0, 1993, 1485));
}

TEST(SheetPackerArrange, CopyInItsCellStaysUprightAndTrueSizeWhenItFits)
{
    struct CASE
    {
        const char* szName;
        double w, h;
        CRectI rtCell;
        bool bFits, bTurned;
        CRectI rtTarget;
    };
    // The target includes the cell's own origin: 100 + (1100 - 1016) / 2 = 142 and 200 + (1600 -
    // 1524) / 2 = 238. A cell 6 dots too short is refused, as are an empty cell and a copy with no
    // width.
    const CASE rgCases[] = {
        {"upright, centred", 4, 6, CRectI(100, 200, 1100, 1600), true, false, CRectI(142, 238, 1016, 1524)},
        {"exact cell", 4, 6, CRectI(0, 0, 1016, 1524), true, false, CRectI(0, 0, 1016, 1524)},
        {"beyond the tolerance", 4, 6, CRectI(0, 0, 1016, 1518), false, false, CRectI()},
        {"no cell", 4, 6, CRectI(0, 0, 0, 0), false, false, CRectI()},
        {"no size", 0, 6, CRectI(0, 0, 1016, 1524), false, false, CRectI()},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CRectI rtTarget;
        bool bTurned = false;
        ASSERT_EQ(CSheetPacker::FitCopyToCell(c.w, c.h, c.rtCell, &rtTarget, &bTurned), c.bFits);
        // For a refused copy only the return value is checked; the target and the turned flag
        // carry no promise.
        if (!c.bFits)
            continue;
        EXPECT_EQ(bTurned, c.bTurned);
        EXPECT_EQ(rtTarget, c.rtTarget);
    }
}

TEST(SheetPackerArrange, CopyThatFitsNoFreeAreaOpensANewPage)
{
    CPackerRig rig;
    SINGLE_PHOTO* pPhoto = rig.AddPhoto(L"mixed.jpg");
    ONE_COPY* pFiveBySeven = CPackerRig::AddCopy(pPhoto, 5, 7);
    // The strip is 635 x 2794 dots, and the free half on page 0 is at most 2100 long.
    ONE_COPY* pStrip = CPackerRig::AddCopy(pPhoto, 2.5, 11); // smaller area, too long for the free half
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    EXPECT_EQ(pFiveBySeven->nPage, 0);
    EXPECT_EQ(pFiveBySeven->rtCell, CRectI(0, 0, 2100, 1485));
    EXPECT_EQ(pStrip->nPage, 1);
    // The strip takes its whole page; the 5 x 7's spare half stays free on page 0.
    ASSERT_EQ(rig.m_packer.m_rgBlanks.size(), 1u);
    EXPECT_EQ(rig.m_packer.m_rgBlanks[0].nPage, 0);
    // The strip would fit a 1050 x 2970 half, but the page is halved across its long side, so it
    // needs the whole page.
    EXPECT_EQ(pStrip->rtCell, CRectI(0, 0, 2100, 2970));
    EXPECT_EQ(rig.m_packer.GetPageCount(), 2);
    CheckArrangement(rig.m_packer);
}

TEST(SheetPackerArrange, CopyLargerThanThePaperIsMarkedAndTheLoopEnds)
{
    CPackerRig rig;
    SINGLE_PHOTO* pPhoto = rig.AddPhoto(L"huge.jpg");
    // 9 x 12 inches exceeds A4 (about 8.27 x 11.69) either way up. As the largest copy it comes
    // first, so the packer must mark it and move on for the 4 x 6 to be placed at all.
    ONE_COPY* pHuge = CPackerRig::AddCopy(pPhoto, 9, 12);
    ONE_COPY* pSmall = CPackerRig::AddCopy(pPhoto, 4, 6);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    EXPECT_EQ(pHuge->nPage, COPY_UNPLACEABLE);
    EXPECT_EQ(pHuge->rtCell, CRectI());
    EXPECT_EQ(pSmall->nPage, 0);
    EXPECT_EQ(rig.m_packer.GetPageCount(), 1);
    // Null means no copy is waiting; an unplaceable copy must leave the queue as well, or the
    // arranging loop would not end.
    EXPECT_EQ(rig.m_packer.PeekBiggestCopy(), nullptr);
}

TEST(SheetPackerArrange, NoCopiesGiveNoPages)
{
    CPackerRig rig;
    rig.AddPhoto(L"lonely.jpg");
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    // Pages are opened for copies, not photos, so a photo without copies uses no paper.
    EXPECT_EQ(rig.m_packer.GetPageCount(), 0);
    EXPECT_TRUE(rig.m_packer.m_rgPlaced.empty());
}

TEST(SheetPackerArrange, EqualCopiesOfOnePhotoStayTogetherInNameOrder)
{
    CPackerRig rig;
    SINGLE_PHOTO* pZebra = rig.AddPhoto(L"zebra.jpg");
    SINGLE_PHOTO* pApple = rig.AddPhoto(L"Apple.jpg");
    // The copies are added alternately and in both orientations, all with area 24, so the name
    // alone can group them: Apple before zebra, whatever the case.
    CPackerRig::AddCopy(pZebra, 4, 6);
    CPackerRig::AddCopy(pApple, 6, 4);
    CPackerRig::AddCopy(pZebra, 6, 4);
    CPackerRig::AddCopy(pApple, 4, 6);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    ASSERT_EQ(rig.m_packer.m_rgPlaced.size(), 4u);
    EXPECT_EQ(rig.m_packer.m_rgPlaced[0]->pPhoto, pApple);
    EXPECT_EQ(rig.m_packer.m_rgPlaced[1]->pPhoto, pApple);
    EXPECT_EQ(rig.m_packer.m_rgPlaced[2]->pPhoto, pZebra);
    EXPECT_EQ(rig.m_packer.m_rgPlaced[3]->pPhoto, pZebra);
    // Two copies of this size fill an A4 page, so four need two pages.
    EXPECT_EQ(rig.m_packer.GetPageCount(), 2);
}

TEST(SheetPackerArrange, ArrangingTwiceGivesTheSamePagesAndDiscardIsOneCall)
{
    CPackerRig rig;
    std::mt19937 rng(/*seed=*/73);
    // Sides stay below the A4 width of about 8.27 inches, so all these copies can be placed.
    std::uniform_real_distribution<double> side(0.8, 8.0);
    for (int nPhoto = 0; nPhoto < 4; ++nPhoto)
    {
        // The names differ only in case and compare as equal, so they cannot settle the order
        // between photos.
        SINGLE_PHOTO* pPhoto = rig.AddPhoto(nPhoto % 2 ? L"same.jpg" : L"SAME.jpg");
        for (int nCopy = 0; nCopy < 6; ++nCopy)
            CPackerRig::AddCopy(pPhoto, side(rng), side(rng));
    }
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    // Pages and cells are saved by value, because the next arrangement writes its results into the
    // same copies.
    std::vector<std::pair<int, CRectI>> rgFirst;
    for (const auto& pPhoto : rig.m_rgPhotos)
        for (const ONE_COPY& copy : pPhoto->rgCopies)
            rgFirst.emplace_back(copy.nPage, copy.rtCell);
    const int nPages = rig.m_packer.GetPageCount();

    // There is no Discard in between: Arrangement has to clear the earlier result itself, or pages
    // would pile up.
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    EXPECT_EQ(rig.m_packer.GetPageCount(), nPages);
    size_t i = 0;
    for (const auto& pPhoto : rig.m_rgPhotos)
        for (const ONE_COPY& copy : pPhoto->rgCopies)
        {
            EXPECT_EQ(copy.nPage, rgFirst[i].first) << "copy " << i;
            EXPECT_EQ(copy.rtCell, rgFirst[i].second) << "copy " << i;
            ++i;
        }

    // Discard resets both sides: the packer's lists and the page and cell stored in the copies.
    rig.m_packer.Discard();
    EXPECT_EQ(rig.m_packer.GetPageCount(), 0);
    EXPECT_TRUE(rig.m_packer.m_rgPlaced.empty());
    EXPECT_TRUE(rig.m_packer.m_rgBlanks.empty());
    EXPECT_EQ(rig.m_packer.PeekBiggestCopy(), nullptr);
    for (const auto& pPhoto : rig.m_rgPhotos)
        for (const ONE_COPY& copy : pPhoto->rgCopies)
        {
            EXPECT_EQ(copy.nPage, COPY_NOT_PLACED);
            EXPECT_EQ(copy.rtCell, CRectI());
        }
    // After a discard a photo can go: the packer holds nothing of it.
    rig.m_rgPhotos.erase(rig.m_rgPhotos.begin());
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    CheckArrangement(rig.m_packer);
}

TEST(SheetPackerCopies, RemovedPresetLeavesCustomCopiesAndLaterPresetsFollow)
{
    CPackerRig rig;
    SINGLE_PHOTO* pPhoto = rig.AddPhoto(L"family.jpg");
    const int rgPresets[] = {0, 1, 2, -1, 1};
    for (int nPreset : rgPresets)
        CPackerRig::AddCopy(pPhoto, 4, 6)->nPresetIndex = nPreset;
    // Copies of the removed preset become custom (-1) and keep their size, while higher indexes
    // drop by one to follow the shortened preset list: 0, 1, 2, -1, 1 becomes 0, -1, 1, -1, -1.
    RemovePresetFromCopies(rig.m_rgPhotos, /*nPresetIndex=*/1);
    std::vector<int> rgAfter;
    for (const ONE_COPY& copy : pPhoto->rgCopies)
    {
        rgAfter.push_back(copy.nPresetIndex);
        EXPECT_EQ(copy.dWidth, 4);
        EXPECT_EQ(copy.dHeight, 6);
    }
    EXPECT_EQ(rgAfter, (std::vector<int>{0, -1, 1, -1, -1}));
    // -1 marks custom copies and is no preset. Treated as one, it would shift all real indexes
    // down and turn preset 0 into a custom copy.
    RemovePresetFromCopies(rig.m_rgPhotos, /*nPresetIndex=*/-1); // no preset: nothing changes
    EXPECT_EQ(pPhoto->rgCopies.front().nPresetIndex, 0);
}

TEST(SheetPackerArrange, SeededRandomWorkloadsKeepTheInvariants)
{
    struct PAPER
    {
        const char* szName;
        int nWidth, nHeight;
    };
    const PAPER rgPapers[] = {{"A4", CRecordingPrintBackend::A4_DOT_WIDTH, CRecordingPrintBackend::A4_DOT_HEIGHT},
                              {"Letter", LETTER_DOT_WIDTH, LETTER_DOT_HEIGHT}};
    const double rgPresets[][2] = {{2.5, 3.5}, {3.5, 5}, {4, 6}, {5, 7}, {8, 10}};
    for (const PAPER& paper : rgPapers)
    {
        // Seeded anew for each paper, so A4 and Letter get the same workloads, and a failure
        // repeats with the same compiler and standard library.
        std::mt19937 rng(/*seed=*/2054);
        for (int nWorkload = 0; nWorkload < 150; ++nWorkload)
        {
            SCOPED_TRACE(testing::Message() << paper.szName << " workload " << nWorkload);
            // A new rig for each workload keeps photos and pages of one from reaching the next.
            CPackerRig rig(paper.nWidth, paper.nHeight);
            const int nPhotos = std::uniform_int_distribution<int>(1, 5)(rng);
            for (int nPhoto = 0; nPhoto < nPhotos; ++nPhoto)
            {
                SINGLE_PHOTO* pPhoto = rig.AddPhoto(nPhoto % 2 ? L"b.jpg" : L"a.jpg");
                // Zero is allowed, so photos without copies, and now and then whole workloads
                // without pages, are covered.
                const int nCopies = std::uniform_int_distribution<int>(0, 8)(rng);
                for (int nCopy = 0; nCopy < nCopies; ++nCopy)
                {
                    const int nKind = std::uniform_int_distribution<int>(0, 6)(rng);
                    if (nKind < 5) // a preset, either way up
                        CPackerRig::AddCopy(pPhoto, rgPresets[nKind][nKind % 2], rgPresets[nKind][1 - nKind % 2]);
                    else // a custom size, now and then larger than the paper
                        CPackerRig::AddCopy(pPhoto, std::uniform_real_distribution<double>(0.3, 9.0)(rng),
                                            std::uniform_real_distribution<double>(0.3, 12.0)(rng));
                }
            }
            rig.m_packer.Arrangement(rig.m_rgPhotos);
            // The queue must be empty even when some copies were too large to place.
            EXPECT_EQ(rig.m_packer.PeekBiggestCopy(), nullptr);
            CheckArrangement(rig.m_packer);
        }
    }
}
