// The repair tool: the green tint while painting, the inpainting at the stroke's end.
#include "Src/Trevix/Tools/Paint/RepairTool.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Inpaint/ImageInpainting.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
constexpr int FULL = 65535;
} // namespace

CRepairTool::CRepairTool()
{
    sscpy(m_szSettingName, SETTING_NAME_CHARS, L"Repair");
}

void CRepairTool::OnLossCapture()
{
    if (m_bPainting)
    {
        m_bCancelStroke = true;
        EndPaint();
    }
    CPaintTool::OnLossCapture();
}

void CRepairTool::OnUpdateImage()
{
    ForEachStrokePixel(GetUpdateRect(), [](const CPixel16& o, CPixel16& p, int m, int, int) {
        p.r = static_cast<uint16_t>(o.r * (255 - m) / 255);
        p.g = static_cast<uint16_t>(((255 - m) * o.g + m * FULL) / 255);
        p.b = static_cast<uint16_t>((255 - m) * o.b / 255);
    });
    if (COVDoc* pDoc = GetDoc())
        pDoc->SetContentChangedFlag();
}

void CRepairTool::OnPaintEnd()
{
    COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return;
    if (m_bCancelStroke)
    {
        m_bCancelStroke = false;
        if (CopyOrgToLayer())
            pDoc->SetContentChangedFlag();
        return;
    }
    // The hole in the layer's own coordinates. Without it the tint would stay on the layer with no step to undo it,
    // so the layer is put back as it was before the stroke.
    CChannel8 chHole;
    if (!MapMaskToLayer(GetPaintLayer(), &chHole, &m_StrokeMask))
    {
        if (CopyOrgToLayer())
            pDoc->SetContentChangedFlag();
        return;
    }
    INPAINT_PARAM param;
    param.pMask = &chHole;
    param.nBlockSize = m_Brush.m_nBrushSize;
    param.bIgnoreBlank = 0;
    param.nReserved = 1;
    param.bFeather = 0;
    CImageInpainting inpainting;
    // The inpainting reads the stroke-start picture and writes the fill into the box's copy of it, which replaces it
    // when the run ends well; a failed or cancelled run leaves it as it was.
    if (!ProgressBox({inpainting, param}, Str("selinpaint"), &m_OrgImage))
    {
        HalvicMessageBox(Str("smarterasefaild"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        CopyOrgToLayer();
        pDoc->SetContentChangedFlag();
        return;
    }
    CopyOrgToLayer();
    pDoc->SetContentChangedFlag();
    RecordStroke(Str("hisTempPainting"));
}

void CRepairTool::OnSaveHistory()
{
    RecordCollapsed(Str("hismarterase"));
}
