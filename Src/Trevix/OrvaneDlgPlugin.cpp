// The main window's host plug-in modes: the hand-over layer opened in an editor page (start mode 1) or a matting page
// (start modes 2 and 3), and the result written back for the waiting plug-in.
#include "Src/Trevix/OrvaneDlg.h"

#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Src/Trevix/PluginHandover.h"

namespace
{
// The completion callback of the matting page in the extraction modes: the result goes to the main window (the
// matting pages' host); whatever it is, the page may close.
bool PluginMaskCallBack(void* pMattingPage)
{
    const CHalvicImage16* pExtracted =
        pMattingPage ? &static_cast<CMaskPage*>(pMattingPage)->GetDoc().m_imgWork : nullptr;
    if (COrvaneDlg* pWindow = dynamic_cast<COrvaneDlg*>(CMaskPage::GetHost()))
        pWindow->OnPluginMaskOver(pExtracted);
    return true;
}
} // namespace

bool COrvaneDlg::LoadPluginTemp(CHalvicImage16* pImage)
{
    int nPlanes = 0;
    if (!LoadHandOverImage(m_szInputPath, pImage, &nPlanes))
        return false;
    if (nPlanes == 3 && (m_nStartMode == 2 || m_nStartMode == 3))
        m_bNoAlpha = true;
    return true;
}

void COrvaneDlg::OnEditPlugin()
{
    COVDoc doc;
    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    if (!pLayer || !LoadPluginTemp(&pLayer->m_Bmp))
    {
        AskUser(Str("unexpect"), 0, BUTTONS_OK);
        return;
    }
    pLayer->m_bFloating = 0;
    pLayer->m_ptOffset = CPointI(0, 0);
    sscpy(pLayer->m_szName, LAYER_NAME_LEN, Str("pluginLayer"));
    doc.m_rgpLayers.push_back(pLayer);
    doc.m_sizeCavas = CSizeI(int(pLayer->m_Bmp.m_nWidth), int(pLayer->m_Bmp.m_nHeight));
    doc.m_nCurLayer = 0;
    DevelopFile(m_szInputPath, EDIT_OPEN_DOCUMENT, &doc, START_ACTION_DEFAULT);
}

void COrvaneDlg::OnMaskPlugin()
{
    CHalvicImage16 image;
    if (!LoadPluginTemp(&image))
    {
        AskUser(Str("unexpect"), 0, BUTTONS_OK);
        return;
    }
    const int nKind = m_nStartMode == 2 ? MASK_KIND_COLOR_KEY : MASK_KIND_INOUT;
    if (!MaskImage(image, nKind, &PluginMaskCallBack, nullptr) && !m_pFactory->CanCreateMaskPage(nKind))
        AskUser(Str("unexpect"), 0, BUTTONS_OK); // this build has no page of the kind: the layer cannot be worked on
}

void COrvaneDlg::OnPluginMaskOver(const CHalvicImage16* pExtracted)
{
    Raise();
    switch (ChoosePluginResult(pExtracted, m_bNoAlpha))
    {
    case PLUGIN_RESULT::HandOver:
        SaveResultToPlugin(*pExtracted);
        break;
    case PLUGIN_RESULT::Psd:
        SaveResultToPSD(*pExtracted);
        break;
    case PLUGIN_RESULT::None:
        CloseLater();
        break;
    }
}

void COrvaneDlg::SaveResultToPlugin(const CHalvicImage16& image)
{
    if (!SaveHandOverResult(m_szInputPath, image))
    {
        AskUser(Str("unexpect"), 0, BUTTONS_OK);
        return;
    }
    CloseLater();
}

void COrvaneDlg::SaveResultToPSD(const CHalvicImage16& image)
{
    if (!SaveHandOverPsd(m_szInputPath, image))
    {
        AskUser(Str("unexpect"), 0, BUTTONS_OK);
        return;
    }
    CloseLater();
}

void COrvaneDlg::CloseLater()
{
    CallAfter([this] { Close(true); });
}
