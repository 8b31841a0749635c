// A direct edit command in the real window with input through the X server: "menuRotateRight" clicked in the
// transform menu of the command strip turns the photo (the canvas swaps its sides, the pixels follow the right turn),
// and the history panel lists the step under the text of "hisRR". The window is photographed into the build tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Gui/EditPageXvfbStage.h"

namespace
{
class DirectEditXvfbTest : public CEditPageXvfbStage<CRecordingEditHost>
{
};
} // namespace

TEST_F(DirectEditXvfbTest, RotateRightFromTheTransformMenuTurnsThePhotoAndTheHistoryShowsIt)
{
    COVDoc& doc = m_pPage->GetDoc();
    // The opening step, as the main window records it.
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, Str("hisopen"), false, 0, nullptr, 0));
    CHalvicImage16 expected;
    ASSERT_TRUE(expected.DuplicateFrom(doc.GetCurImage()));
    ASSERT_TRUE(CSimpleTransform().RotateRight(&expected));

    CSMenu& menu = m_pPage->GetAdjustPage().GetPopupMenu();
    ClickStripButton(MENU_CAT_TRANSFORM);
    ASSERT_TRUE(WaitForMenu(menu)) << "the click did not pop the transform category";
    const int nItem = menu.FindItem(nullptr, CMD_ROTATE_RIGHT);
    ASSERT_GE(nItem, 0);
    EXPECT_TRUE(menu.GetItem(static_cast<size_t>(nItem)).bEnable);
    ClickItem(menu, CMD_ROTATE_RIGHT);

    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return doc.m_sizeCavas == CSizeI(240, 320); }))
        << "the photo did not turn";
    EXPECT_TRUE(TestImages::ImagesNear(expected, *doc.GetCurImage(), 0));
    CSHistoryList& list = m_pPage->GetHistoryPage().GetList();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return list.GetItemCount() == 2; }));
    EXPECT_EQ(std::wstring(Str("hisRR")), std::wstring(list.GetItemNode(1)->m_strName.m_pStr));
    EXPECT_EQ(1, list.GetCurSelIndex());

    ASSERT_TRUE(m_pWindow->WaitForRepaints(5));
    EXPECT_FALSE(m_pWindow->WriteScreen("direct-edit-rotate-right").empty());
}
