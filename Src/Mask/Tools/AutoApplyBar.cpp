// The outline and seed tools' option bar and the automatic-apply switch they share.
#include "Src/Mask/Tools/AutoApplyBar.h"

#include <iterator>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Src/Mask/View/MaskView.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"

namespace
{
// The table's single entry is the switch; Create passes its size with std::size, so a row added
// here reaches the bar without another change.
const MASK_OPTION_ITEM ITEMS[] = {
    {AutoApplyBar::ITEM_AUTO_APPLY, wxRect(0, 2, 260, 36), 1, "autoapply", "autoapplytip"},
};

// The check box cells of the shared icon list: unchecked, then checked.
constexpr int CHECK_OFF = IconIndex::CHECKBOX_FIRST;
constexpr int CHECK_ON = IconIndex::CHECKBOX_FIRST + 1;

// A channel can exist without pixels, so both the pointer and its plane are tested.
bool HasPlane(const CMaskDoc& doc, int nChannel)
{
    const CChannel8* p = doc.GetChannel(nChannel);
    return p && p->m_pBits;
}
} // namespace

namespace AutoApplyBar
{
bool Create(CPanelSprite& bar, CMaskTool& tool, bool bEnabled)
{
    if (!MaskOptionBar::Create(bar, tool, MaskOptionBar::BAR_ID_BASE + tool.GetID(), MaskOptionBar::BRUSH_BAR_WIDTH))
        return false;
    bar.SetBackground(false);
    bar.SetMinBackgroundLight(g_App.m_Skin.m_rgSkinColor[MaskOptionBar::BRUSH_PLATE_SKIN_GREY].GetGray2());
    return MaskOptionBar::AddItems(bar, ITEMS, std::size(ITEMS), bEnabled);
}

void Show(CPanelSprite& bar, bool bAutoApply, bool bCanApply)
{
    // The icon follows the switch even while the item is disabled, so a greyed box still tells
    // whether the switch is on.
    bar.SetItemIcon(ITEM_AUTO_APPLY, g_App.m_BasicRes.m_listIcons.At(bAutoApply ? CHECK_ON : CHECK_OFF));
    bar.EnableItem(ITEM_AUTO_APPLY, bCanApply);
}

bool ReadSetting()
{
    // Any non-zero stored value counts as on; WriteSetting stores only 0 or 1.
    return g_Data.GetProfileInt(Profile::MaskInOutTrimapAutoApply) != 0;
}

void WriteSetting(bool bAutoApply)
{
    g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, bAutoApply ? 1 : 0);
}

bool CanApply(const CMaskDoc* pDoc)
{
    return pDoc && HasPlane(*pDoc, MASK_CHANNEL_INSIDE) && HasPlane(*pDoc, MASK_CHANNEL_OUTER);
}

CInOutMaskPage* PageOf(const CMaskTool& tool)
{
    CMaskPage* pPage = tool.m_pView ? tool.m_pView->m_pPage : nullptr;
    // The class id is tested as a bit flag, and this test is what makes the static_cast below
    // valid: a page without the bit gives null.
    if (!pPage || !(pPage->m_nClassID & SPRITE_KIND_INOUT_PAGE))
        return nullptr;
    return static_cast<CInOutMaskPage*>(pPage);
}
} // namespace AutoApplyBar

bool CAutoApplySwitch::Create(CMaskTool& tool)
{
    if (!AutoApplyBar::Create(m_Panel, tool, /*bEnabled=*/false))
        return false;
    // The bar starts disabled because no document is looked at here; Enter brings both the icon
    // and the enabled state up to date.
    AutoApplyBar::Show(m_Panel, m_bOn, /*bCanApply=*/false);
    return true;
}

void CAutoApplySwitch::Enter(const CMaskDoc* pDoc)
{
    // Read before Update, which draws the icon from m_bOn.
    m_bOn = AutoApplyBar::ReadSetting();
    Update(pDoc);
}

void CAutoApplySwitch::Leave()
{
    // Clicks change only m_bOn, so this write is what carries the choice to the next tool that
    // enters and reads the shared setting.
    AutoApplyBar::WriteSetting(m_bOn);
}

bool CAutoApplySwitch::OnMessage(const SPRITE_MES* pMes, const CMaskDoc* pDoc)
{
    if (!pMes || pMes->nMessage != MSG_PANEL_CLICKED || pMes->wParam != AutoApplyBar::ITEM_AUTO_APPLY)
        return false;
    // Toggling starts no extraction itself; the new state takes effect at the next RunIfOn.
    m_bOn = !m_bOn;
    Update(pDoc);
    return true;
}

void CAutoApplySwitch::Update(const CMaskDoc* pDoc)
{
    AutoApplyBar::Show(m_Panel, m_bOn, AutoApplyBar::CanApply(pDoc));
}

void CAutoApplySwitch::RunIfOn(const CMaskTool& tool)
{
    // The masks are checked afresh here, so the run does not depend on whether the bar was updated
    // since they last changed.
    if (!m_bOn || !AutoApplyBar::CanApply(tool.m_pDoc))
        return;
    if (CInOutMaskPage* pPage = AutoApplyBar::PageOf(tool))
        pPage->OnMatting(/*bRestart=*/false);
}
