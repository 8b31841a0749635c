// Where the edit view puts its selection panel: 20 pixels above the selection's top-left corner at the view's ratio,
// on the corner when that would lie above the show area, hidden when the corner is outside it too, without a
// selection and while a current object is not a selection tool; shown at 80 x 20 with opacity 192.
#include <string>

#include <gtest/gtest.h>

#include "Src/Trevix/Tools/PreviewObject.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
// An object of a chosen tool type.
class CTypedObject : public CPreviewObject
{
public:
    explicit CTypedObject(unsigned int nType) : m_nType(nType) {}
    unsigned int GetToolType() override { return m_nType; }

private:
    unsigned int m_nType;
};

class SelectionPanel : public EditViewCommandFixture
{
protected:
    void TearDown() override
    {
        if (m_pPage)
            View().SetObject(nullptr);
        EditViewCommandFixture::TearDown();
    }
};
} // namespace

// The page is 1200 x 800: the view 800 x 800, its show area (0, 40, 780, 740).
TEST_F(SelectionPanel, ItSitsAboveTheSelectionsCornerOrOnItOrNowhere)
{
    const struct
    {
        const char* pszWhat;
        uint32_t nWidth, nHeight;   // the picture
        double dRatio;
        wxPoint ptSrc;              // the shown part's top-left
        int nSelX, nSelY;           // the selection's top-left corner (a 10 x 10 block; -1: no set pixel)
        bool bShown;
        wxPoint ptPanel;
    } rgCases[] = {
        // 400 x 300 at 100 % lies centred at (190, 260): the corner (50, 60) is at (240, 320).
        {"above the corner", 400, 300, 1.0, wxPoint(0, 0), 50, 60, true, wxPoint(240, 300)},
        // 1000 x 1000 at 200 % from (100, 100): the corner (150, 130) is at (100, 100).
        {"zoomed in", 1000, 1000, 2.0, wxPoint(100, 100), 150, 130, true, wxPoint(100, 80)},
        // 2000 x 1500 at 50 % from (0, 0): (301, 203) lands at (150.5, 141.5), truncated.
        {"zoomed out, truncated", 2000, 1500, 0.5, wxPoint(0, 0), 301, 203, true, wxPoint(150, 121)},
        // The corner 5 rows below the show area's top: 20 above it would leave the show area.
        {"on the corner near the top", 2000, 1500, 1.0, wxPoint(100, 100), 300, 105, true, wxPoint(200, 45)},
        {"the corner above the view", 2000, 1500, 1.0, wxPoint(100, 100), 300, 50, false, wxPoint()},
        {"the corner left of the view", 2000, 1500, 1.0, wxPoint(100, 100), 40, 300, false, wxPoint()},
        {"a selection without a set pixel", 2000, 1500, 1.0, wxPoint(100, 100), -1, -1, false, wxPoint()},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(OpenBench(c.nWidth, c.nHeight));
        ASSERT_TRUE(SetView(c.dRatio, c.ptSrc));
        if (c.nSelX >= 0)
            SelectRect(c.nSelX, c.nSelY, 10, 10);
        else
            SelectRect(0, 0, 0, 0);
        Refresh();
        CPanelSprite& panel = View().GetSelectionPanel();
        EXPECT_EQ(c.bShown, panel.IsVisible(false));
        if (c.bShown)
        {
            EXPECT_EQ(wxRect(c.ptPanel, wxSize(80, 20)), panel.m_rectInParent);
            EXPECT_EQ(192, panel.m_nAlpha.load());
        }
        // The next case opens its own page.
        ToolTestBench::TearDown();
    }
}

TEST_F(SelectionPanel, OnlySelectionToolsOrNoToolLeaveItShown)
{
    ASSERT_TRUE(OpenBench(400, 300));
    SelectRect(50, 60, 10, 10);
    CTypedObject selectionTool(CPreviewObject::TYPE_SELECT_TOOL);
    CTypedObject tool(CPreviewObject::TYPE_TOOL);
    CTypedObject preview(CPreviewObject::TYPE_PREVIEW);
    const struct
    {
        const char* pszWhat;
        CPreviewObject* pObject;
        bool bShown;
    } rgCases[] = {
        {"no tool", nullptr, true},
        {"a selection tool", &selectionTool, true},
        {"another tool", &tool, false},
        {"a preview object", &preview, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Making the object current places the panel anew.
        View().SetObject(c.pObject);
        EXPECT_EQ(c.bShown, View().GetSelectionPanel().IsVisible(false));
        // And every rebuild of the view keeps to it.
        Refresh();
        EXPECT_EQ(c.bShown, View().GetSelectionPanel().IsVisible(false));
    }
    // Without a selection it goes even with no tool.
    View().SetObject(nullptr);
    Doc().m_chSelection.Free();
    Refresh();
    EXPECT_FALSE(View().GetSelectionPanel().IsVisible(false));
}
