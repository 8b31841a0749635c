// Drop routing: files offered to the sprite under the point, at the display scale, and to an open dialog first.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

using TestSprites::CFakeDialog;
using TestSprites::CLogSprite;
using TestSprites::CTestCore;

namespace
{
// The list holds bare pointers, and Add turns each one into a wxString, so the returned array owns
// its text.
wxArrayString Files(std::initializer_list<const char*> rg)
{
    wxArrayString files;
    for (const char* p : rg)
        files.Add(p);
    return files;
}
} // namespace

TEST(RenderCoreDrop, FilesGoToTheSpriteUnderThePoint)
{
    std::vector<std::string> log;
    CTestCore core;
    // At scale 2 the 800 x 600 window covers a 400 x 300 canvas. The sprite lies at (100, 50) on
    // that canvas, so canvas (150, 100) reaches it as (50, 50).
    core.SetDisplayScale(2.0);
    core.SetClientSize(800, 600);
    CLogSprite list("list", &log);
    list.m_bTakeDrop = true;
    ASSERT_TRUE(list.Create(nullptr, &core, 0, wxRect(100, 50, 100, 100), 0));
    core.AddTopSprite(&list);
    core.SortChildByZOrder();

    EXPECT_TRUE(core.OnDragOver(300, 200));
    EXPECT_EQ("list:dragover@50,50", log.back()) << "window (300, 200) is canvas (150, 100)";
    // The number after "drop" in the log is the count of files handed over.
    EXPECT_TRUE(core.OnDropFiles(wxPoint(300, 200), Files({"/tmp/a.jpg", "/tmp/b.png"})));
    EXPECT_EQ("list:drop2@50,50", log.back());

    // Clearing here lets the last check cover all three refusals: none of them may leave a line in
    // the log.
    log.clear();
    EXPECT_FALSE(core.OnDragOver(10, 10)) << "nothing there";
    EXPECT_FALSE(core.OnDropFiles(wxPoint(10, 10), Files({"/tmp/a.jpg"})));
    // The point is over a sprite that takes drops, so only the empty list can cause this refusal.
    EXPECT_FALSE(core.OnDropFiles(wxPoint(300, 200), wxArrayString())) << "an empty list is refused";
    EXPECT_TRUE(log.empty());
}

TEST(RenderCoreDrop, OpenDialogIsOfferedTheDropBesideIt)
{
    std::vector<std::string> log;
    CTestCore core;
    core.SetClientSize(400, 300);
    CLogSprite list("list", &log);
    // The list covers the whole canvas and takes drops. If the core went on to the sprite under
    // the point after the dialog refused, the call would return true and the list would log a
    // line.
    list.m_bTakeDrop = true;
    ASSERT_TRUE(list.Create(nullptr, &core, 0, wxRect(0, 0, 400, 300), 0));
    core.AddTopSprite(&list);
    CFakeDialog dialog("dialog", &log);
    ASSERT_TRUE(dialog.Create(nullptr, &core, 0, wxRect(100, 100, 50, 50), 160));
    core.Popup(&dialog);
    EXPECT_FALSE(core.OnDropFiles(wxPoint(10, 10), Files({"/tmp/a.jpg"})));
    EXPECT_EQ((std::vector<std::string>{"dialog:drop1@-90,-90"}), log) << "the dialog finds no child and refuses";
    core.RemovePopup(&dialog);
}
