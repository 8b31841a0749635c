// The red-eye tool: the light tint while painting, the red-eye removal at the stroke's end.
#include "Src/Trevix/Tools/Paint/RedeyeTool.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/Repair/RedEye.h"
#include "Src/Dialogs/Framework/ProgDlg.h"

namespace
{
constexpr int FULL = 65535;
// The tint's strength is half the stroke strength.
constexpr int TINT_DIVISOR = 2;
} // namespace

CRedeyeTool::CRedeyeTool()
{
    sscpy(m_szSettingName, SETTING_NAME_CHARS, L"Redeye");
}

void CRedeyeTool::OnUpdateImage()
{
    // Only pixels with a stroke-mask value are written, and a raise changes the mask only inside the dirty
    // rectangle; every other painted pixel already holds the tint of its unchanged value. So walking the dirty
    // rectangle (grown by half the brush) gives what a walk over the whole layer at every move gives.
    ForEachStrokePixel(GetUpdateRect(), [](const CPixel16& o, CPixel16& p, int nStrength, int, int) {
        const int m = nStrength / TINT_DIVISOR;
        if (m == 0)
            return;
        p.r = static_cast<uint16_t>(o.r * (255 - m) / 255);
        p.g = static_cast<uint16_t>(((255 - m) * o.g + m * FULL) / 255);
        p.b = static_cast<uint16_t>((255 - m) * o.b / 255);
    });
    if (COVDoc* pDoc = GetDoc())
        pDoc->SetContentChangedFlag();
}

void CRedeyeTool::OnPaintEnd()
{
    COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return;
    // The painted area in the layer's own coordinates. Without it the tint would stay on the layer with no step to
    // undo it, so the layer is put back as it was before the stroke.
    CChannel8 chPainted;
    const bool bMapped = MapMaskToLayer(GetPaintLayer(), &chPainted, &m_StrokeMask);
    if (!CopyOrgToLayer())
        return;
    pDoc->SetContentChangedFlag();
    if (!bMapped)
        return;
    CRedEye redEye;
    // The removal reads the layer and writes the corrected picture into the box's copy of it, which goes into the
    // layer when the run ends well; a refused, failed or cancelled run leaves the layer as it was.
    if (!ProgressBox({redEye, chPainted}, Str("hisRedeye"), m_pSrcImage))
        return;
    pDoc->SetContentChangedFlag();
    RecordStroke(Str("hisTempPainting"));
}

void CRedeyeTool::OnSaveHistory()
{
    RecordCollapsed(Str("hisRedeye"));
}
