// The save dialog.
#include "Src/Dialogs/Save/SaveDlg.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <wx/filename.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/PSDLayerSave.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Batch/JpegOptimize.h"
#include "Src/Dialogs/Save/JpgSaveDlg.h"
#include "Src/Dialogs/Save/JpgSaveRules.h"
#include "Src/Dialogs/Save/PngSaveJob.h"
#include "Src/Dialogs/Save/SaveDlgFiles.h"
#include "Src/Settings/GlobalData.h"

namespace
{
// The kinds of remembered folders ("Last Path"/kind).
const wchar_t* const KIND_PROJECT = L"SaveProject";
const wchar_t* const KIND_PNG = L"SavePNG";
const wchar_t* const KIND_OTHERS = L"SaveOthers";
const wchar_t* const KIND_LAYER = L"SaveLayer";
const wchar_t* const KIND_JPEG = CJpgSaveDlg::SAVE_KIND;

// The panel: its place in the dialog and how far the button strip moves up.
constexpr int PANEL_X = 10;
constexpr int PANEL_Y = 40;
constexpr int PANEL_RIGHT_GAP = 40;   // between the panel's left edge and the preset list, with the include picture
constexpr int PANEL_BOTTOM_GAP = 5;   // above the moved button strip
constexpr int PANEL_HEIGHT_TRIM = 50; // the panel's top and the room under its lowest tiles
constexpr int STRIP_LIFT = 5;
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t TILE_KIND = 1;
// Tile proportions of the panel height, in percent.
constexpr int ROW_PERCENT = 36;
constexpr int LOWER_ROW_PERCENT = 72;
constexpr int SMALL_TILE_PERCENT = 26;
constexpr int TILE_GAP = 2;
// The composed tile pictures: icon place, title place and size, tip place, height limits.
constexpr int ICON_POS = 5;
constexpr int TEXT_X = 60;
constexpr int TITLE_Y = 5;
constexpr int TITLE_SIZE = 20;
constexpr int TIP_Y = 32;
constexpr int TIP_RIGHT_ROOM = 65;
constexpr int WIDE_TILE_MAX_HEIGHT = 72;
constexpr int PNG_TILE_MAX_HEIGHT = 62;
// The include picture: beside the panel, at half strength.
constexpr int INCLUDE_GAP = 5;
constexpr int INCLUDE_OPACITY = 128;
// The flattened document lies over white.
const CPixel16 FLATTEN_BACKGROUND(65535, 65535, 65535, 65535);

// The cells of "save.png" per tile.
constexpr int CELL_PROJECT = 0;
constexpr int CELL_JPEG = 1;
constexpr int CELL_PNG = 2;
constexpr int CELL_SAVE_BACK = 3;
constexpr int CELL_OTHERS = 4;
constexpr int ICON_CELLS = 5;

// The extension of a path, lower-case; empty without one.
wxString LowerExtension(const std::wstring& szPath)
{
    return wxFileName(szPath).GetExt().Lower();
}

// The extensions a chooser's wildcard lists ("PNG(*.png)|*.png|PSD(*.psd)|*.psd" gives png, psd), lower case, in
// order, once each.
std::vector<wxString> WildcardExtensions(const wxString& szWildcard)
{
    std::vector<wxString> rgExt;
    wxString szRest = szWildcard;
    for (int nAt = szRest.Find(wxS("*.")); nAt != wxNOT_FOUND; nAt = szRest.Find(wxS("*.")))
    {
        szRest = szRest.Mid(size_t(nAt) + 2);
        size_t nEnd = 0;
        while (nEnd < szRest.length() && wxIsalnum(szRest[nEnd]))
            ++nEnd;
        const wxString szExt = szRest.Left(nEnd).Lower();
        if (!szExt.empty() && std::find(rgExt.begin(), rgExt.end(), szExt) == rgExt.end())
            rgExt.push_back(szExt);
    }
    return rgExt;
}
} // namespace

CSaveDlg::CSaveDlg()
{
    m_bTranslucent = true;
}

CSaveDlg::~CSaveDlg() = default;

void CSaveDlg::SetPage(COVDoc* pDoc, CMetaData* pMeta)
{
    m_pDoc = pDoc;
    m_pMeta = pMeta;
}

wxRect CSaveDlg::TileRect(uint32_t nTile, int W, int H)
{
    const int b = H * ROW_PERCENT / 100;
    const int c = H * LOWER_ROW_PERCENT / 100;
    const int a = H * SMALL_TILE_PERCENT / 100;
    switch (nTile)
    {
    case TILE_PROJECT: return wxRect(0, 0, W - b - TILE_GAP, b - TILE_GAP);
    case TILE_SAVE_BACK: return wxRect(W - b, 0, b - TILE_GAP, b - TILE_GAP);
    case TILE_JPEG: return wxRect(0, b, W - TILE_GAP, b - TILE_GAP);
    case TILE_PNG: return wxRect(a + TILE_GAP, c, W - a - 2 * TILE_GAP, a);
    case TILE_OTHERS: return wxRect(0, c, a, a);
    default: return wxRect();
    }
}

bool CSaveDlg::OnInitDialog()
{
    if (!m_pDoc || !CDialogSprite::OnInitDialog())
        return false;
    // The bottom strip moves up a little; Cancel fills it.
    wxRect rcStrip = GetBottomButtonArea();
    rcStrip.y -= STRIP_LIFT;
    if (CDialogControl* pCancel = GetDlgItem(ID_CANCEL))
        pCancel->MoveSprite(rcStrip);
    const _CTRL_INFO_* pList = GetCtrlInfo(IDC_PRESETS);
    if (!pList)
        return false;
    const wxRect rcPanel(PANEL_X, PANEL_Y, pList->rect.x - PANEL_RIGHT_GAP,
                         rcStrip.y - PANEL_BOTTOM_GAP - PANEL_HEIGHT_TRIM);
    if (rcPanel.width <= 0 || rcPanel.height <= 0 || !m_MetroPanel.Create(this, nullptr, IDC_TILES, rcPanel, PANEL_Z_ORDER))
        return false;
    m_MetroPanel.SetBackground(false);
    AppendChild(&m_MetroPanel);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_IconList.Free();
        if (!m_IconList.Create(g_App.m_BasicRes.GetSkinPath(L"save.png").c_str(), ICON_CELL) ||
            m_IconList.Size() < ICON_CELLS ||
            !m_imgInclude.LoadFile(g_App.m_BasicRes.GetSkinPath(L"include.png").c_str()))
            return false;
    }
    m_pSourcePath = m_pDoc->m_szPath;
    m_nImageType = CImageCodec::GetImageType(m_pSourcePath);
    if (!PrepareItems())
        return false;
    // Nothing writable stands behind a document without a source, with a raw source or an unknown one.
    m_MetroPanel.EnableItem(TILE_SAVE_BACK, m_nImageType != IMAGE_TYPE_NONE && m_nImageType != IMAGE_TYPE_RAW);
    return FillPresetList();
}

bool CSaveDlg::FillPresetList()
{
    m_pPresetList = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_PRESETS));
    if (!m_pPresetList)
        return false;
    // A preset file that cannot be read offers no presets; the JPEG tile still saves.
    if (!LoadJpegPresets(m_Presets))
        m_Presets.m_rgItems.clear();
    m_pPresetList->ResetContents();
    for (const JPEG_SAVE_PRESET& preset : m_Presets.m_rgItems)
        m_pPresetList->AddItem(preset.szName, nullptr);
    return true;
}

bool CSaveDlg::ComposeTile(CHalvicImage8* pPicture, int w, int h, int nCell, const char* pszTitle, const char* pszTip)
{
    if (w <= TIP_RIGHT_ROOM || h <= 0 || !pPicture->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    std::fill_n(pPicture->m_pBits, pPicture->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    CBasicImageResource& res = g_App.m_BasicRes;
    CBasicImageResource::BlendImage(pPicture, m_IconList[static_cast<unsigned>(nCell)], ICON_POS, ICON_POS, true,
                                    wxRect(), 256);
    TEXT_FONT font;
    font.szFace = CBasicImageResource::GetDefaultFontName();
    font.nPointSize = TITLE_SIZE;
    CHalvicImage8 title, tip;
    if (!res.StringToBitmapFromFont(font, Str(pszTitle), &title, w - TEXT_X, nullptr, true) ||
        !res.MultiLineStringToBitmap(&tip, Str(pszTip), w - TIP_RIGHT_ROOM, nullptr, 0))
        return false;
    CBasicImageResource::BlendText(pPicture, &title, TEXT_X, TITLE_Y, g_App.m_Skin.m_rgSkinColor[0], wxRect());
    CBasicImageResource::BlendText(pPicture, &tip, TEXT_X, TIP_Y, g_App.m_Skin.m_rgSkinColor[1], wxRect());
    return true;
}

bool CSaveDlg::PrepareItems()
{
    const int W = m_MetroPanel.m_rectInParent.width;
    const int H = m_MetroPanel.m_rectInParent.height;
    const int b = H * ROW_PERCENT / 100;
    const int a = H * SMALL_TILE_PERCENT / 100;
    const struct
    {
        uint32_t nTile;
        int w, h, nCell;
        const char* pszTitle;
        const char* pszTip;
    } rgComposed[] = {
        {TILE_PROJECT, W - b - 4, std::min(b - 4, WIDE_TILE_MAX_HEIGHT), CELL_PROJECT, "SaveProject", "ProjTip"},
        {TILE_JPEG, W - 4, std::min(b - 4, WIDE_TILE_MAX_HEIGHT), CELL_JPEG, "SaveJpeg", "JpegTip"},
        {TILE_PNG, W - a - 8, std::min(a, PNG_TILE_MAX_HEIGHT), CELL_PNG, "Save PNG", "PNGTip"},
    };
    for (const auto& t : rgComposed)
    {
        CHalvicImage8 picture;
        if (!ComposeTile(&picture, t.w, t.h, t.nCell, t.pszTitle, t.pszTip) ||
            !m_MetroPanel.AddMetroItem(t.nTile, TileRect(t.nTile, W, H), TILE_KIND, &picture, nullptr))
            return false;
    }
    // The two small tiles carry their icon, their words as the tip.
    return m_MetroPanel.AddMetroItem(TILE_SAVE_BACK, TileRect(TILE_SAVE_BACK, W, H), TILE_KIND,
                                     m_IconList[CELL_SAVE_BACK], Str("SaveBackTip")) &&
           m_MetroPanel.AddMetroItem(TILE_OTHERS, TileRect(TILE_OTHERS, W, H), TILE_KIND, m_IconList[CELL_OTHERS],
                                     Str("SaveOther"));
}

bool CSaveDlg::RenderBaseLayer(unsigned int now)
{
    // The base reports true exactly when it repainted the canvas, which the picture then goes onto again.
    const bool bResult = CDialogSprite::RenderBaseLayer(now);
    if (bResult && m_imgInclude.m_pBits)
    {
        const wxRect& rc = m_MetroPanel.m_rectInParent;
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgInclude, rc.x + rc.width + INCLUDE_GAP,
                                        rc.y + rc.height / 2 - static_cast<int>(m_imgInclude.m_nHeight) / 2 +
                                            INCLUDE_GAP,
                                        true, wxRect(), INCLUDE_OPACITY);
    }
    return bResult;
}

bool CSaveDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_TREE_SELECT && m_pPresetList && pMes->pFrom == m_pPresetList &&
        static_cast<int64_t>(pMes->wParam) >= 0)
        OnQuickSave(static_cast<int>(pMes->wParam));
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_MetroPanel)
    {
        switch (static_cast<uint32_t>(pMes->wParam))
        {
        case TILE_PROJECT: OnSaveProject(); break;
        case TILE_SAVE_BACK: OnSaveBack(); break;
        case TILE_JPEG: OnSaveJpg(); break;
        case TILE_PNG: OnSavePNG(); break;
        case TILE_OTHERS: OnSaveOthers(); break;
        default: break;
        }
    }
    return CDialogSprite::ProcessMessage(pMes);
}

// ==================================================================== the actions

void CSaveDlg::Tell(const char* pszKey)
{
    ShowDialogMessage(Str(pszKey), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

void CSaveDlg::EndSaved(const wchar_t* pszPath)
{
    g_App.WriteLog(wxString(wxS("File written: ")) + wxString(pszPath ? pszPath : L""));
    // A dialog used only for an export has no run: the end code it gets is never read.
    OnOK();
}

bool CSaveDlg::FlattenTo8(CHalvicImage8* pImage8)
{
    CHalvicImage16 flat;
    bool bOk;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        bOk = m_pDoc->GetFlatImage(&flat, true, FLATTEN_BACKGROUND);
    }
    if (!bOk || !flat.To8BitWithDither(pImage8, COLOR_SPACE_SRGB))
    {
        Tell("unexpect");
        return false;
    }
    return true;
}

void CSaveDlg::OnSaveBack()
{
    if (!m_pDoc || m_nImageType == IMAGE_TYPE_NONE || m_nImageType == IMAGE_TYPE_RAW)
        return;
    // A question that could not be shown was never answered Yes: nothing is overwritten unasked.
    if (ShowDialogMessage(Str("Askoverwriteorg"), MB_ICON_QUESTION_ALT, MB_BUTTONS_YES_NO, false) != ID_YES)
        return;
    CHalvicImage8 image;
    if (!FlattenTo8(&image))
        return;
    bool bOk;
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        bOk = WriteSaveBack(m_pSourcePath, m_nImageType, image, m_pMeta, SAVE_BACK_JPEG_QUALITY, SAVE_BACK_JPEG_DPI);
    }
    if (!bOk)
    {
        Tell("ErrorSave");
        return;
    }
    EndSaved(m_pSourcePath);
}

void CSaveDlg::OnSaveProject()
{
    if (!m_pDoc)
        return;
    std::wstring szPath;
    if (!ChooseSavePath(KIND_PROJECT, wxS("(*.ovoc)|*.ovoc"), true, szPath))
        return;
    bool bOk;
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        bOk = WritePageProject(szPath.c_str(), m_pDoc, m_pMeta);
    }
    // The folder is remembered whether the write went through or not.
    SaveLastPath(szPath.c_str(), KIND_PROJECT);
    if (!bOk)
    {
        const wxFileName name(szPath);
        Tell(wxFileName::IsDirWritable(name.GetPath()) ? "ErrorSave" : "Cannotopenfile");
        return;
    }
    EndSaved(szPath.c_str());
}

void CSaveDlg::OnSaveJpg()
{
    if (!m_pDoc)
        return;
    CJpgSaveDlg dlg;
    dlg.SetPage(m_pDoc, m_pMeta);
    if (!dlg.Create(CJpgSaveDlg::LAYOUT, wxRect()))
        return;
    ShowSprite(false);
    const int nEnd = dlg.DoModal();
    if (nEnd == static_cast<int>(ID_OK))
    {
        // The JPEG dialog's save ended the whole save: this dialog closes without its own fade.
        m_bFadeOut = false;
        OnOK();
        return;
    }
    ShowSprite(true);
}

void CSaveDlg::OnQuickSave(int nPreset)
{
    if (!m_pDoc || nPreset < 0 || static_cast<size_t>(nPreset) >= m_Presets.m_rgItems.size())
        return;
    CHalvicImage8 image;
    if (!FlattenTo8(&image))
        return;
    std::wstring szPath;
    if (!ChooseSavePath(KIND_JPEG, Str("jpgfilter"), true, szPath))
    {
        ClearPresetSelection();
        return;
    }
    JPEG_OPTIMIZE_PARAM param = m_Presets.m_rgItems[static_cast<size_t>(nPreset)].param;
    param.nTargetKB = JpegTargetKB(param.nTargetKB, m_pMeta, param.nExifMode);
    // The optimiser decides whether the photo's colour detail needs full chroma resolution.
    param.bHighQualityColor = JPEG_HQ_COLOR_AUTO;
    param.nFlags = JPEG_FLAG_ENCODE;
    std::wcsncpy(param.szPath, szPath.c_str(), JPEG_PATH_LEN - 1);
    param.szPath[JPEG_PATH_LEN - 1] = 0;
    CHalvicImage8 work;
    param.pSrc = &image;
    param.pRef = &image;
    param.pDst = &work;
    bool bOk;
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        CJpegOptimize optimize;
        // Only the file is wanted: the trials need not be decoded.
        optimize.SetDecodeTrials(false);
        optimize.m_pParam = &param;
        bOk = optimize.DoAlgorithm();
        if (bOk && m_pMeta && param.nExifMode == META_KIND_SUMMARY)
            bOk = CMetaData::SaveExifToFile(param.szPath, &m_pMeta->m_Info);
        else if (bOk && m_pMeta && param.nExifMode == META_KIND_ALL)
            bOk = m_pMeta->SaveAllMetaToFile(param.szPath);
    }
    if (!bOk)
    {
        Tell("unexpect");
        ClearPresetSelection();
        return;
    }
    SaveLastPath(szPath.c_str(), KIND_JPEG);
    EndSaved(szPath.c_str());
}

void CSaveDlg::ClearPresetSelection()
{
    if (m_pPresetList)
        m_pPresetList->SelectItem(-1, false, false);
}

void CSaveDlg::OnSavePNG()
{
    if (!m_pDoc)
        return;
    std::wstring szPath;
    if (!ChooseSavePath(KIND_PNG, wxS("(*.png)|*.png"), true, szPath))
        return;
    // The current layer alone, at its own size: not the flattened canvas.
    const CHalvicImage16* pLayer;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        pLayer = m_pDoc->GetCurImage();
    }
    if (!pLayer || !pLayer->m_pBits)
    {
        Tell("unexpect");
        return;
    }
    if (TellPngSaved(SavePngWithProgress(*pLayer, szPath, Str("Save PNG"), &m_pDoc->m_csLock)))
    {
        SaveLastPath(szPath.c_str(), KIND_PNG);
        EndSaved(szPath.c_str());
    }
}

bool CSaveDlg::TellPngSaved(PngSaveResult nResult)
{
    switch (nResult)
    {
    case PngSaveResult::Saved: return true;
    case PngSaveResult::Cancelled: return false;
    case PngSaveResult::ConvertFailed: Tell("unexpect"); return false;
    case PngSaveResult::WriteFailed: Tell("ErrorSave"); return false;
    }
    return false;
}

void CSaveDlg::OnSaveOthers()
{
    if (!m_pDoc)
        return;
    std::wstring szPath;
    if (!ChooseSavePath(KIND_OTHERS, Str("saveotherformatfilter"), true, szPath))
        return;
    CHalvicImage8 image;
    if (!FlattenTo8(&image))
        return;
    // The format follows the chosen extension; one the image writer does not know fails.
    if (!image.SaveToFile(szPath.c_str(), false))
    {
        Tell("ErrorSave");
        return;
    }
    SaveLastPath(szPath.c_str(), KIND_OTHERS);
    EndSaved(szPath.c_str());
}

void CSaveDlg::OnSavePNGLayer(CHalvicImage16* pImage)
{
    if (!pImage || !pImage->m_pBits)
        return;
    std::wstring szPath;
    if (!ChooseSavePath(KIND_LAYER, wxS("PNG(*.png)|*.png|PSD(*.psd)|*.psd"), m_pDoc != nullptr, szPath))
        return;
    const wxString szExt = LowerExtension(szPath);
    if (szExt == wxS("png"))
    {
        // The PNG is made on the worker behind the progress box; what went wrong has been told.
        if (!TellPngSaved(SavePngWithProgress(*pImage, szPath, Str("Save PNG"), nullptr)))
            return;
        SaveLastPath(szPath.c_str(), KIND_LAYER);
        EndSaved(szPath.c_str());
        return;
    }
    bool bOk = false;
    if (szExt == wxS("psd"))
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        CPSDLayerSave psd;
        bOk = psd.Save(szPath.c_str(), pImage);
    }
    // Any other extension is no format of this export.
    if (!bOk)
    {
        Tell("ErrorSave");
        return;
    }
    EndSaved(szPath.c_str());
}

// ==================================================================== remembered folders

void CSaveDlg::GetDefaultNameAndPath(wxString& szFolder, wxString& szName, const wchar_t* pszKind) const
{
    const bool bSource = m_pSourcePath && *m_pSourcePath;
    const wxFileName source(bSource ? wxString(m_pSourcePath) : wxString());
    szFolder = bSource ? source.GetPath(wxPATH_GET_VOLUME) : wxString();
    if (szFolder.empty() || !wxFileName::DirExists(szFolder))
        szFolder = g_Data.GetProfileString(Profile::LastPath, pszKind);
    szName = bSource ? source.GetName() : wxString();
}

void CSaveDlg::SaveLastPath(const wchar_t* pszFile, const wchar_t* pszKind) const
{
    if (!pszFile || !*pszFile)
        return;
    g_Data.WriteProfileString(Profile::LastPath, wxFileName(pszFile).GetPath(wxPATH_GET_VOLUME), pszKind);
}

bool CSaveDlg::ChooseSavePath(const wchar_t* pszKind, const wxString& szWildcard, bool bOverMainWindow,
                              std::wstring& szPath) const
{
    FILE_CHOOSER_REQUEST request;
    wxString szFolder, szName;
    GetDefaultNameAndPath(szFolder, szName, pszKind);
    const std::vector<wxString> rgExt = WildcardExtensions(szWildcard);
    // The proposed name carries the kind's first extension, so the user need not type it.
    if (!szName.empty() && !rgExt.empty())
        szName += wxS(".") + rgExt.front();
    request.szFolder = szFolder.ToStdWstring();
    request.szName = szName.ToStdWstring();
    request.szWildcard = szWildcard.ToStdWstring();
    request.bSave = true;
    request.bOverMainWindow = bOverMainWindow;
    if (!ChooseFile(request, szPath) || szPath.empty())
        return false;
    if (rgExt.empty())
        return true;
    // A name typed without an extension gets the kind's; one of another kind is refused rather than written in a
    // format the user did not choose here.
    const wxString szExt = LowerExtension(szPath);
    if (szExt.empty())
    {
        szPath += L"." + rgExt.front().ToStdWstring();
        return true;
    }
    if (std::find(rgExt.begin(), rgExt.end(), szExt) != rgExt.end())
        return true;
    wxString szList;
    for (const wxString& sz : rgExt)
        szList += (szList.empty() ? wxS(" .") : wxS(", .")) + sz;
    ShowDialogMessage((wxString(Str("saveWrongExtension")) + szList).ToStdWstring(), MB_ICON_NOTICE, MB_BUTTONS_OK,
                      false);
    return false;
}
