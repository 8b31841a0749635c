// The tool's identity, its defaults and the four operations that move pictures between document and layer space.
#include "Src/Trevix/Tools/Tool.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/ToolManagement.h"

// Keeps a tool's identity, builds its property panel through g_Tools and copies pixels between a
// layer's image and canvas-sized pictures. A layer's image starts at m_ptOffset in the document,
// so a layer point is the document point minus that offset. CreateMappedLayerImage and
// CopyMappedImageToLayer form a round trip: one gives a canvas-sized copy, the other grows the
// layer to take the result in. Create has to run before MakePanel, which derives the panel's id
// from m_nID.
CTool* CTool::FromObject(CPreviewObject* pObject)
{
    return pObject && pObject->GetToolType() >= TYPE_TOOL ? static_cast<CTool*>(pObject) : nullptr;
}

unsigned int CTool::GetToolType()
{
    return TYPE_TOOL;
}

bool CTool::CanRun() const
{
    return true;
}

bool CTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!pIcon || !pIcon->m_pBits)
        return false;
    StoreIdentity(nID, pIcon, pszName, NAME_CHARS);
    return true;
}

void CTool::Free()
{
}

bool CTool::MakePanel(CPanelSprite& panel, const wxRect& rc, bool bGreyFloor, const std::function<bool()>& fillItems)
{
    // Cleared first, so a failed rebuild leaves no pointer to a released panel.
    m_pPanel = nullptr;
    // Only defined here: MakeToolPanel runs it once the panel exists on its window, and a false
    // from fillItems makes it release the panel again.
    auto fill = [&] {
        panel.SetBackground(false);
        if (bGreyFloor)
            panel.SetMinBackgroundLight(g_App.m_Skin.m_rgSkinColor[PANEL_SKIN_GREY].GetGray2());
        return fillItems();
    };
    if (!g_Tools.MakeToolPanel(panel, m_nID + PANEL_ID_OFFSET, rc, PANEL_Z_ORDER, fill))
        return false;
    m_pPanel = &panel;
    return true;
}

// ==================================================================== document and layer space

bool CTool::MapMaskToLayer(const std::shared_ptr<COVLayer>& pLayer, CChannel8* pOut, const CChannel8* pDocMask)
{
    if (!pLayer || !pOut)
        return false;
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    const CHalvicImage16& img = pLayer->m_Bmp;
    if (!img.m_pBits || !pOut->Create(img.m_nWidth, img.m_nHeight))
        return false;
    std::memset(pOut->m_pBits, 0, static_cast<size_t>(pOut->m_nWidth) * pOut->m_nHeight);
    if (!pDocMask || !pDocMask->m_pBits)
        return true;
    // The layer's columns that fall inside the mask, per axis: x + offset in [0, mask width).
    const int ox = pLayer->m_ptOffset.x;
    const int oy = pLayer->m_ptOffset.y;
    // With offset -30, a layer 100 wide and a mask 50 wide, x0 is 30 and x1 is min(100, 50 + 30) =
    // 80, so layer columns 30 to 79 take mask columns 0 to 49.
    const int x0 = std::max(0, -ox);
    const int x1 = std::min(static_cast<int>(img.m_nWidth), static_cast<int>(pDocMask->m_nWidth) - ox);
    const int y0 = std::max(0, -oy);
    const int y1 = std::min(static_cast<int>(img.m_nHeight), static_cast<int>(pDocMask->m_nHeight) - oy);
    // Without overlap x1 - x0 can be negative, which as size_t would be a huge length; the x0 < x1
    // test keeps memcpy from running then.
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(pOut->GetBuffer(x0, y), pDocMask->GetBuffer(x0 + ox, y + oy), static_cast<size_t>(x1 - x0));
    return true;
}

bool CTool::CreateMappedLayerImage(const std::shared_ptr<COVLayer>& pLayer, CHalvicImage16* pOut) const
{
    if (!pLayer || !pOut || !m_pEditView || !m_pEditView->GetDoc())
        return false;
    COVDoc& doc = *m_pEditView->GetDoc();
    // The document is locked before the layer, and both stay locked from the membership test to
    // the last copied row, so the layer cannot change halfway under either lock.
    std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    const CHalvicImage16& img = pLayer->m_Bmp;
    if (!img.m_pBits || doc.GetLayerIndexByImage(&img) < 0)
        return false;
    const int w = doc.m_sizeCavas.width;
    const int h = doc.m_sizeCavas.height;
    if (w < 1 || h < 1 || !pOut->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    std::fill_n(pOut->m_pBits, pOut->m_nTotalPixel, CPixel16());
    // The canvas columns the layer covers: x - offset in [0, layer width).
    const int ox = pLayer->m_ptOffset.x;
    const int oy = pLayer->m_ptOffset.y;
    // With a canvas 100 wide and a layer 50 wide at offset 80, x0 is 80 and x1 is 100: layer
    // columns 0 to 19 are copied and the rest fall outside.
    const int x0 = std::max(0, ox);
    const int x1 = std::min(w, ox + static_cast<int>(img.m_nWidth));
    const int y0 = std::max(0, oy);
    const int y1 = std::min(h, oy + static_cast<int>(img.m_nHeight));
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(pOut->GetBuffer(x0, y), img.GetBuffer(x0 - ox, y - oy),
                    static_cast<size_t>(x1 - x0) * sizeof(CPixel16));
    return true;
}

bool CTool::CopyMappedImageToLayer(const std::shared_ptr<COVLayer>& pLayer, const CHalvicImage16* pImage)
{
    if (!pLayer || !pImage || !pImage->m_pBits)
        return false;
    const int w = static_cast<int>(pImage->m_nWidth);
    const int h = static_cast<int>(pImage->m_nHeight);
    // The bounding rectangle of the painted pixels, grown pixel by pixel from an empty one.
    int l = w, t = h, r = 0, b = 0;
    for (int y = 0; y < h; ++y)
    {
        const CPixel16* p = pImage->GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
            if (p[x].a > 0)
            {
                l = std::min(l, x);
                // Right and bottom are exclusive: a single painted pixel at x = 5 gives l = 5 and
                // r = 6, a width of 1.
                r = std::max(r, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    }
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    CHalvicImage16& img = pLayer->m_Bmp;
    if (!img.m_pBits)
        return false;
    const CRectI rcLayer(pLayer->m_ptOffset.x, pLayer->m_ptOffset.y, static_cast<int>(img.m_nWidth),
                         static_cast<int>(img.m_nHeight));
    // Nothing painted: the layer keeps its rectangle. Either way the union takes the layer in, so it never shrinks.
    CRectI rc = l < r ? CRectI(l, t, r - l, b - t) : rcLayer;
    // A layer spanning columns 10 to 30 with paint spanning 25 to 40 becomes 10 to 40, 30 columns
    // wide.
    EnlargeRect(&rc, rcLayer.Left(), rcLayer.Top(), rcLayer.Right(), rcLayer.Bottom());
    CHalvicImage16 imgNew;
    if (!imgNew.Create(static_cast<uint32_t>(rc.width), static_cast<uint32_t>(rc.height)))
        return false;
    std::fill_n(imgNew.m_pBits, imgNew.m_nTotalPixel, CPixel16());
    // The union can reach beyond the canvas where the layer did. With rc.x = -5, copying starts at
    // image column 0, which lands in column 5 of the new image.
    const int x0 = std::max(rc.Left(), 0);
    const int x1 = std::min(rc.Right(), w);
    for (int y = std::max(rc.Top(), 0); y < std::min(rc.Bottom(), h) && x0 < x1; ++y)
        std::memcpy(imgNew.GetBuffer(x0 - rc.x, y - rc.y), pImage->GetBuffer(x0, y),
                    static_cast<size_t>(x1 - x0) * sizeof(CPixel16));
    if (!img.DuplicateFrom(&imgNew))
        return false;
    // Moved only after the new pixels are in, under the same lock, so image and offset change
    // together for whoever locks the layer.
    pLayer->m_ptOffset = CPointI(rc.x, rc.y);
    return true;
}

wxRect CTool::MapRectToLayer(const std::shared_ptr<COVLayer>& pLayer, const wxRect& rc)
{
    if (!pLayer)
        return wxRect(rc.x, rc.y, 0, 0);
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    CRectI r(rc.x - pLayer->m_ptOffset.x, rc.y - pLayer->m_ptOffset.y, rc.width, rc.height);
    CorrectRect(&r, 0, 0, static_cast<int>(pLayer->m_Bmp.m_nWidth), static_cast<int>(pLayer->m_Bmp.m_nHeight));
    // A rectangle that misses the layer can have a negative side after clipping, so both sides are
    // held at 0 or more.
    return wxRect(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
}
