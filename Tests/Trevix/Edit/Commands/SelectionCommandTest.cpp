// The editor page's selection commands on a headless page, through the view as the menus and the shortcuts send
// them: the selection and "Lastarea" after each command from no, a partial and a full selection; the radius prompt's
// inputs; the results equal to the channel operations run directly; a failing operation changing nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Trevix/Edit/Commands/SelectionCommands.h"
#include "Tests/Trevix/Edit/Panels/MaskPanelFixture.h"

namespace
{
// The start states the tests run from; the number of a state is also what a failure trace prints,
// from 0 for None to 2 for Full.
enum class Start
{
    None,
    Partial,
    Full,
};

// Each test begins with Begin, which makes the page and takes the baseline. It then sends commands
// through Send or SendRadius and compares selection bytes, mask bytes, the changed flag and the
// undo count with that baseline. An empty byte vector stands for no selection throughout.
class SelectionCommand : public MaskPanelFixture
{
protected:
    void TearDown() override
    {
        // A runner installed by a test may hold references to that test's locals, and an ASSERT
        // can leave the test before it is taken out. Dropping it here keeps it from reaching the
        // next test.
        SetSelectionOperationRunner(nullptr);
        MaskPanelFixture::TearDown();
    }
    // A 40 x 30 canvas and the start selection: none, a soft 10 x 8 block at (12, 9) with values 60 and 200, or all.
    void Begin(Start start)
    {
        // The page is made once per test; later calls reuse it and only reset its state, so a loop
        // over cases runs on one page.
        if (!m_pPage)
            Page(40, 30);
        // The masks are dropped behind the panel's back, so its list is updated right after.
        // Without this a "Lastarea" from the previous case would still be counted in the next.
        Doc().m_rgpMasks.clear();
        Masks().UpdateList();
        if (start == Start::None)
            Doc().m_chSelection.Free();
        else if (start == Start::Partial)
            Select([](int x, int y) {
                // Columns alternate, so x = 12 gets 200 and x = 13 gets 60. Two soft values that
                // are neither 0 nor 255 show up an operation that treats the selection as merely
                // on or off.
                return x >= 12 && x < 22 && y >= 9 && y < 17 ? uint8_t(x % 2 ? 60 : 200) : uint8_t(0);
            });
        else
            SelectRect(0, 0, 40, 30);
        // Setting up the selection may itself raise the flag. Taking it here means that the next
        // take reports only what the command did.
        Doc().TakeContentChangedFlag();
        m_nSteps = m_pPage->GetHistory().m_rgHeads.size();
    }
    // Sends the command as the page's router does: to the page, which posts it on to its view.
    void Send(uint32_t nCommand)
    {
        // Posting only queues the message; nothing has happened to the selection until the pump
        // below has run.
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
    // Sends a radius command and answers the prompt (an empty answer: Cancel).
    void SendRadius(uint32_t nCommand, const wchar_t* pszAnswer)
    {
        // Null means Cancel, while an empty string is typed in as an answer. Either way the reply
        // must be in place before the command goes out, because the prompt opens and is answered
        // inside Send.
        if (pszAnswer)
            AnswerPrompt(pszAnswer);
        else
            CancelPrompt();
        Send(nCommand);
        // A reply left over would mean that the prompt never opened.
        ExpectNoScriptLeft();
    }
    // The canvas channel of a direct operation on the start selection.
    std::vector<uint8_t> Direct(SelectionOperation op, const std::vector<uint8_t>& start, int nRadius)
    {
        CChannel8 src, dst;
        EXPECT_TRUE(src.Create(40, 30));
        // The copy trusts the length of start, which must not exceed the 1200 bytes of the 40 x 30
        // channel.
        std::copy(start.begin(), start.end(), src.m_pBits);
        CChannelOP channelOp;
        bool bOk = false;
        switch (op)
        {
        case SelectionOperation::Feather:
            // Dividing by 2.0 keeps the half: radius 1 gives 0.5, where a whole-number division
            // would give 0.
            bOk = channelOp.Feather(&src, &dst, nRadius / 2.0);
            break;
        case SelectionOperation::Expand:
            bOk = channelOp.Expand(&src, &dst, nRadius);
            break;
        case SelectionOperation::Shrink:
            bOk = channelOp.Shrink(&src, &dst, nRadius, true);
            break;
        case SelectionOperation::Edge:
            bOk = channelOp.Edge(&src, &dst, nRadius);
            break;
        }
        EXPECT_TRUE(bOk);
        // A result with no pixel left counts as no selection, as the commands free the selection
        // in that case. Shrinking the 10 x 8 block by 32, for example, returns an empty vector
        // here and equals the freed selection. The null test comes first because the scan reads
        // the bits.
        if (!dst.m_pBits || std::all_of(dst.m_pBits, dst.m_pBits + dst.m_nbyteSize, [](uint8_t v) { return v == 0; }))
            return {};
        return std::vector<uint8_t>(dst.m_pBits, dst.m_pBits + dst.m_nbyteSize);
    }
    // Holds only against the count taken by the latest Begin; selection commands are expected to
    // add no step to the undo history.
    bool NoUndoStep() { return m_pPage->GetHistory().m_rgHeads.size() == m_nSteps; }

    const std::wstring m_szLast = Str("Lastarea");
    size_t m_nSteps = 0;
};

// Works on its own copy, so the caller's bytes stay usable for comparison: 60 becomes 195, 200
// becomes 55 and 0 becomes 255.
std::vector<uint8_t> Inverted(std::vector<uint8_t> rg)
{
    for (uint8_t& v : rg)
        v = static_cast<uint8_t>(255 - v);
    return rg;
}

TEST_F(SelectionCommand, WholeSelectionCommandsFromEveryStart)
{
    const std::vector<uint8_t> none;
    const std::vector<uint8_t> full(40 * 30, 255);
    for (Start start : {Start::None, Start::Partial, Start::Full})
    {
        // This first start only supplies the bytes from which the table's expected results are
        // built; each case starts afresh below.
        Begin(start);
        const std::vector<uint8_t> before = SelectionBytes();
        const struct
        {
            const char* pszWhat;
            bool bShortcut; // the page's shortcut, else the command sent to the page
            int nKeyOrCommand;
            std::vector<uint8_t> after;
            // Dropping a selection raises the flag even when there was none, whereas inverting
            // without a selection does nothing and leaves it down.
            bool bChanged;
        } rgCases[] = {
            {"Ctrl+A", true, 'A', full, true},
            {"select all", false, CMD_SELECT_ALL, full, true},
            {"Ctrl+D", true, 'D', none, true},
            {"select none", false, CMD_DROP_SELECTION, none, true},
            {"Ctrl+I", true, 'I', before.empty() ? none : Inverted(before), !before.empty()},
            {"invert", false, CMD_INVERT_SELECTION, before.empty() ? none : Inverted(before), !before.empty()},
        };
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(std::string(c.pszWhat) + " from start " + std::to_string(static_cast<int>(start)));
            // The case before has changed the selection, the masks and the flag, so the same start
            // is built again; it yields the same bytes as before.
            Begin(start);
            if (c.bShortcut)
            {
                m_h.Key(c.nKeyOrCommand, false, false, /*bCtrl=*/true);
                m_h.Pump();
            }
            else
                Send(static_cast<uint32_t>(c.nKeyOrCommand));
            EXPECT_EQ(c.after, SelectionBytes());
            // "Lastarea" holds the selection before, when there was one.
            EXPECT_EQ(before, MaskBytes(m_szLast));
            // From an empty start no "Lastarea" may appear at all, which the byte comparison alone
            // would not tell from an empty mask.
            EXPECT_EQ(before.empty() ? 0u : 1u, Doc().m_rgpMasks.size());
            EXPECT_EQ(c.bChanged, Doc().TakeContentChangedFlag());
            EXPECT_TRUE(NoUndoStep());
        }
    }
}

TEST_F(SelectionCommand, InvertTwiceIsTheIdentity)
{
    Begin(Start::Partial);
    const std::vector<uint8_t> before = SelectionBytes();
    // The first run saves the original selection; the second finds the inverted one and saves that
    // over it.
    Send(CMD_INVERT_SELECTION);
    Send(CMD_INVERT_SELECTION);
    EXPECT_EQ(before, SelectionBytes());
    EXPECT_EQ(Inverted(before), MaskBytes(m_szLast)) << "the single \"Lastarea\" holds the inverted one";
    EXPECT_EQ(1u, Doc().m_rgpMasks.size());
}

TEST_F(SelectionCommand, RadiusPromptInputs)
{
    // What the prompt's answer does for each command: nothing, or the radius the operation gets.
    const struct
    {
        // The rows pin both ends of the range. Zero, negative and non-numeric answers run nothing,
        // and large ones are cut to a limit that depends on the command: 40 stays 40 for the
        // feather but becomes 32 for the expansion, and 300 becomes 256 for the feather.
        uint32_t nCommand;
        SelectionOperation op;
        const wchar_t* pszAnswer; // null: Cancel
        int nRadius;              // 0: nothing happens
    } rgCases[] = {
        {CMD_FEATHER, SelectionOperation::Feather, nullptr, 0},
        {CMD_FEATHER, SelectionOperation::Feather, L"", 0},
        {CMD_FEATHER, SelectionOperation::Feather, L"0", 0},
        {CMD_FEATHER, SelectionOperation::Feather, L"-3", 0},
        {CMD_FEATHER, SelectionOperation::Feather, L"abc", 0},
        {CMD_FEATHER, SelectionOperation::Feather, L"1", 1},
        {CMD_FEATHER, SelectionOperation::Feather, L"40", 40},
        {CMD_FEATHER, SelectionOperation::Feather, L"300", 256},
        {CMD_FEATHER, SelectionOperation::Feather, L"1000", 256},
        {CMD_SELECTION_EXPAND, SelectionOperation::Expand, L"-3", 0},
        {CMD_SELECTION_EXPAND, SelectionOperation::Expand, L"abc", 0},
        {CMD_SELECTION_EXPAND, SelectionOperation::Expand, L"1", 1},
        {CMD_SELECTION_EXPAND, SelectionOperation::Expand, L"40", 32},
        {CMD_SELECTION_EXPAND, SelectionOperation::Expand, L"1000", 32},
        {CMD_SELECTION_SHRINK, SelectionOperation::Shrink, L"0", 0},
        {CMD_SELECTION_SHRINK, SelectionOperation::Shrink, L"-3", 0},
        {CMD_SELECTION_SHRINK, SelectionOperation::Shrink, L"3", 3},
        {CMD_SELECTION_SHRINK, SelectionOperation::Shrink, L"300", 32},
        {CMD_SELECTION_EDGE, SelectionOperation::Edge, nullptr, 0},
        {CMD_SELECTION_EDGE, SelectionOperation::Edge, L"-3", 0},
        {CMD_SELECTION_EDGE, SelectionOperation::Edge, L"4", 4},
        {CMD_SELECTION_EDGE, SelectionOperation::Edge, L"40", 32},
    };
    std::vector<std::pair<SelectionOperation, int>> rgRuns;
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nCommand) + " " + (c.pszAnswer ? wxString(c.pszAnswer).ToStdString() : "cancel"));
        Begin(Start::Partial);
        const std::vector<uint8_t> before = SelectionBytes();
        rgRuns.clear();
        // Records the radius as it arrives, after the limit was applied, and then runs the real
        // operation, so the resulting pixels can be checked as well.
        SetSelectionOperationRunner([&](SelectionOperation op, const CChannel8* pSrc, CChannel8* pDst, int r) {
            rgRuns.emplace_back(op, r);
            return RunChannelOperation(op, pSrc, pDst, r);
        });
        SendRadius(c.nCommand, c.pszAnswer);
        SetSelectionOperationRunner(nullptr);
        if (c.nRadius == 0)
        {
            EXPECT_TRUE(rgRuns.empty());
            EXPECT_EQ(before, SelectionBytes());
            EXPECT_TRUE(Doc().m_rgpMasks.empty());
            EXPECT_FALSE(Doc().TakeContentChangedFlag());
            continue;
        }
        // Must stop the case on failure, since the next lines read the first entry.
        ASSERT_EQ(1u, rgRuns.size());
        EXPECT_EQ(c.op, rgRuns[0].first);
        EXPECT_EQ(c.nRadius, rgRuns[0].second);
        EXPECT_EQ(Direct(c.op, before, c.nRadius), SelectionBytes()) << "the same as the operation run directly";
        EXPECT_EQ(before, MaskBytes(m_szLast));
        EXPECT_TRUE(Doc().TakeContentChangedFlag());
        EXPECT_TRUE(NoUndoStep());
    }
}

TEST_F(SelectionCommand, FeatherBlursWithHalfTheTypedRadius)
{
    const struct
    {
        const wchar_t* pszAnswer;
        // Written out rather than computed, so the halving is checked independently of Direct. The
        // last row also shows the order: 1000 is first cut to 256 and then halved to 128.
        double dSigma;
    } rgCases[] = {{L"1", 0.5}, {L"9", 4.5}, {L"1000", 128.0}};
    for (const auto& c : rgCases)
    {
        Begin(Start::Partial);
        const std::vector<uint8_t> before = SelectionBytes();
        SendRadius(CMD_FEATHER, c.pszAnswer);
        CChannel8 src, dst;
        ASSERT_TRUE(src.Create(40, 30));
        std::copy(before.begin(), before.end(), src.m_pBits);
        ASSERT_TRUE(CChannelOP().Feather(&src, &dst, c.dSigma));
        EXPECT_EQ(std::vector<uint8_t>(dst.m_pBits, dst.m_pBits + dst.m_nbyteSize), SelectionBytes())
            << wxString(c.pszAnswer).ToStdString();
    }
}

TEST_F(SelectionCommand, ShrinkingASmallSelectionAwayFreesItAndLastareaKeepsIt)
{
    Begin(Start::Partial);
    const std::vector<uint8_t> before = SelectionBytes();
    // No pixel of the 10 x 8 block is anywhere near 32 pixels from its border, so nothing
    // survives.
    SendRadius(CMD_SELECTION_SHRINK, L"32");
    // The selection has to be gone, not left as a channel full of zeros.
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
    EXPECT_EQ(before, MaskBytes(m_szLast));
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
}

TEST_F(SelectionCommand, AnEdgeOfNothingFreesTheSelection)
{
    // A uniform full selection has no edge inside the canvas: the band is empty.
    Begin(Start::Full);
    SendRadius(CMD_SELECTION_EDGE, L"4");
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
    EXPECT_EQ(std::vector<uint8_t>(40 * 30, 255), MaskBytes(m_szLast));
}

TEST_F(SelectionCommand, RadiusCommandsWithoutASelectionEndBeforeThePrompt)
{
    // All four commands need a selection to work on, so each must give up before it asks for a
    // radius.
    for (uint32_t nCommand : {CMD_FEATHER, CMD_SELECTION_EXPAND, CMD_SELECTION_SHRINK, CMD_SELECTION_EDGE})
    {
        Begin(Start::None);
        Send(nCommand); // a prompt would find no script and fail the test
        EXPECT_TRUE(m_h.GetModalStack().empty());
        EXPECT_EQ(nullptr, Doc().GetCurSelection());
        EXPECT_TRUE(Doc().m_rgpMasks.empty());
        EXPECT_FALSE(Doc().TakeContentChangedFlag());
    }
}

TEST_F(SelectionCommand, AFailingOperationChangesNothing)
{
    for (uint32_t nCommand : {CMD_FEATHER, CMD_SELECTION_EXPAND, CMD_SELECTION_SHRINK, CMD_SELECTION_EDGE})
    {
        Begin(Start::Partial);
        const std::vector<uint8_t> before = SelectionBytes();
        // Stays installed for the remaining commands, and TearDown removes it. The answer 5 lies
        // within the limits of all four, so the run does reach this failure.
        SetSelectionOperationRunner([](SelectionOperation, const CChannel8*, CChannel8*, int) { return false; });
        SendRadius(nCommand, L"5");
        EXPECT_EQ(before, SelectionBytes()) << nCommand;
        // "Lastarea" may be written only once the operation has succeeded; saving it beforehand
        // would leave a mask here.
        EXPECT_TRUE(Doc().m_rgpMasks.empty()) << nCommand;
        EXPECT_FALSE(Doc().TakeContentChangedFlag()) << nCommand;
    }
}

TEST_F(SelectionCommand, EachRunOverwritesTheOneLastarea)
{
    Begin(Start::Partial);
    SendRadius(CMD_SELECTION_EXPAND, L"2");
    // Taken between the two runs, because this is the selection the second run finds and must save
    // in place of the first one's.
    const std::vector<uint8_t> expanded = SelectionBytes();
    SendRadius(CMD_SELECTION_EXPAND, L"2");
    EXPECT_EQ(1u, Doc().m_rgpMasks.size());
    EXPECT_EQ(expanded, MaskBytes(m_szLast));
}

TEST_F(SelectionCommand, SelectionToMaskAsksForTheName)
{
    Begin(Start::Partial);
    AnswerPrompt(L"kept");
    Send(CMD_SELECTION_TO_MASK);
    ExpectNoScriptLeft();
    // The named mask is the only one: this command leaves the selection as it is and so saves no
    // "Lastarea".
    EXPECT_EQ((std::vector<std::wstring>{L"kept"}), Names());
    EXPECT_EQ(SelectionBytes(), MaskBytes(L"kept"));
}
} // namespace
