// The dialogs' log lines.
#include "Src/Dialogs/Framework/DialogLog.h"

#include <memory>
#include <mutex>

#include <wx/string.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// "layer <width>x<height> <CRC-32 of its pixels>" of the document's current layer; "layer none" without a document
// or layer.
wxString LayerLogText(COVDoc* pDoc)
{
    if (!pDoc)
        return wxS("layer none");
    // The lock is held until the text is built, so code that takes the same lock cannot change the
    // layer between reading its size and summing its pixels.
    std::lock_guard<std::recursive_mutex> lock(pDoc->m_csLock);
    const std::shared_ptr<COVLayer> pLayer = pDoc->GetCurLayer();
    if (!pLayer)
        return wxS("layer none");
    const CHalvicImage16& img = pLayer->m_Bmp;
    // The checksum is padded to eight hex digits, so 0x1a2b is written as 00001a2b and lines can
    // be compared as plain text.
    return wxString::Format(wxS("layer %ux%u %08x"), unsigned(img.m_nWidth), unsigned(img.m_nHeight),
                            unsigned(ImageCrc32(img)));
}
} // namespace

void LogDialogOpened(const std::wstring& szLayout, COVDoc* pDoc)
{
    // The flag is tested before the arguments are built, because LayerLogText also takes the
    // document's lock.
    if (g_App.m_bLog)
        g_App.WriteLog(wxString::Format(wxS("Dialog opened: %s, %s"), wxString(szLayout), LayerLogText(pDoc)));
}

void LogDialogEnded(const std::wstring& szLayout, int nEndCode, COVDoc* pDoc)
{
    if (g_App.m_bLog)
        g_App.WriteLog(
            wxString::Format(wxS("Dialog ended: %s, %d, %s"), wxString(szLayout), nEndCode, LayerLogText(pDoc)));
}

// No lock is taken here, so the caller must keep the channel unchanged during the call.
void LogSelectionSet(const CChannel8& selection)
{
    if (g_App.m_bLog)
        g_App.WriteLog(wxString::Format(wxS("Selection set: %ux%u %08x"), unsigned(selection.m_nWidth),
                                        unsigned(selection.m_nHeight), unsigned(ChannelCrc32(selection))));
}
