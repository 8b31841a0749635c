// The EXIF dialog: the tree of the summary's rows, edit mode, the write-back into the JPEG and the web map.
#include "Src/Dialogs/Save/ExifDlg.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include <wx/filename.h>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/RationalText.h"
#include "Src/Dialogs/Save/ExifGps.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"

namespace
{
const wchar_t* const ICON_PICTURE = L"exiftag.png";
constexpr int ICON_FILE = 0;
constexpr int ICON_GENERAL = 1;
constexpr int ICON_CAMERA = 2;
constexpr int ICON_GPS = 3;
// The image list must hold at least this many cells or OnInitDialog fails, so the four indices
// above can be used on it without a further check. A new icon has to raise this count as well.
constexpr int ICON_COUNT = 4;
// The tree lies 10 pixels in from the sides, 40 below the top and 40 above the bottom (the button strip).
constexpr int TREE_LEFT = 10;
constexpr int TREE_TOP = 40;
constexpr int TREE_SIDE_ROOM = 20;
constexpr int TREE_HEIGHT_ROOM = 80;
constexpr int TREE_Z_ORDER = 2;
constexpr int NAME_COLUMN = 200;
// Label texts are taken within the value field of a row.
constexpr int LABEL_CHARS = CPropItem::VALUE_CHARS;
// The summary's "no value" of a 16-bit field.
constexpr int SHORT_UNSET = 0xFFFF;
constexpr uint16_t SHORT_MASK = 0xFFFF;

// A string-table text cut to a row's label length; empty when the table lacks the key.
std::wstring Label(const char* pszKey)
{
    // The text is returned by value, so the pointer in calls such as Label(...).c_str() lives only
    // until the end of the full expression it stands in.
    wchar_t sz[LABEL_CHARS];
    sscpy(sz, LABEL_CHARS, Str(pszKey));
    return sz;
}

const wchar_t* Text(const VAR_STR& str)
{
    return str.m_pStr;
}

bool IsJpegPath(const wchar_t* pszPath)
{
    if (!pszPath)
        return false;
    // Only the name is examined, not the file's contents, and case does not matter: "IMG.JPG"
    // passes, "photo.jpeg" passes, "scan.tif" does not.
    const wxString szExt = wxFileName(wxString(pszPath)).GetExt().Lower();
    return szExt == wxS("jpg") || szExt == wxS("jpeg");
}

// A new group node, not yet in the tree; null without memory.
CPropItem* NewGroup(unsigned int nID, const char* pszKey, CHalvicImage8* pIcon, bool bOpen)
{
    // The caller owns the node until PrepareTree's attach step either hangs it under the root or
    // deletes it.
    auto* pGroup = new (std::nothrow) CPropItem();
    if (!pGroup)
        return nullptr;
    pGroup->m_nID = nID;
    pGroup->m_strName = Label(pszKey).c_str();
    pGroup->m_pIcon = pIcon;
    pGroup->m_bExpanded = bOpen;
    return pGroup;
}

// The colour space tag of a data object: whether it has one and its value.
struct COLOR_SPACE_TAG
{
    bool bPresent = false;
    uint16_t nValue = 0;
};

// Must run before the summary is written into the same data object, because the writer replaces
// the value. The size test keeps the two-byte read inside the entry's data, and the byte order
// comes from the object because entries hold raw bytes in that order.
COLOR_SPACE_TAG ReadColorSpace(ExifData* pData)
{
    COLOR_SPACE_TAG tag;
    const ExifEntry* pEntry = exif_data_get_entry(pData, EXIF_TAG_COLOR_SPACE);
    if (pEntry && pEntry->format == EXIF_FORMAT_SHORT && pEntry->size >= 2)
    {
        tag.bPresent = true;
        tag.nValue = exif_get_short(pEntry->data, exif_data_get_byte_order(pData));
    }
    return tag;
}

// The summary's writer labels every block sRGB, as an exported picture is; a colour space the camera wrote stays (an
// Adobe RGB photo must not be read as sRGB after its artist was corrected). A photo that named none keeps the label.
void RestoreColorSpace(ExifData* pData, const COLOR_SPACE_TAG& tag)
{
    // The entry is looked up and tested again rather than kept from ReadColorSpace, since the
    // writer has worked on the object in between. When it is missing or not a 16-bit value,
    // nothing is restored.
    ExifEntry* pEntry = exif_data_get_entry(pData, EXIF_TAG_COLOR_SPACE);
    if (tag.bPresent && pEntry && pEntry->format == EXIF_FORMAT_SHORT && pEntry->size >= 2)
        exif_set_short(pEntry->data, exif_data_get_byte_order(pData), tag.nValue);
}

// The rows that become editable in edit mode.
constexpr unsigned int GENERAL_EDITABLE[] = {CExifDlg::ROW_MAKER, CExifDlg::ROW_MODEL, CExifDlg::ROW_DESCRIPTION,
                                             CExifDlg::ROW_ARTIST, CExifDlg::ROW_COPYRIGHT};
// Each row in these two lists has its copy-back in ModifyEXIF: the texts, the rationals, the ISO
// and the choices. A row added here without one there could be edited, but its new value would
// never reach the file.
constexpr unsigned int CAMERA_EDITABLE[] = {CExifDlg::ROW_F_NUMBER, CExifDlg::ROW_SHUTTER,  CExifDlg::ROW_ISO,
                                            CExifDlg::ROW_PROGRAM,  CExifDlg::ROW_BIAS,     CExifDlg::ROW_METERING,
                                            CExifDlg::ROW_FLASH,    CExifDlg::ROW_FOCAL,    CExifDlg::ROW_DISTANCE};
} // namespace

// An empty launcher is allowed: the map button is then disabled and GotoMap returns false.
CExifDlg::CExifDlg(MapLauncher launcher) : m_launcher(std::move(launcher))
{
}

CExifDlg::~CExifDlg()
{
    // The groups are allocated with new and hang under this member, so they are released here also
    // when the dialog goes away without a call of Free.
    m_Root.FreeChilds();
}

void CExifDlg::SetExif(EXIF_INFO* pExif, const wchar_t* pszPath)
{
    // Both pointers are kept as they are, and OnInitDialog fails while either is null, so this
    // call comes first. The summary is not just read: ModifyEXIF changes its fields in place.
    m_pExif = pExif;
    m_pszPath = pszPath;
}

// ==================================================================== start

bool CExifDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog() || !m_pExif || !m_pszPath)
        return false;
    // The icons are loaded before the tree is built because each group node stores a pointer to
    // its cell.
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(ICON_PICTURE).c_str(), ICON_CELL) || m_Icons.Size() < ICON_COUNT)
        return false;
    // The rows are built before the list control itself is created; SetRoot below then hands it
    // the finished tree.
    if (!PrepareTree())
        return false;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    // The room constants are the margins of both sides added up: a dialog of 600 x 500 gets a tree
    // of 580 x 420 at (10, 40).
    if (!m_PropList.Create(this, nullptr, IDC_TREE,
                           wxRect(TREE_LEFT, TREE_TOP, w - TREE_SIDE_ROOM, h - TREE_HEIGHT_ROOM), TREE_Z_ORDER))
        return false;
    AppendChild(&m_PropList);
    m_PropList.SetRoot(&m_Root);
    m_PropList.SetLeftLen(NAME_COLUMN);
    UpdateButton();
    // The bottom strip in three equal parts: Edit/OK, Cancel, the map.
    const wxRect rc = GetBottomButtonArea();
    // One pixel is taken off for the gap after the first button. A strip 301 wide at x = 0 gives
    // w3 = 100 and left edges 0, 101 and 201, so the last button ends exactly at 301. Other widths
    // leave one or two pixels free at the right.
    const int w3 = (rc.width - 1) / 3;
    const unsigned int rgButtons[] = {ID_OK, ID_CANCEL, IDC_MAP};
    const int rgLeft[] = {rc.x, rc.x + w3 + 1, rc.x + 2 * w3 + 1};
    // A button the layout does not have is skipped and the others keep their places.
    for (int i = 0; i < 3; ++i)
        if (CDialogControl* pButton = GetDlgItem(rgButtons[i]))
            pButton->MoveSprite(rgLeft[i], rc.y, w3, rc.height);
    return true;
}

bool CExifDlg::PrepareTree()
{
    // Starting from an empty root lets the tree be built again without doubling its groups. The
    // two cached group pointers are cleared with it, as they would point at released nodes.
    m_Root.FreeChilds();
    m_pGeneral = nullptr;
    m_pCamera = nullptr;
    EXIF_INFO& e = *m_pExif;
    CSPropertyList& l = m_PropList;
    // Ends a group once its rows are added: an empty one is deleted and gives null, a filled one
    // passes to m_Root, which owns it from then on. Each group is attached before the next is
    // created, so a failed NewGroup leaves no loose node behind.
    const auto attach = [this](CPropItem* pGroup) -> CPropItem* {
        if (pGroup->m_rgChilds.empty())
        {
            delete pGroup;
            return nullptr;
        }
        pGroup->m_pParent = &m_Root;
        m_Root.m_rgChilds.push_back(pGroup);
        return pGroup;
    };

    CPropItem* pFile = NewGroup(GROUP_FILE, "exifFile", m_Icons[ICON_FILE], true);
    if (!pFile)
        return false;
    l.AddStringNode(ROW_NAME, e.m_szFileName, Label("exifName").c_str(), pFile, false);
    l.AddShortNode(ROW_WIDTH, e.m_nWidth, Label("exifWidth").c_str(), pFile, 0, false);
    l.AddShortNode(ROW_HEIGHT, e.m_nHeight, Label("exifHeight").c_str(), pFile, 0, false);
    l.AddIntNode(ROW_LENGTH, static_cast<int>(e.m_nFileSize), Label("exifLength").c_str(), pFile, 0, false);
    l.AddTimeNode(ROW_FILE_TIME, e.m_FileTime, Label("exifFileModifyTime").c_str(), pFile, false);
    attach(pFile);

    CPropItem* pGeneral = NewGroup(GROUP_GENERAL, "exifGeneral", m_Icons[ICON_GENERAL], true);
    if (!pGeneral)
        return false;
    l.AddStringNode(ROW_MAKER, Text(e.m_strMake), Label("exifMaker").c_str(), pGeneral, true);
    l.AddStringNode(ROW_MODEL, Text(e.m_strModel), Label("exifModel").c_str(), pGeneral, true);
    l.AddStringNode(ROW_SOFTWARE, Text(e.m_strSoftware), Label("exifSoft").c_str(), pGeneral, false);
    l.AddStringNode(ROW_DESCRIPTION, Text(e.m_strDescription), Label("exifDesc").c_str(), pGeneral, true);
    l.AddStringNode(ROW_ARTIST, Text(e.m_strArtist), Label("exifArtist").c_str(), pGeneral, true);
    l.AddStringNode(ROW_COPYRIGHT, Text(e.m_strCopyright), Label("exifCopyright").c_str(), pGeneral, true);
    m_pGeneral = attach(pGeneral);

    CPropItem* pCamera = NewGroup(GROUP_CAMERA, "exifCamera", m_Icons[ICON_CAMERA], true);
    if (!pCamera)
        return false;
    // The digitized time is preferred and a year of 0 counts as not set. With both unset, the
    // original time is passed on as it is.
    const _SYSTEMTIME& shot = e.m_DateTimeDigitized.wYear != 0 ? e.m_DateTimeDigitized : e.m_DateTimeOriginal;
    l.AddTimeNode(ROW_TIME, shot, Label("exifTime").c_str(), pCamera, false);
    if (e.m_ColorSpace.IsSet())
        l.AddEnumNode(ROW_COLOR_SPACE, Label("exifColorSpace").c_str(), Str("ColorSpaceEnum"), e.m_ColorSpace.nValue,
                      pCamera, false);
    l.AddRationalNode(ROW_F_NUMBER, e.m_FNumber, Label("exifFnumber").c_str(), pCamera, true);
    l.AddRationalNode(ROW_SHUTTER, e.m_ExposureTime, Label("exifShutter").c_str(), pCamera, true);
    l.AddShortNode(ROW_ISO, e.m_ISOSpeed.nValue, Label("exifISO").c_str(), pCamera, SHORT_UNSET, true);
    // The choice rows pass the 16-bit value as it is (65535 when unset), so they are always added.
    l.AddEnumNode(ROW_PROGRAM, Label("exifProgram").c_str(), Str("ExposureProgram"), e.m_ExposureProgram.nValue,
                  pCamera, true);
    l.AddRationalNode(ROW_BIAS, e.m_ExposureBias, Label("exifBias").c_str(), pCamera, true);
    l.AddEnumNode(ROW_METERING, Label("exifMeter").c_str(), Str("MeteringMode"), e.m_MeteringMode.nValue, pCamera,
                  true);
    l.AddEnumNode(ROW_FLASH, Label("exifFlash").c_str(), Str("TrueFalse"), e.m_Flash.nValue, pCamera, true);
    l.AddRationalNode(ROW_FLASH_ENERGY, e.m_FlashEnergy, Label("exifFlashEnergy").c_str(), pCamera, false);
    l.AddEnumNode(ROW_LIGHT, Label("exifLight").c_str(), Str("LightSource"), e.m_LightSource.nValue, pCamera, true);
    l.AddRationalNode(ROW_FOCAL, e.m_FocalLength, Label("exifFocal").c_str(), pCamera, true);
    l.AddRationalNode(ROW_DISTANCE, e.m_SubjectDistance, Label("exifDistance").c_str(), pCamera, true);
    m_pCamera = attach(pCamera);

    CPropItem* pGps = NewGroup(GROUP_GPS, "exifGPS", m_Icons[ICON_GPS], false);
    if (!pGps)
        return false;
    // Each coordinate is tested on its own, so a photo may show just one. With neither, the group
    // stays empty and attach drops it. Both rows share one id, so a search for it finds the
    // latitude first when there is one.
    if (ExifGps::HasCoordinate(e.m_nLatitudeRef, e.m_Latitude))
        l.AddStringNode(ROW_GPS, ExifGps::FormatCoordinate(e.m_nLatitudeRef, e.m_Latitude).c_str(),
                        Label("exifLatitude").c_str(), pGps, false);
    if (ExifGps::HasCoordinate(e.m_nLongitudeRef, e.m_Longitude))
        l.AddStringNode(ROW_GPS, ExifGps::FormatCoordinate(e.m_nLongitudeRef, e.m_Longitude).c_str(),
                        Label("exifLongitude").c_str(), pGps, false);
    attach(pGps);
    return true;
}

// ==================================================================== buttons

void CExifDlg::UpdateButton()
{
    // The cast gives null when the control is missing or is not a button, and that part is then
    // skipped. The text changes only for a JPEG; otherwise the button keeps the one it has.
    if (auto* pEdit = dynamic_cast<CSButton*>(GetDlgItem(ID_OK)))
    {
        // Only a JPEG's EXIF block can be written.
        const bool bJpeg = IsJpegPath(m_pszPath);
        pEdit->EnableButton(bJpeg);
        if (bJpeg)
            pEdit->SetText(Label(m_bEditMode ? "OK" : "Edit").c_str());
    }
    // The address is worked out anew on each call, so this reflects the map setting as it stands
    // now.
    if (auto* pMap = dynamic_cast<CSButton*>(GetDlgItem(IDC_MAP)))
        pMap->EnableButton(m_launcher && !MapAddress().empty());
}

CPropItem* CExifDlg::GetPropItem(CPropItem* pParent, unsigned int nID)
{
    // A null parent is normal here: m_pGeneral and m_pCamera are null when their group had no
    // rows, and callers rely on getting null back instead of testing first.
    if (!pParent)
        return nullptr;
    for (CTreeNode* pNode : pParent->m_rgChilds)
        if (auto* pItem = dynamic_cast<CPropItem*>(pNode); pItem && pItem->m_nID == nID)
            return pItem;
    return nullptr;
}

void CExifDlg::SetNodeData(CPropItem* pParent, unsigned int nID, unsigned int a, unsigned int b, unsigned int c,
                           unsigned int d)
{
    if (CPropItem* pItem = GetPropItem(pParent, nID))
    {
        // The values are given as unsigned but stored signed with the same bits, so 0xFFFFFFFF is
        // kept as -1.
        pItem->m_nMin = static_cast<int32_t>(a);
        pItem->m_nMax = static_cast<int32_t>(b);
        pItem->m_nUser1 = static_cast<int32_t>(c);
        pItem->m_nUser2 = static_cast<int32_t>(d);
    }
}

bool CExifDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->pFrom == &m_PropList)
    {
        // lParam is taken as a tree node only because the sender was checked to be the property
        // list; from another sender it may mean something else.
        m_PropList.OnGroupMessage(pMes->nMessage, reinterpret_cast<CTreeNode*>(pMes->lParam));
    }
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_MAP)
    {
        GotoMap();
    }
    // The base class gets every message, including the two kinds handled above and a null one.
    return CDialogSprite::ProcessMessage(pMes);
}

void CExifDlg::OnOK()
{
    // Enter reaches here also where 5100 is disabled: only a JPEG is edited.
    if (!IsJpegPath(m_pszPath))
        return;
    // The first press only switches the mode and returns without the base OnOK, so the dialog
    // stays open. The second press goes on to the checks and the write below.
    if (!m_bEditMode)
    {
        for (unsigned int nID : GENERAL_EDITABLE)
        {
            // The text limits are set here since they matter only once the row can be edited. The
            // camera rows below just get the flag and keep the limits they were built with. A row
            // that is not in the tree is skipped.
            SetNodeData(m_pGeneral, nID, CSPropertyList::TEXT_MAX_LENGTH, CSPropertyList::TEXT_FILTER, 0, 0);
            if (CPropItem* pItem = GetPropItem(m_pGeneral, nID))
                pItem->m_bEditable = true;
        }
        for (unsigned int nID : CAMERA_EDITABLE)
            if (CPropItem* pItem = GetPropItem(m_pCamera, nID))
                pItem->m_bEditable = true;
        m_PropList.SetRedrawFlag();
        m_bEditMode = true;
        UpdateButton();
        return;
    }
    // A refused value keeps the dialog in edit mode; the list told the user why.
    if (!m_PropList.UpdateItemData())
        return;
    // The values must be committed by UpdateItemData above before this call, because ModifyEXIF
    // reads them from the rows and not from an open edit box.
    if (!ModifyEXIF())
    {
        ShowDialogMessage(Label("ErrorSave"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    CDialogSprite::OnOK();
}

// ==================================================================== write-back

bool CExifDlg::ModifyEXIF()
{
    // The path is tested here as well as in OnOK because this method is public and can be called
    // without it.
    if (!m_pExif || !IsJpegPath(m_pszPath))
        return false;
    EXIF_INFO& e = *m_pExif;
    const struct
    {
        unsigned int nID;
        VAR_STR* pField;
    } rgTexts[] = {{ROW_MAKER, &e.m_strMake},
                   {ROW_MODEL, &e.m_strModel},
                   {ROW_DESCRIPTION, &e.m_strDescription},
                   {ROW_ARTIST, &e.m_strArtist},
                   {ROW_COPYRIGHT, &e.m_strCopyright}};
    // A row that is not in the tree leaves its summary field as it was.
    for (const auto& row : rgTexts)
        if (const CPropItem* pItem = GetPropItem(m_pGeneral, row.nID))
            *row.pField = pItem->m_szValue;

    const struct
    {
        unsigned int nID;
        RATIONAL* pField;
    } rgRationals[] = {{ROW_F_NUMBER, &e.m_FNumber},
                       {ROW_SHUTTER, &e.m_ExposureTime},
                       {ROW_BIAS, &e.m_ExposureBias},
                       {ROW_FOCAL, &e.m_FocalLength},
                       {ROW_DISTANCE, &e.m_SubjectDistance}};
    // The text of a row is turned into a number and the fraction is rebuilt from it, also for rows
    // the user did not touch. A missing row, one without a value or a text CheckRational refuses
    // keeps the stored fraction.
    for (const auto& row : rgRationals)
    {
        const CPropItem* pItem = GetPropItem(m_pCamera, row.nID);
        double d = 0;
        if (!pItem || !pItem->m_bHasValue || !CheckRational(pItem->m_szValue, &d))
            continue;
        // An exposure time below a second keeps its 1/n form.
        if (row.nID == ROW_SHUTTER)
            row.pField->SetExposureTime(d);
        else
            row.pField->SetDouble(d);
    }

    // An ISO of 0 (or a text that reads as none) keeps the stored speed.
    if (const CPropItem* pIso = GetPropItem(m_pCamera, ROW_ISO); pIso && pIso->m_bHasValue)
    {
        // Reads the leading number only: "400 x" gives 400 and "abc" gives 0, which leaves the
        // speed alone.
        const long nIso = std::wcstol(pIso->m_szValue, nullptr, 10);
        if (nIso != 0)
            e.m_ISOSpeed.nValue = static_cast<uint16_t>(static_cast<unsigned long>(nIso) & SHORT_MASK);
    }

    const struct
    {
        unsigned int nID;
        SHORTNUM* pField;
    } rgChoices[] = {{ROW_PROGRAM, &e.m_ExposureProgram}, {ROW_METERING, &e.m_MeteringMode}, {ROW_FLASH, &e.m_Flash}};
    // Unlike the ISO, a choice is copied back whatever its value. The mask keeps the unset marker
    // intact: 65535 stays 65535, and -1 becomes it too.
    for (const auto& row : rgChoices)
        if (const CPropItem* pItem = GetPropItem(m_pCamera, row.nID))
            row.pField->nValue = static_cast<uint16_t>(static_cast<uint32_t>(pItem->m_nEnumValue) & SHORT_MASK);

    // The summary's tags are set into the file's own EXIF, so what the summary does not carry (orientation,
    // thumbnail, maker notes, colour space) stays; the file is replaced through a temp file and a rename.
    CMetaData meta;
    if (!meta.FromFile(m_pszPath))
        return false;
    // A JPEG without an EXIF block gets an empty one. Its byte order is set before any tag goes
    // in, because the values are stored as raw bytes in the object's order.
    if (!meta.m_pExifData)
    {
        meta.m_pExifData = exif_data_new();
        if (!meta.m_pExifData)
            return false;
        exif_data_set_byte_order(meta.m_pExifData, EXIF_BYTE_ORDER_INTEL);
    }
    // These three steps depend on their order: remember the file's colour space, let the writer
    // put its own label, then put the remembered value back before saving. A file that held 65535
    // would otherwise leave here with 1, the EXIF value for sRGB.
    const COLOR_SPACE_TAG space = ReadColorSpace(meta.m_pExifData);
    CMetaData::SetExifToImage(m_pExif, meta.m_pExifData);
    RestoreColorSpace(meta.m_pExifData, space);
    return meta.SaveAllMetaToFile(m_pszPath);
}

// ==================================================================== map

std::string CExifDlg::MapAddress() const
{
    if (!m_pExif)
        return std::string();
    // The setting is read on each call and stripped of blanks at both ends, so a value of blanks
    // only counts as empty.
    const std::string szSetting =
        g_Data.GetProfileString(Profile::ExifMapAddress).Trim().Trim(false).ToStdString(wxConvUTF8);
    std::string szUrl;
    return ExifGps::MapAddress(szSetting, *m_pExif, &szUrl) ? szUrl : std::string();
}

bool CExifDlg::GotoMap()
{
    // The address is computed again at the click instead of being kept from UpdateButton. The
    // launcher is tested before the call because calling an empty std::function throws.
    const std::string szUrl = MapAddress();
    if (szUrl.empty() || !m_launcher)
        return false;
    return m_launcher(wxString::FromUTF8(szUrl));
}

void CExifDlg::Free(bool bAll)
{
    // The nodes are released before the icons they point to, and the cached group pointers are
    // cleared because they pointed into that tree. GetPropItem then simply finds nothing.
    CDialogSprite::Free(bAll);
    m_Root.FreeChilds();
    m_pGeneral = nullptr;
    m_pCamera = nullptr;
    m_Icons.Free();
}
