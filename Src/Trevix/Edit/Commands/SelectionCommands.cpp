// The editor page's selection commands: select all, invert, drop, and the four radius commands. Each keeps the
// selection it replaces as the saved mask "Lastarea" (the user's way back; no undo step is recorded) and marks the
// document changed, so the view and the panels refresh.
#include "Src/Trevix/Edit/Commands/SelectionCommands.h"

#include <algorithm>
#include <cwchar>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

namespace
{
// The radius prompt takes four characters (a buffer of five with its terminator).
constexpr int RADIUS_INPUT_CHARS = 4;
// Feathering blurs with half the typed radius.
constexpr double FEATHER_RADIUS_SCALE = 0.5;

struct RADIUS_COMMAND
{
    SelectionOperation op;
    const char* pszTitle;
    const char* pszPrompt;
    long nLimit; // a larger value is taken as this
};

constexpr RADIUS_COMMAND FEATHER = {SelectionOperation::Feather, "selfeather", "radiusinpixel", 256};
constexpr RADIUS_COMMAND EXPAND = {SelectionOperation::Expand, "menuSelExpand", "radiusinpixel32", 32};
constexpr RADIUS_COMMAND SHRINK = {SelectionOperation::Shrink, "menuSelShrink", "radiusinpixel32", 32};
constexpr RADIUS_COMMAND EDGE = {SelectionOperation::Edge, "menuSelEdge", "radiusinpixel32", 32};

SelectionOperationRunner& TheRunner()
{
    static SelectionOperationRunner s_runner;
    return s_runner;
}

bool HasNonzeroByte(const CChannel8& ch)
{
    return ch.m_pBits && std::any_of(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize, [](uint8_t v) { return v != 0; });
}

// The common steps of the radius commands.
void RunRadiusCommand(CSEditPage& page, const RADIUS_COMMAND& command)
{
    COVDoc& doc = page.GetDoc();
    // Without a selection there is nothing to change: the command ends before it asks.
    if (!doc.GetCurSelection())
        return;
    wchar_t szValue[RADIUS_INPUT_CHARS + 1] = {};
    if (!GetStringFromUser(szValue, RADIUS_INPUT_CHARS + 1, Str(command.pszTitle), Str(command.pszPrompt),
                           wxPoint(-1, -1)))
        return;
    const CChannel8* pSelection = doc.GetCurSelection();
    if (!pSelection)
        return;
    // Text that is not a number reads as 0; 0 and negative radii do nothing for every command.
    const long nValue = std::wcstol(szValue, nullptr, 10);
    if (nValue <= 0)
        return;
    const int nRadius = static_cast<int>(std::min(nValue, command.nLimit));
    CWaitCursorScope wait(page.GetTopWnd());
    CChannel8 result;
    if (RunSelectionOperation(command.op, pSelection, &result, nRadius))
    {
        page.GetMaskPage().AddMaskWithName(Str("Lastarea"));
        // Nothing left (shrunk away, an edge band of nothing) frees the selection.
        if (!HasNonzeroByte(result) || !doc.m_chSelection.DuplicateFrom(&result))
            doc.m_chSelection.Free();
        doc.SetContentChangedFlag();
    }
}
} // namespace

bool RunSelectionOperation(SelectionOperation op, const CChannel8* pSelection, CChannel8* pResult, int nRadius)
{
    return TheRunner() ? TheRunner()(op, pSelection, pResult, nRadius)
                       : RunChannelOperation(op, pSelection, pResult, nRadius);
}

bool RunChannelOperation(SelectionOperation op, const CChannel8* pSelection, CChannel8* pResult, int nRadius)
{
    CChannelOP channelOp;
    switch (op)
    {
    case SelectionOperation::Feather:
        return channelOp.Feather(pSelection, pResult, nRadius * FEATHER_RADIUS_SCALE);
    case SelectionOperation::Expand:
        return channelOp.Expand(pSelection, pResult, nRadius);
    case SelectionOperation::Shrink:
        return channelOp.Shrink(pSelection, pResult, nRadius, /*bFreeIfEmpty=*/true);
    case SelectionOperation::Edge:
        return channelOp.Edge(pSelection, pResult, nRadius);
    }
    return false;
}

void SetSelectionOperationRunner(SelectionOperationRunner runner)
{
    TheRunner() = std::move(runner);
}

void CSEditPage::OnSelOP(uint32_t nOp)
{
    CChannel8* pSelection = m_Doc.GetCurSelection();
    if (nOp == CMD_INVERT_SELECTION && !pSelection)
        return;
    if (pSelection)
        m_MaskPage.AddMaskWithName(Str("Lastarea"));
    switch (nOp)
    {
    case CMD_DROP_SELECTION:
        m_Doc.m_chSelection.Free();
        break;
    case CMD_INVERT_SELECTION:
        for (uint8_t* p = pSelection->m_pBits; p != pSelection->m_pBits + pSelection->m_nbyteSize; ++p)
            *p = static_cast<uint8_t>(255 - *p);
        break;
    case CMD_SELECT_ALL:
        // A document without a canvas has nothing to select.
        if (m_Doc.m_sizeCavas.width > 0 && m_Doc.m_sizeCavas.height > 0 &&
            m_Doc.m_chSelection.Create(static_cast<uint32_t>(m_Doc.m_sizeCavas.width),
                                       static_cast<uint32_t>(m_Doc.m_sizeCavas.height)))
            std::fill_n(m_Doc.m_chSelection.m_pBits, m_Doc.m_chSelection.m_nbyteSize, uint8_t(255));
        break;
    default:
        return;
    }
    m_Doc.SetContentChangedFlag();
}

void CSEditPage::OnFeather()
{
    RunRadiusCommand(*this, FEATHER);
}

void CSEditPage::OnSelExpand()
{
    RunRadiusCommand(*this, EXPAND);
}

void CSEditPage::OnSelShrink()
{
    RunRadiusCommand(*this, SHRINK);
}

void CSEditPage::OnSelEdge()
{
    RunRadiusCommand(*this, EDGE);
}
