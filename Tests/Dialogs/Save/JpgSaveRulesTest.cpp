// The JPEG save dialog's rules: the size target handed to the optimiser with and without metadata (a target the
// metadata eats is raised to 1 KB, 0 KB is no target), the name suffixes, the ".jpg" a bare chosen name gets, and the
// panel's ratios, bars and proportion sketch, with the divisions by zero a failed run or an empty file would bring.
#include "Src/Dialogs/Save/JpgSaveRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/ExifItems.h"

namespace
{
// Metadata whose full form is about nBytes of camera make in one item.
void FillMeta(CMetaData& meta, size_t nBytes)
{
    // A failed ASSERT in a helper returns from the helper only, so the calling test runs on; the
    // size checks on the estimate that follow in the first test are what stop it there.
    ASSERT_TRUE(AddExifText(meta, 271, std::string(nBytes, 'M')));
}
} // namespace

// The expected targets are worked out from the estimates the metadata reports itself, so the cases
// hold whatever overhead the container adds to the text.
TEST(JpgSaveRules, SizeTargetTakesTheMetadataOffAndNeverGoesBelowOneKBWithIt)
{
    CMetaData meta;
    FillMeta(meta, 3000);
    const uint32_t nAll = meta.GetEstimateMetaSizeInFile(META_KIND_ALL);
    const uint32_t nNone = meta.GetEstimateMetaSizeInFile(0);
    // Above 3000 bytes the estimate also exceeds the 2 KB (2048 bytes) of the floor case below,
    // which therefore really has nothing left for the picture.
    ASSERT_GT(nAll, 3000u);
    ASSERT_GT(nNone, 0u) << "even no metadata is estimated at a few bytes";
    // Whole KB are rounded to the nearest: with an estimate of 3100 bytes, 300 KB gives (307200 -
    // 3100 + 512) / 1024 = 297. The subtraction is unsigned and would wrap for an estimate above
    // the target, so the floor cases state a plain 1.
    const struct
    {
        const char* pszCase;
        int nKB;
        const CMetaData* pMeta;
        int nMode;
        int nExpected;
    } rgCases[] = {
        {"without metadata the typed target stands", 300, nullptr, META_KIND_ALL, 300},
        {"without metadata no floor applies", 1, nullptr, META_KIND_ALL, 1},
        {"all metadata is taken off, rounded to whole KB", 300, &meta, META_KIND_ALL,
         static_cast<int>((300 * 1024 - nAll + 512) / 1024)},
        {"no metadata still costs its estimate", 300, &meta, 0, static_cast<int>((300 * 1024 - nNone + 512) / 1024)},
        {"an estimate above the target leaves 1 KB", 2, &meta, META_KIND_ALL, 1},
        {"0 KB is no target", 0, nullptr, 0, 0},
        {"0 KB with metadata means 1 KB", 0, &meta, META_KIND_ALL, 1},
        {"a negative target without metadata is none", -5, nullptr, META_KIND_ALL, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        EXPECT_EQ(c.nExpected, JpegTargetKB(c.nKB, c.pMeta, c.nMode));
    }
}

TEST(JpgSaveRules, NameSuffixesNameAChangedPixelCountAndTheSizeOfAPolicySave)
{
    // One metadata object serves the whole table; a null pMeta in a row selects the fixed 512
    // bytes instead of the estimate.
    CMetaData meta;
    FillMeta(meta, 2000);
    const uint32_t nAll = meta.GetEstimateMetaSizeInFile(META_KIND_ALL);
    // Only the product is handed over, which is why 3000 x 4000 counts as unchanged against 4000 x
    // 3000.
    const uint64_t nPixels = 4000ull * 3000;
    // The KB in the name are cut, not rounded: 307200 - 512 + 512 is exactly 300 KB, one byte less
    // gives 299, and 102400 + 512 is 100.5 KB and shows as 100.
    const struct
    {
        const char* pszCase;
        int w, h;
        bool bPolicy;
        uint32_t nBytes;
        const CMetaData* pMeta;
        std::wstring szExpected;
    } rgCases[] = {
        {"same size, no policy: no suffix", 4000, 3000, false, 123456, nullptr, L""},
        {"same pixel count in other proportions is no change", 3000, 4000, false, 1, nullptr, L""},
        {"shrunk", 2000, 1500, false, 1, nullptr, L"-2000x1500"},
        {"policy without metadata adds 512 bytes", 4000, 3000, true, 307200 - 512, nullptr, L"-300K"},
        {"policy without metadata, one byte less", 4000, 3000, true, 307200 - 513, nullptr, L"-299K"},
        {"policy with metadata adds its estimate", 4000, 3000, true, 307200 - nAll, &meta, L"-300K"},
        {"both, size first", 800, 600, true, 102400, nullptr, L"-800x600-100K"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        // The mode must stay the one nAll was estimated with, or the metadata row would miss its
        // exact 307200 bytes.
        EXPECT_EQ(c.szExpected, JpegNameSuffix(nPixels, c.w, c.h, c.bPolicy, c.nBytes, c.pMeta, META_KIND_ALL));
    }
}

TEST(JpgSaveRules, ABareChosenNameGetsJpgAndAnyExtensionStays)
{
    EXPECT_EQ(L"/tmp/out.jpg", WithJpegExtension(L"/tmp/out"));
    EXPECT_EQ(L"/tmp/out.jpeg", WithJpegExtension(L"/tmp/out.jpeg"));
    // An extension is kept in the case it was typed in.
    EXPECT_EQ(L"/tmp/out.JPG", WithJpegExtension(L"/tmp/out.JPG"));
    EXPECT_EQ(L"/tmp/a.b/out.jpg", WithJpegExtension(L"/tmp/a.b/out")) << "a dot in a folder is no extension";
    EXPECT_EQ(L"", WithJpegExtension(L""));
}

TEST(JpgSaveRules, PanelRatiosAreAtLeastOneAndSurviveAZeroSize)
{
    EXPECT_DOUBLE_EQ(10.0, JpegPanelRatio(1000, 100));
    EXPECT_DOUBLE_EQ(1.0, JpegPanelRatio(100, 1000)) << "a file larger than the raw picture shows 1";
    EXPECT_DOUBLE_EQ(1.0, JpegPanelRatio(1000, 0)) << "no division by zero";
    // 50000 x 50000 x 3 passes 32 bits.
    EXPECT_DOUBLE_EQ(7500000000.0 / 1000.0, JpegPanelRatio(7500000000ull, 1000));
}

TEST(JpgSaveRules, PanelBarsScaleToTheLargerSize)
{
    // The smaller bar is size * nBarMax / larger size: 100 * 200 / 1000 = 20. For 1 byte against
    // 1000000 that falls below a pixel, and the source is raised to 1, while a JPEG of 0 bytes
    // stays at 0.
    const struct
    {
        const char* pszCase;
        uint64_t nSource, nJpeg;
        int nBarMax;
        int nSourceBar, nJpegBar;
    } rgCases[] = {
        {"JPEG a tenth of the source", 1000, 100, 200, 200, 20},
        {"a JPEG larger than its source takes the full bar", 100, 1000, 200, 20, 200},
        {"a tiny source keeps 1 pixel", 1, 1000000, 200, 1, 200},
        {"a JPEG of 0 bytes draws no second bar", 1000, 0, 200, 200, 0},
        {"nothing to compare draws nothing", 0, 0, 200, 0, 0},
        {"no room draws nothing", 1000, 100, 0, 0, 0},
        {"sizes past 32 bits", 6000000000ull, 3000000000ull, 300, 300, 150},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        const JPEG_PANEL_BARS bars = JpegPanelBars(c.nSource, c.nJpeg, c.nBarMax);
        EXPECT_EQ(c.nSourceBar, bars.nSource);
        EXPECT_EQ(c.nJpegBar, bars.nJpeg);
    }
}

TEST(JpgSaveRules, SketchBoxHasTheNewProportionsCentredInTheOld)
{
    // 4000 x 3000 halved: frame 42 x 32, box 21 x 16 centred.
    JPEG_PANEL_SKETCH s = JpegPanelSketch(100, 50, 4000, 3000, 2000, 1500, 300);
    // The height is fixed at 32 and the width follows the old proportions: 32 * 4000 / 3000 =
    // 42.67, cut to 42.
    EXPECT_EQ(wxRect(100, 50, 42, 32), s.rcFrame);
    // Half of the frame is 21 x 16; the margins are (42 - 21) / 2 = 10, cut, and (32 - 16) / 2 =
    // 8, added to the origin 100, 50.
    EXPECT_EQ(wxRect(110, 58, 21, 16), s.rcBox);
    // A panorama is held to the panel's width.
    s = JpegPanelSketch(0, 0, 10000, 100, 5000, 50, 120);
    // In proportion the width would be 3200; it is cut to 120 while the height stays 32, so the
    // box is scaled per axis against the frame, to 60 x 16.
    EXPECT_EQ(wxRect(0, 0, 120, 32), s.rcFrame);
    EXPECT_EQ(wxRect(30, 8, 60, 16), s.rcBox);
    // Empty pictures draw nothing.
    s = JpegPanelSketch(0, 0, 0, 0, 10, 10, 100);
    EXPECT_TRUE(s.rcFrame.IsEmpty());
}
