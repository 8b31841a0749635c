// The clipboard operations over wxTheClipboard, each inside its own wxClipboardLocker.
#include "Lib/RenderWindow/Clipboard/Clipboard.h"

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

namespace
{
// Bitmaps cross the GTK clipboard as PNG data: the window library encodes and decodes them with its PNG handler.
void EnsurePngHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

ITextClipboard* s_pTextStandIn = nullptr;

std::string NativePath(const wxString& szPath)
{
    const wxCharBuffer buf = szPath.fn_str();
    return buf.data() ? std::string(buf.data()) : std::string();
}
} // namespace

ITextClipboard* CClipboard::SetTextStandIn(ITextClipboard* pStandIn)
{
    ITextClipboard* pOld = s_pTextStandIn;
    s_pTextStandIn = pStandIn;
    return pOld;
}

bool CClipboard::HaveContent(const wxDataFormat& format)
{
    wxClipboardLocker lock;
    return !!lock && wxTheClipboard->IsSupported(format);
}

bool CClipboard::SetContent(const wxString& szText)
{
    if (s_pTextStandIn)
        return s_pTextStandIn->SetText(szText);
    wxClipboardLocker lock;
    if (!lock)
        return false;
    wxTheClipboard->Clear();
    return wxTheClipboard->SetData(new wxTextDataObject(szText));
}

wxString CClipboard::GetTextContent()
{
    if (s_pTextStandIn)
        return s_pTextStandIn->GetText();
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return wxString();
    wxTextDataObject data;
    return wxTheClipboard->GetData(data) ? data.GetText() : wxString();
}

bool CClipboard::CutOrCopyFiles(const wxArrayString& rgNames)
{
    if (rgNames.empty())
        return false;
    wxClipboardLocker lock;
    if (!lock)
        return false;
    auto* pData = new wxFileDataObject;
    for (const wxString& szName : rgNames)
        pData->AddFile(szName);
    // Added, not set: the clipboard is not emptied first (GTK keeps one data object, so there it replaces the
    // content all the same). The clipboard owns the object once it takes it and deletes it when it refuses it.
    return wxTheClipboard->AddData(pData);
}

wxArrayString CClipboard::GetFileNames()
{
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_FILENAME))
        return wxArrayString();
    wxFileDataObject data;
    return wxTheClipboard->GetData(data) ? data.GetFilenames() : wxArrayString();
}

bool CClipboard::PasteFile(const wxString& szFolder, bool bCut, const PasteQuestion& ask, PASTE_REPORT* pReport)
{
    // The list is read once; the names are worked through even after a cut has emptied the clipboard.
    const wxArrayString rgNames = GetFileNames();
    std::vector<std::string> rgPaths;
    for (const wxString& szName : rgNames)
        rgPaths.push_back(NativePath(szName));
    const PASTE_REPORT report = PasteFileList(rgPaths, NativePath(szFolder), bCut, ask);
    if (bCut && report.AnyDone())
    {
        wxClipboardLocker lock;
        if (!!lock)
            wxTheClipboard->Clear();
    }
    if (pReport)
        *pReport = report;
    return report.Succeeded();
}

bool CClipboard::CopyBitmap(const CHalvicImage8* pImage)
{
    if (!pImage || !pImage->m_pBits)
        return false;
    wxImage image;
    if (!pImage->ConvertToImage(image, /*bWithAlpha=*/true))
        return false;
    const wxBitmap bitmap(image);
    if (!bitmap.IsOk())
        return false;
    EnsurePngHandler();
    wxClipboardLocker lock;
    if (!lock)
        return false;
    wxTheClipboard->Clear();
    return wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
}

bool CClipboard::GetBitmap(CHalvicImage8* pImage)
{
    if (!pImage)
        return false;
    if (HaveContent(wxDF_FILENAME))
    {
        // A file list wins over a bitmap; its first file is read by the program's own image readers.
        const wxArrayString rgNames = GetFileNames();
        return !rgNames.empty() && pImage->LoadFile(rgNames[0].wc_str());
    }
    EnsurePngHandler();
    wxImage image;
    {
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP))
            return false;
        wxBitmapDataObject data;
        if (!wxTheClipboard->GetData(data) || !data.GetBitmap().IsOk())
            return false;
        image = data.GetBitmap().ConvertToImage();
    }
    return pImage->GetFromImage(&image);
}
