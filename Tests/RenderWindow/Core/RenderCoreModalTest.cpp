// The window core's own nested loop (no window, no harness): it delivers posted messages until the popup's end
// condition holds, and gives up instead of waiting forever once nothing is left that could end it, or when the
// window is closing.
#include <gtest/gtest.h>

#include "Tests/RenderWindow/Core/TestSprites.h"

using TestSprites::CFakeDialog;
using TestSprites::CTestCore;

namespace
{
constexpr uint32_t MSG_TEST = 4242;
}

TEST(RenderCoreModal, LoopDeliversUntilTheEndConditionHolds)
{
    CTestCore core;
    CFakeDialog dialog("dialog", nullptr);
    ASSERT_TRUE(dialog.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 160));
    // Each message posts the next; the third ends the dialog.
    dialog.m_fnOnMessage = [&](const SPRITE_MES& m) {
        if (m.wParam < 3)
            dialog.PostMessage(MSG_TEST, m.wParam + 1, 0, nullptr);
        else
            dialog.m_bEnd = true;
    };
    dialog.PostMessage(MSG_TEST, 1, 0, nullptr);
    EXPECT_TRUE(core.RunModalLoop(&dialog, [&] { return dialog.m_bEnd; }));
    EXPECT_EQ(3u, dialog.m_rgMessages.size());
}

TEST(RenderCoreModal, LoopGivesUpWhenNothingCanEndIt)
{
    CTestCore core;
    CFakeDialog dialog("dialog", nullptr);
    ASSERT_TRUE(dialog.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 160));
    dialog.PostMessage(MSG_TEST, 1, 0, nullptr);
    EXPECT_FALSE(core.RunModalLoop(&dialog, [&] { return dialog.m_bEnd; })) << "the queue ran dry";
    EXPECT_EQ(1u, dialog.m_rgMessages.size());

    dialog.PostMessage(MSG_TEST, 2, 0, nullptr);
    core.SetClosing(true);
    EXPECT_FALSE(core.RunModalLoop(&dialog, [&] { return dialog.m_bEnd; })) << "the window is closing";
    EXPECT_EQ(1u, dialog.m_rgMessages.size());
}
