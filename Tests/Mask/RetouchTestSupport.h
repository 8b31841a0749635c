// What the retouch brush tests share: a matting page on the headless window (its tool page holds the free-paint,
// feather and spill brushes) opened on a photo the test makes, the brush's settings kept in this run's folders, and
// strokes through document points, as the brush base paints them between a press and a release.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "Src/Mask/MaskHistory.h"
#include "Src/Mask/MaskPaintTool.h"
#include "Tests/Mask/BrushTestSupport.h"
#include "Tests/Mask/MaskPageFixture.h"

namespace RetouchTest
{
class CRetouchStage : public MaskPageTest::CMaskPageStage<MaskPageTest::CTestMaskPage>
{
protected:
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }

    // Opens the page on the photo (kept while the page lives).
    void OpenOn(std::unique_ptr<CHalvicImage16> pPhoto)
    {
        m_pPhoto = std::move(pPhoto);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
    }
    CMaskDoc& Doc() { return m_page.GetDoc(); }
    CMaskToolPage& ToolPage() { return m_page.GetToolPage(); }
    void Choose(CMaskTool& tool)
    {
        ASSERT_TRUE(m_page.SelectTool(&tool));
        ASSERT_EQ(&tool, m_page.GetView().GetTool());
    }
    static void SetBrush(CMaskPaintTool& tool, int nSize, int nSoftness, int nOpacity)
    {
        tool.m_Brush.m_nBrushSize = nSize;
        tool.m_Brush.m_nSoftness = nSoftness;
        tool.m_Brush.m_nOpacity = nOpacity;
        tool.m_Brush.UpdateBrush();
    }
    // The segments of a stroke already started: a dot at the first point, then a segment to each further point.
    static void Paint(CMaskPaintTool& tool, std::initializer_list<wxPoint> path)
    {
        wxPoint last = *path.begin();
        tool.UpdateMask(last, last, /*bDrag=*/true);
        for (auto it = path.begin() + 1; it != path.end(); ++it)
        {
            tool.UpdateMask(last, *it, /*bDrag=*/true);
            last = *it;
        }
    }
    // A whole stroke.
    static void Stroke(CMaskPaintTool& tool, std::initializer_list<wxPoint> path)
    {
        tool.StartPaint();
        Paint(tool, path);
        tool.EndPaint();
    }
    // The working image as it is now becomes an undo step, as a run's end would make it.
    void RecordWorkingImage() { ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_WHOLE, L"test", 0, nullptr)); }
    // A copy of the working image as it is now.
    std::unique_ptr<CHalvicImage16> Snapshot()
    {
        auto p = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(p->DuplicateFrom(&Doc().m_imgWork));
        return p;
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace RetouchTest
