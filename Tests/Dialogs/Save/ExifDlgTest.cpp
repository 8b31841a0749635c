// The EXIF dialog, headless on the render core, on JPEGs whose EXIF libexif wrote: the row table (ids kept when rows
// are missing, the always-added rows, the colour space only when given), a PNG that cannot be edited, the GPS rows
// and the map button with its setting and launcher, edit mode, the write-back read again with libexif, refused
// values, a failed write and Cancel.
#include "Src/Dialogs/Save/ExifDlg.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
using Dlg = CExifDlg;
// Stored under Profile::ExifMapAddress by the map tests. The text handed to the launcher is
// expected to be this base followed by "?q=" and the position.
const char* const MAP_ADDRESS = "https://maps.example.org/search";
// A point on a group row's name, right of its open mark.
constexpr int NAME_X = 60;

// EXIF tag numbers of the fixture's entries.
constexpr uint16_t TAG_DESCRIPTION = 270;
constexpr uint16_t TAG_MAKE = 271;
constexpr uint16_t TAG_MODEL = 272;
constexpr uint16_t TAG_ORIENTATION = 274;
constexpr uint16_t TAG_SOFTWARE = 305;
constexpr uint16_t TAG_ARTIST = 315;
constexpr uint16_t TAG_COPYRIGHT = 33432;
constexpr uint16_t TAG_DIGITIZED = 36868;
constexpr uint16_t TAG_PROGRAM = 34850;
constexpr uint16_t TAG_BIAS = 37380;
constexpr uint16_t TAG_DISTANCE = 37382;
constexpr uint16_t TAG_METERING = 37383;
constexpr uint16_t TAG_LIGHT = 37384;
constexpr uint16_t TAG_FLASH = 37385;
constexpr uint16_t TAG_FOCAL = 37386;
// In EXIF a value of 1 here means sRGB and 0xFFFF means uncalibrated. The write-back tests use
// both, to see which label a saved file ends up with.
constexpr uint16_t TAG_COLOR_SPACE = 40961;
constexpr uint16_t TAG_FLASH_ENERGY = 41483;

// Every field the dialog shows, with the Eiffel tower's position: 48 51' 29.6" N, 2 17' 40.2" E.
ExifThumbJpeg::CAMERA_DATA FullCamera()
{
    // These values and the expected row texts in AFullSummaryShowsEveryRowWithItsValue belong
    // together, so a change here needs the same change there. The F-number is given in tenths, so
    // 28 is shown as 2.8.
    ExifThumbJpeg::CAMERA_DATA c;
    c.nFNumberTenths = 28;
    c.nExposureNum = 1;
    c.nExposureDen = 125;
    c.nIso = 200;
    // One day earlier than TAG_DIGITIZED below, so the shot time row reveals which of the two
    // times was used.
    c.szDateTime = "2024:06:10 14:30:00";
    c.bGps = true;
    // Degrees, minutes and seconds are folded into decimal degrees: 48 + 0.85 + 0.008222 =
    // 48.858222, and 2 + 0.283333 + 0.011167 = 2.2945. The GPS rows turn this back into minutes
    // and seconds, while the map query uses the decimal form.
    c.dLatitude = 48 + 51 / 60.0 + 29.6 / 3600.0;
    c.dLongitude = 2 + 17 / 60.0 + 40.2 / 3600.0;
    c.rgTexts = {{TAG_MAKE, "Maker"},       {TAG_MODEL, "Model 7"},       {TAG_SOFTWARE, "Firmware 1.2"},
                 {TAG_DESCRIPTION, "Tower"}, {TAG_ARTIST, "Someone"},      {TAG_COPYRIGHT, "(c) Someone"},
                 {TAG_DIGITIZED, "2024:06:11 09:15:00"}};
    // Program 3, metering 5, flash 1 and light 1 appear in the tree as names, not as numbers.
    // Orientation 6 has no row of its own; it is there so that the write-back test can see that a
    // save keeps it.
    c.rgShorts = {{TAG_COLOR_SPACE, 1}, {TAG_PROGRAM, 3}, {TAG_METERING, 5}, {TAG_FLASH, 1}, {TAG_LIGHT, 1},
                  {TAG_ORIENTATION, 6}};
    // The exposure bias is negative, so it needs a signed fraction, and its row keeps the fraction
    // form "-7/10". The other three are shown as decimals: 50/1 as 50.0, 35/10 as 3.5 and 12/1 as
    // 12.0.
    c.rgFractions = {{TAG_BIAS, -7, 10}, {TAG_FOCAL, 50, 1}, {TAG_DISTANCE, 35, 10}, {TAG_FLASH_ENERGY, 12, 1}};
    return c;
}

// Builds the JPEG bytes in memory. With a null camera the plain encoding is returned, which gives
// the tests their photo without EXIF; otherwise the camera data is added to that same encoding.
// The 64 x 48 size comes back in rows 2 and 3 and in the reread after a save.
std::vector<uint8_t> Photo(const ExifThumbJpeg::CAMERA_DATA* pCamera)
{
    CHalvicImage8 img;
    EXPECT_TRUE(img.Create(64, 48));
    // The casts let the colours wrap around at 256, for example pixel 37 has red 259 - 256 = 3, so
    // the picture is a repeating pattern and not one flat colour.
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        img.m_pBits[i] = CPixel8(uint8_t(i * 7), uint8_t(i * 3), 90, 255);
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::Encode(img, 90);
    return pCamera ? ExifThumbJpeg::WithThumbnail(rgJpeg, {}, *pCamera) : rgJpeg;
}

// One tag of a file as libexif reads it.
class CExifRead
{
public:
    // The pointer may be null when libexif gets no data from the file. The readers below go
    // through Entry, which passes that on as a missing tag, so a test sees a failed comparison and
    // not a crash.
    explicit CExifRead(const std::string& szPath) : m_pData(exif_data_new_from_file(szPath.c_str())) {}
    ~CExifRead()
    {
        // This object holds the one reference it got from exif_data_new_from_file, and dropping it
        // frees the entries too.
        if (m_pData)
            exif_data_unref(m_pData);
    }
    // exif_data_get_entry looks through the file's tag directories in turn, so a caller need not
    // say which one holds the tag. The entry belongs to m_pData and must not be used after this
    // object is gone.
    ExifEntry* Entry(ExifTag tag) const { return m_pData ? exif_data_get_entry(m_pData, tag) : nullptr; }
    std::string Text(ExifTag tag) const
    {
        const ExifEntry* p = Entry(tag);
        return p && p->format == EXIF_FORMAT_ASCII && p->size > 0
                   ? std::string(reinterpret_cast<const char*>(p->data), strnlen((const char*)p->data, p->size))
                   : std::string("<none>");
    }
    ExifRational Rational(ExifTag tag) const
    {
        const ExifEntry* p = Entry(tag);
        // The bytes are stored in the file's own byte order, so that order has to be passed along.
        // A signed fraction has another format and gives 0/0, as a missing tag does.
        return p && p->format == EXIF_FORMAT_RATIONAL ? exif_get_rational(p->data, exif_data_get_byte_order(m_pData))
                                                      : ExifRational{0, 0};
    }
    int Short(ExifTag tag) const
    {
        const ExifEntry* p = Entry(tag);
        // A stored short lies in 0..65535, so -1 cannot be mistaken for a value: the uncalibrated
        // colour space reads as 65535, a missing tag as -1.
        return p && p->format == EXIF_FORMAT_SHORT ? exif_get_short(p->data, exif_data_get_byte_order(m_pData)) : -1;
    }

private:
    ExifData* m_pData;
};

// What a row shows: its id, whether it has a value and the text the list shows for it.
struct ROW
{
    // Not unique within a group: the latitude and longitude rows both carry 26, so the tests tell
    // them apart by their order.
    unsigned int nID;
    bool bHasValue;
    std::wstring szShown;
    // Lets gtest compare whole vectors of rows, so a missing, extra or reordered row fails as well
    // as a wrong text.
    bool operator==(const ROW& o) const { return nID == o.nID && bHasValue == o.bHasValue && szShown == o.szShown; }
};
// gtest picks this up to print rows in a failure message. The wide text is turned into UTF-8
// because a narrow stream cannot take it directly.
std::ostream& operator<<(std::ostream& os, const ROW& r)
{
    return os << "{" << r.nID << ", " << r.bHasValue << ", \"" << wxString(r.szShown).utf8_str().data() << "\"}";
}

// Lists the direct children of a node in tree order, without going deeper: given the root it
// returns the groups, given a group its rows. A null group gives an empty list, so a group that
// does not exist shows up as a failed comparison. The text comes from ShownValue, so a choice row
// yields the name of the choice and not its number.
std::vector<ROW> Rows(CPropItem* pGroup)
{
    std::vector<ROW> rg;
    if (!pGroup)
        return rg;
    for (CTreeNode* pNode : pGroup->m_rgChilds)
    {
        auto* pItem = static_cast<CPropItem*>(pNode);
        rg.push_back({pItem->m_nID, pItem->m_bHasValue, CSPropertyList::ShownValue(pItem)});
    }
    return rg;
}

// The numbers alone, for tests about which rows exist and not about what they show.
std::vector<unsigned int> Ids(CPropItem* pGroup)
{
    std::vector<unsigned int> rg;
    for (const ROW& row : Rows(pGroup))
        rg.push_back(row.nID);
    return rg;
}

// The expected text is looked up in the string table, so the tests do not depend on its wording. A
// null result becomes an empty string, because a std::wstring must not be built from a null
// pointer.
std::wstring Key(const char* pszKey)
{
    const wchar_t* psz = Str(pszKey);
    return psz ? psz : L"";
}

// Returns null when the control is missing or is no button. The tests use the result without a
// check, so they rely on the layout having it.
CSButton* Button(CExifDlg& dlg, unsigned int nID)
{
    return dynamic_cast<CSButton*>(dlg.GetDlgItem(nID));
}

// Runs the dialog on a photo written for the test. Script steps are composed before Run creates
// the dialog, so they must reach it through m_pDlg when they execute and cannot capture the dialog
// itself. The dialog, its path and its metadata stay in members, so a test can still look at them
// after Run returns.
class ExifDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // g_Data is global, so it is set up again on this test's own folders before settings are
        // read or written.
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        // The record of shown messages is static and outlives a test. Without the reset, a message
        // from an earlier test would spoil the checks for exactly one message or for none.
        CDialogTestEnv::s_rgShown.clear();
    }

    // Returns the UTF-8 path. The tests that loop reuse one name, so the file is written afresh in
    // each round and an edit from the round before cannot leak in.
    std::string WritePhoto(const std::string& szName, const ExifThumbJpeg::CAMERA_DATA* pCamera)
    {
        const std::string szPath = m_env.m_dir.File(szName);
        const std::vector<uint8_t> rg = Photo(pCamera);
        EXPECT_FALSE(rg.empty());
        WriteBytes(szPath, rg);
        return szPath;
    }

    // Reads the file's metadata as an opener does and runs the dialog on it with the script; the end code.
    int Run(const std::string& szPath, CModalScript script, CExifDlg::MapLauncher launcher = nullptr)
    {
        // The path and the metadata live in members because SetExif is given pointers to them, and
        // they have to last as long as the dialog runs.
        m_szPath = wxString::FromUTF8(szPath).ToStdWstring();
        m_pMeta = std::make_unique<CMetaData>();
        EXPECT_TRUE(m_pMeta->FromFile(m_szPath.c_str()));
        m_pDlg = std::make_unique<CExifDlg>(std::move(launcher));
        // The summary must be set before the modal run: NoSummaryOrPathOrIconsShowsNoDialog shows
        // that a dialog without it ends at once with 0.
        m_pDlg->SetExif(&m_pMeta->m_Info, m_szPath.c_str());
        EXPECT_TRUE(m_pDlg->Create(CExifDlg::LAYOUT, wxRect()));
        return m_env.m_h.RunModal(*m_pDlg, std::move(script));
    }

    // Starts the edit of a row and puts the text into its edit box, as typing does.
    void TypeIntoRow(CPropItem* pGroup, unsigned int nID, const wchar_t* pszText)
    {
        // Looks the row up by number in its group and then by pointer in the list, since editing
        // starts from a list index. A failed ASSERT in here leaves this helper only; the test step
        // that called it carries on.
        CPropItem* pItem = CExifDlg::GetPropItem(pGroup, nID);
        ASSERT_TRUE(pItem) << nID;
        CSPropertyList& list = m_pDlg->GetPropList();
        // The list holds only what is currently unfolded. A row in a closed group, as the GPS
        // group is at the start, is therefore not found and ends in the failure below.
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetPropItem(i) == pItem)
            {
                list.OnEditItem(i);
                ASSERT_TRUE(list.IsEditorShown()) << "row " << nID << " is not edited in a box";
                // The edit is left open on purpose. The text is taken over when another row's edit
                // starts or the OK button is clicked, and the write-back tests depend on both.
                list.GetEditBox().SetText(pszText, /*bSelectAll=*/false);
                return;
            }
        FAIL() << "row " << nID << " is not listed";
    }

    // Members are destroyed in reverse order, so the dialog goes first, then the metadata and path
    // it was given, and the test environment and folders after that. Keep the dialog last.
    CShellFolders m_folders;
    CDialogTestEnv m_env;
    std::wstring m_szPath;
    std::unique_ptr<CMetaData> m_pMeta;
    std::unique_ptr<CExifDlg> m_pDlg;
};

// ==================================================================== the tree

TEST_F(ExifDlgTest, AFullSummaryShowsEveryRowWithItsValue)
{
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = WritePhoto("full.jpg", &camera);
    CModalScript script;
    script.Do("read the tree", [&](CSpriteHarness&, CPopupSprite&) {
        Dlg& d = *m_pDlg;
        // The groups are numbered from 1001 in the order file, general, camera, GPS; the row
        // numbers run on from one group to the next.
        EXPECT_EQ((std::vector<unsigned int>{1001, 1002, 1003, 1004}), Ids(&d.GetRoot()));
        const std::vector<ROW> rgFile = Rows(d.GetGroup(Dlg::GROUP_FILE));
        // An ASSERT, because the rows are indexed right after it.
        ASSERT_EQ(5u, rgFile.size());
        EXPECT_EQ((ROW{1, true, L"full.jpg"}), rgFile[0]);
        EXPECT_EQ((ROW{2, true, L"64"}), rgFile[1]);
        EXPECT_EQ((ROW{3, true, L"48"}), rgFile[2]);
        EXPECT_EQ(4u, rgFile[3].nID);
        // The length of the encoded JPEG is not known in advance, so it is taken from the file on
        // disk. For row 5 only the number is checked.
        EXPECT_EQ(std::to_wstring(std::filesystem::file_size(szPath)), rgFile[3].szShown);
        EXPECT_EQ(5u, rgFile[4].nID);
        EXPECT_EQ((std::vector<ROW>{{6, true, L"Maker"},
                                    {7, true, L"Model 7"},
                                    {8, true, L"Firmware 1.2"},
                                    {9, true, L"Tower"},
                                    {10, true, L"Someone"},
                                    {11, true, L"(c) Someone"}}),
                  Rows(d.GetGroup(Dlg::GROUP_GENERAL)));
        // The digitising time wins over the capture time; the choices show their names from the string table.
        EXPECT_EQ((std::vector<ROW>{{12, true, L"2024-06-11 09:15:00"},
                                    {14, true, L"sRGB"},
                                    {15, true, L"2.8"},
                                    {16, true, L"1/125"},
                                    {17, true, L"200"},
                                    {18, true, L"Aperture priority"},
                                    {19, true, L"-7/10"},
                                    {20, true, L"Pattern"},
                                    {21, true, L"Flash fired"},
                                    {22, true, L"12.0"},
                                    {23, true, L"Daylight"},
                                    {24, true, L"50.0"},
                                    {25, true, L"3.5"}}),
                  Rows(d.GetGroup(Dlg::GROUP_CAMERA)));
        // Minutes and seconds are recovered from decimal degrees, with the seconds rounded to
        // three places. An error in the conversion would show here, for example as 29.599.
        EXPECT_EQ((std::vector<ROW>{{26, true, L"N 48*51'29.600\""}, {26, true, L"E 2*17'40.200\""}}),
                  Rows(d.GetGroup(Dlg::GROUP_GPS)));
        // Both rows have the number 26, so the name is what proves that the first one is the
        // latitude.
        EXPECT_EQ(Key("exifLatitude"), std::wstring(d.GetGroup(Dlg::GROUP_GPS)->m_rgChilds[0]->m_strName.m_pStr));
        // File, general and camera open; the GPS group closed.
        EXPECT_TRUE(d.GetGroup(Dlg::GROUP_FILE)->m_bExpanded);
        EXPECT_FALSE(d.GetGroup(Dlg::GROUP_GPS)->m_bExpanded);
        // View mode: nothing editable, 5100 reads "Edit".
        for (CTreeNode* pGroup : d.GetRoot().m_rgChilds)
            for (CTreeNode* pRow : pGroup->m_rgChilds)
                EXPECT_FALSE(static_cast<CPropItem*>(pRow)->m_bEditable) << static_cast<CPropItem*>(pRow)->m_nID;
        // One button serves both modes: it starts editing while viewing and saves while editing.
        // Its label is how a user tells which it will do.
        EXPECT_EQ(Key("Edit"), std::wstring(Button(d, CDialogSprite::ID_OK)->GetText()));
        EXPECT_TRUE(Button(d, CDialogSprite::ID_OK)->IsEnable());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
}

TEST_F(ExifDlgTest, AJpegWithoutExifShowsTheFileAndTheAlwaysAddedRowsWithoutValues)
{
    const std::string szPath = WritePhoto("plain.jpg", nullptr);
    CModalScript script;
    script.Do("read the tree", [&](CSpriteHarness&, CPopupSprite&) {
        Dlg& d = *m_pDlg;
        // The fourth group is left out altogether when there is no position, not shown empty.
        EXPECT_EQ((std::vector<unsigned int>{1001, 1002, 1003}), Ids(&d.GetRoot())) << "no GPS group";
        EXPECT_EQ((std::vector<unsigned int>{1, 2, 3, 4, 5}), Ids(d.GetGroup(Dlg::GROUP_FILE)));
        // No software, no shot time, no colour space, no flash energy: the others keep their numbers.
        EXPECT_EQ((std::vector<unsigned int>{6, 7, 9, 10, 11}), Ids(d.GetGroup(Dlg::GROUP_GENERAL)));
        // Rows 12, 14 and 22 are missing here and 8 in the general group. The rest are not
        // renumbered, so a row number means the same field in any photo.
        EXPECT_EQ((std::vector<unsigned int>{15, 16, 17, 18, 19, 20, 21, 23, 24, 25}),
                  Ids(d.GetGroup(Dlg::GROUP_CAMERA)));
        for (const ROW& row : Rows(d.GetGroup(Dlg::GROUP_GENERAL)))
            EXPECT_FALSE(row.bHasValue) << row;
        const std::wstring szUnknown = Key("Unknown");
        for (const ROW& row : Rows(d.GetGroup(Dlg::GROUP_CAMERA)))
        {
            SCOPED_TRACE(row.nID);
            // The rows whose value is picked from a list: program, metering, flash and light
            // source. They count as having a value even when the photo names none, while the
            // number and fraction rows beside them do not.
            const bool bChoice = row.nID == 18 || row.nID == 20 || row.nID == 21 || row.nID == 23;
            // The choice rows carry the unset 65535, which the lists name.
            EXPECT_EQ(!bChoice, !row.bHasValue) << row;
            if (!bChoice)
            {
                EXPECT_EQ(szUnknown, row.szShown);
            }
        }
        // There is no position to show, so the map button stays off.
        EXPECT_FALSE(Button(d, Dlg::IDC_MAP)->IsEnable());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
}

TEST_F(ExifDlgTest, AJpegWithoutExifGetsABlockOfTheEditedRowsLabelledSrgb)
{
    const std::string szPath = WritePhoto("plain.jpg", nullptr);
    CModalScript script;
    // The first click on ID_OK switches to edit mode and the click after the typing saves. Typing
    // before the first click would fail, as no row is editable while viewing.
    script.Click(CDialogSprite::ID_OK).Do("type", [&](CSpriteHarness&, CPopupSprite&) {
        TypeIntoRow(m_pDlg->GetGroup(Dlg::GROUP_GENERAL), Dlg::ROW_ARTIST, L"Test Artist");
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(szPath, std::move(script)));
    const CExifRead file(szPath);
    EXPECT_EQ("Test Artist", file.Text(EXIF_TAG_ARTIST));
    EXPECT_EQ("<none>", file.Text(EXIF_TAG_MAKE)) << "a row without a value writes no tag";
    EXPECT_EQ(1, file.Short(EXIF_TAG_COLOR_SPACE)) << "a photo that names no colour space is sRGB";
    // The ISO row was listed but had no value, so no tag may appear for it either; -1 is the
    // reader's answer for a missing tag.
    EXPECT_EQ(-1, file.Short(EXIF_TAG_ISO_SPEED_RATINGS));
}

TEST_F(ExifDlgTest, APngShowsItsTreeButCannotBeEdited)
{
    CHalvicImage8 png;
    ASSERT_TRUE(png.Create(30, 20));
    const std::string szPath = m_env.m_dir.File("picture.png");
    ASSERT_TRUE(png.SaveToFile(wxString::FromUTF8(szPath).wc_str(), false));
    // Taken before the dialog opens, so the comparison at the end proves that neither viewing nor
    // the Enter key changed the file.
    const std::vector<uint8_t> rgBefore = ReadBytes(szPath);
    CModalScript script;
    script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ((std::vector<unsigned int>{1001, 1002, 1003}), Ids(&m_pDlg->GetRoot()));
        EXPECT_FALSE(Button(*m_pDlg, CDialogSprite::ID_OK)->IsEnable());
    });
    // Enter reaches OnOK past the disabled button: still nothing becomes editable.
    script.Key(WXK_RETURN).Do("still viewing", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_FALSE(m_pDlg->IsEditMode());
        // Checked on a row that does become editable in a JPEG, so the flag would show it if edit
        // mode had been entered.
        EXPECT_FALSE(CExifDlg::GetPropItem(m_pDlg->GetGroup(Dlg::GROUP_GENERAL), Dlg::ROW_MAKER)->m_bEditable);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
    EXPECT_EQ(rgBefore, ReadBytes(szPath));
}

TEST_F(ExifDlgTest, AGroupRowClosesAndOpensAtAClick)
{
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = WritePhoto("full.jpg", &camera);
    CModalScript script;
    script.Do("click the camera group twice", [&](CSpriteHarness& h, CPopupSprite&) {
        CSPropertyList& list = m_pDlg->GetPropList();
        const int nBefore = list.GetItemCount();
        CPropItem* pCamera = m_pDlg->GetGroup(Dlg::GROUP_CAMERA);
        // The row's index depends on how many rows are unfolded above it, so it is searched for
        // and not written down. -1 stays when the group is not listed.
        int nRow = -1;
        for (int i = 0; i < nBefore; ++i)
            if (list.GetItemNode(i) == pCamera)
                nRow = i;
        ASSERT_GE(nRow, 0);
        // The middle of the row's height, and far enough right to hit the name. The same point
        // serves for both clicks because folding the camera group moves only what is below it.
        const wxPoint pt(NAME_X, list.GetItemYPos(nRow) + list.GetItemHeight() / 2);
        h.Click(list, pt);
        h.Pump();
        EXPECT_FALSE(pCamera->m_bExpanded);
        // Exactly the group's own rows must go. For the full camera that is 13, with the group's
        // row itself staying in place.
        EXPECT_EQ(nBefore - static_cast<int>(pCamera->m_rgChilds.size()), list.GetItemCount());
        h.Click(list, pt);
        h.Pump();
        EXPECT_TRUE(pCamera->m_bExpanded);
        EXPECT_EQ(nBefore, list.GetItemCount());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
}

// ==================================================================== the map

TEST_F(ExifDlgTest, TheMapOpensOnlyForACheckedPositionWithTheSettingSet)
{
    // The first case has everything the map needs, and each later one takes a single thing away,
    // so a failure points at the condition that is not checked. A null fnChange leaves the camera
    // data as it is.
    const struct
    {
        const char* pszWhat;
        const char* pszSetting;
        void (*fnChange)(ExifThumbJpeg::CAMERA_DATA&);
        bool bEnabled;
    } rgCases[] = {
        {"all present", MAP_ADDRESS, nullptr, true},
        {"no map setting", "", nullptr, false},
        {"a setting that is no web address", "file:///etc/passwd", nullptr, false},
        {"no GPS", MAP_ADDRESS, [](ExifThumbJpeg::CAMERA_DATA& c) { c.bGps = false; }, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Written before the dialog is created in Run, and again in each round, as the setting
        // would otherwise carry over from the case before.
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::ExifMapAddress, wxString::FromUTF8(c.pszSetting)));
        ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
        if (c.fnChange)
            c.fnChange(camera);
        const std::string szPath = WritePhoto("map.jpg", &camera);
        // The launcher handed to Run records the address here and opens nothing.
        std::vector<wxString> rgLaunched;
        CModalScript script;
        script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_EQ(c.bEnabled, Button(*m_pDlg, Dlg::IDC_MAP)->IsEnable());
        });
        // A disabled button is not clicked; for those cases the empty record at the end is the
        // check.
        if (c.bEnabled)
            script.Click(Dlg::IDC_MAP);
        script.Click(CDialogSprite::ID_CANCEL);
        Run(szPath, std::move(script), [&](const wxString& sz) {
            rgLaunched.push_back(sz);
            return true;
        });
        // The position is written with six decimals and its hemisphere letters, and the comma
        // between the two parts is escaped as %2C. Comparing the whole list also proves that one
        // click launches once.
        if (c.bEnabled)
            EXPECT_EQ(std::vector<wxString>{wxString(MAP_ADDRESS) + "?q=48.858222N%2C2.294500E"}, rgLaunched);
        else
            EXPECT_TRUE(rgLaunched.empty());
    }
}

TEST_F(ExifDlgTest, AnOddLetterOrAMissingLongitudeLeavesTheMapShut)
{
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::ExifMapAddress, wxString::FromUTF8(MAP_ADDRESS)));
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = WritePhoto("gps.jpg", &camera);
    // These cases change the summary after the file was read, which gives states that the camera
    // data has no field for. That is why this test builds its own dialog and does not call Run.
    const struct
    {
        const char* pszWhat;
        void (*fnChange)(EXIF_INFO&);
        // A wrong letter still leaves both rows listed, while a missing longitude drops its row.
        // The map must stay shut in both cases, so the row count alone does not decide it.
        size_t nGpsRows;
    } rgCases[] = {
        {"latitude letter X", [](EXIF_INFO& e) { e.m_nLatitudeRef = 'X'; }, 2},
        {"no longitude", [](EXIF_INFO& e) { e.m_nLongitudeRef = 0; }, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Declared before the dialog, so that it is destroyed after it; the dialog was given a
        // pointer into it.
        CMetaData meta;
        const std::wstring szWide = wxString::FromUTF8(szPath).ToStdWstring();
        ASSERT_TRUE(meta.FromFile(szWide.c_str()));
        c.fnChange(meta.m_Info);
        bool bLaunched = false;
        // The assignment also yields true, so the launcher would report success if it were ever
        // called.
        CExifDlg dlg([&](const wxString&) { return bLaunched = true; });
        dlg.SetExif(&meta.m_Info, szWide.c_str());
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_EXIF", wxRect()));
        CModalScript script;
        script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_FALSE(Button(dlg, Dlg::IDC_MAP)->IsEnable());
            EXPECT_EQ(c.nGpsRows, Rows(dlg.GetGroup(Dlg::GROUP_GPS)).size());
            // Called directly, past the disabled button: GotoMap has to check the position itself
            // and return false without launching.
            EXPECT_FALSE(dlg.GotoMap());
        });
        script.Click(CDialogSprite::ID_CANCEL);
        m_env.m_h.RunModal(dlg, std::move(script));
        EXPECT_FALSE(bLaunched);
    }
}

// ==================================================================== editing

TEST_F(ExifDlgTest, EditMakesTheListedRowsEditableAndRelabelsTheButton)
{
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = WritePhoto("full.jpg", &camera);
    const std::vector<uint8_t> rgBefore = ReadBytes(szPath);
    CModalScript script;
    script.Click(CDialogSprite::ID_OK).Do("edit mode", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_pDlg->IsEditMode());
        EXPECT_EQ(Key("OK"), std::wstring(Button(*m_pDlg, CDialogSprite::ID_OK)->GetText()));
        std::vector<unsigned int> rgEditable;
        for (CTreeNode* pGroup : m_pDlg->GetRoot().m_rgChilds)
            for (CTreeNode* pRow : pGroup->m_rgChilds)
                if (static_cast<CPropItem*>(pRow)->m_bEditable)
                    rgEditable.push_back(static_cast<CPropItem*>(pRow)->m_nID);
        // The file rows 1 to 5 stay read-only, and so do the software, the shot time, the colour
        // space, the flash energy, the light source and the position. A change to which rows can
        // be edited has to be made in this list too.
        EXPECT_EQ((std::vector<unsigned int>{6, 7, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 24, 25}), rgEditable);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
    EXPECT_EQ(rgBefore, ReadBytes(szPath)) << "Cancel writes nothing";
}

TEST_F(ExifDlgTest, OkWritesTheEditedRowsIntoTheFile)
{
    // Not const, unlike in the other tests, because the colour space is changed before the photo
    // is written.
    ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    // An uncalibrated (Adobe RGB) photo stays so: the write never relabels it sRGB.
    for (auto& value : camera.rgShorts)
        if (value.first == TAG_COLOR_SPACE)
            value.second = 0xFFFF;
    const std::string szPath = WritePhoto("full.jpg", &camera);
    CModalScript script;
    script.Click(CDialogSprite::ID_OK).Do("type", [&](CSpriteHarness&, CPopupSprite&) {
        CPropItem* pGeneral = m_pDlg->GetGroup(Dlg::GROUP_GENERAL);
        CPropItem* pCamera = m_pDlg->GetGroup(Dlg::GROUP_CAMERA);
        // Starting the next row's edit must keep the text typed into the one before. The file
        // checks below would show a maker or model that got lost on the way.
        TypeIntoRow(pGeneral, Dlg::ROW_MAKER, L"New Maker");
        TypeIntoRow(pGeneral, Dlg::ROW_MODEL, L"New Model");
        TypeIntoRow(pGeneral, Dlg::ROW_ARTIST, L"Test Artist");
        TypeIntoRow(pCamera, Dlg::ROW_ISO, L"0"); // 0 keeps the ISO
        TypeIntoRow(pCamera, Dlg::ROW_F_NUMBER, L"5.6");
        // A choice is taken from its menu.
        CExifDlg::GetPropItem(pCamera, Dlg::ROW_METERING)->m_nEnumValue = 3;
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(szPath, std::move(script)));
    // A successful save is silent; a refused value or a failed write would have left a message
    // here.
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    // The summary holds the new values, stored as four decimals.
    EXPECT_EQ(56000, m_pMeta->m_Info.m_FNumber.nNumerator);
    // 5.6 is stored as 56000 / 10000. The summary that the opener handed over is updated along
    // with the file, so its owner sees the new values without reading the file again.
    EXPECT_EQ(10000, m_pMeta->m_Info.m_FNumber.nDenominator);
    EXPECT_EQ(200, m_pMeta->m_Info.m_ISOSpeed.nValue);
    // The file is read with libexif and not with the dialog's own reader, so a mistake shared by
    // reading and writing cannot hide.
    const CExifRead file(szPath);
    EXPECT_EQ("New Maker", file.Text(EXIF_TAG_MAKE));
    EXPECT_EQ("New Model", file.Text(EXIF_TAG_MODEL));
    EXPECT_EQ("Test Artist", file.Text(EXIF_TAG_ARTIST));
    // This row was editable but not touched, so its old text must survive the save.
    EXPECT_EQ("(c) Someone", file.Text(EXIF_TAG_COPYRIGHT));
    const ExifRational f = file.Rational(EXIF_TAG_FNUMBER);
    EXPECT_EQ(56000u, f.numerator);
    EXPECT_EQ(10000u, f.denominator);
    EXPECT_EQ(200, file.Short(EXIF_TAG_ISO_SPEED_RATINGS));
    EXPECT_EQ(3, file.Short(EXIF_TAG_METERING_MODE));
    // The exposure time keeps its 1/n form.
    const ExifRational t = file.Rational(EXIF_TAG_EXPOSURE_TIME);
    // Had the untouched time been rewritten with four decimals as the F-number is, 1/125 would
    // have become 80/10000.
    EXPECT_EQ(1u, t.numerator);
    EXPECT_EQ(125u, t.denominator);
    // What the rows do not show stays in the file: the orientation, the colour space and the position.
    EXPECT_EQ(6, file.Short(EXIF_TAG_ORIENTATION));
    EXPECT_EQ(0xFFFF, file.Short(EXIF_TAG_COLOR_SPACE));
    // The cast is needed because libexif defines its GPS tags as plain numbers outside the ExifTag
    // enumeration.
    EXPECT_NE(nullptr, file.Entry(ExifTag(EXIF_TAG_GPS_LATITUDE)));
    // The picture itself is untouched: it still reads at its size.
    CMetaData again;
    ASSERT_TRUE(again.FromFile(m_szPath.c_str()));
    EXPECT_EQ(64, again.m_Info.m_nWidth);
}

TEST_F(ExifDlgTest, TypedNumbersAreReadAsTheRowsKindTakesThem)
{
    // Accepted input is scaled to ten thousandths: 2.8 becomes 28000, and 11/2 is 5.5 and becomes
    // 55000. A zero denominator and text that does not start with a number are refused. The two
    // numbers of a refused case are not looked at.
    const struct
    {
        const char* pszWhat;
        unsigned int nRow;
        const wchar_t* pszText;
        bool bAccepted;
        int32_t nNumerator; // of the F-number written, when accepted
        int32_t nDenominator;
    } rgCases[] = {
        {"2.8", Dlg::ROW_F_NUMBER, L"2.8", true, 28000, 10000},
        {"a fraction", Dlg::ROW_F_NUMBER, L"11/2", true, 55000, 10000},
        {"1/0 refused", Dlg::ROW_F_NUMBER, L"1/0", false, 0, 0},
        {"a word refused", Dlg::ROW_F_NUMBER, L"f/2", false, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
        const std::string szPath = WritePhoto("typed.jpg", &camera);
        const std::vector<uint8_t> rgBefore = ReadBytes(szPath);
        // SetUp runs once for the whole test, so each round has to drop the messages of the round
        // before.
        CDialogTestEnv::s_rgShown.clear();
        CModalScript script;
        script.Click(CDialogSprite::ID_OK).Do("type", [&](CSpriteHarness&, CPopupSprite&) {
            TypeIntoRow(m_pDlg->GetGroup(Dlg::GROUP_CAMERA), c.nRow, c.pszText);
        });
        script.Click(CDialogSprite::ID_OK);
        // A refused value keeps the dialog open after OK, so the script needs further steps: check
        // the message, then cancel. An accepted value ends the run at the OK click and leaves no
        // dialog for them.
        if (!c.bAccepted)
            script.Do("still editing", [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_TRUE(m_pDlg->IsEditMode());
                ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                EXPECT_EQ(Key("propUpdateErr"), CDialogTestEnv::s_rgShown[0].szText);
            }).Click(CDialogSprite::ID_CANCEL);
        const int nEnd = Run(szPath, std::move(script));
        if (!c.bAccepted)
        {
            EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), nEnd);
            // Refusal must come before anything is written; comparing all bytes also catches a
            // partly saved file.
            EXPECT_EQ(rgBefore, ReadBytes(szPath));
            continue;
        }
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), nEnd);
        // The temporary reader lasts until the end of this statement, which is enough because the
        // fraction is returned by value.
        const ExifRational f = CExifRead(szPath).Rational(EXIF_TAG_FNUMBER);
        EXPECT_EQ(uint32_t(c.nNumerator), f.numerator);
        EXPECT_EQ(uint32_t(c.nDenominator), f.denominator);
    }
}

TEST_F(ExifDlgTest, AFailedWriteSaysSoAndStaysInEditMode)
{
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = WritePhoto("broken.jpg", &camera);
    // The file is replaced behind the dialog's back by one that is no JPEG: it is never written over.
    const std::vector<uint8_t> rgCut = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'};
    CModalScript script;
    // The file is swapped after the dialog has read it and while a row is being edited, so the
    // trouble first comes up during the save.
    script.Click(CDialogSprite::ID_OK).Do("replace the file", [&](CSpriteHarness&, CPopupSprite&) {
        TypeIntoRow(m_pDlg->GetGroup(Dlg::GROUP_GENERAL), Dlg::ROW_ARTIST, L"Test Artist");
        WriteBytes(szPath, rgCut);
    });
    script.Click(CDialogSprite::ID_OK).Do("told", [&](CSpriteHarness&, CPopupSprite&) {
        // One message and no more, with the error icon; the dialog then stays in edit mode, so
        // what the user typed is not lost.
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(Key("ErrorSave"), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
        EXPECT_TRUE(m_pDlg->IsEditMode());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(szPath, std::move(script)));
    // The foreign content is still there byte for byte: a save that cannot parse the file leaves
    // it alone.
    EXPECT_EQ(rgCut, ReadBytes(szPath));
}

TEST_F(ExifDlgTest, NoSummaryOrPathOrIconsShowsNoDialog)
{
    CExifDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_EXIF", wxRect()));
    // SetExif was never called. The end code 0 belongs to no button, and the empty script has no
    // step that could close a dialog if one did open.
    EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript()));
}

// Stands outside the fixture because it needs an environment with its own window size and real
// text, so the folder and settings setup is repeated here.
TEST(ExifDlgPicture, TheDialogToLookAt)
{
    // Real text over a dark window, in edit mode with the GPS group open: a picture for a person to look at.
    CShellFolders folders;
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    // With an address set and a position in the photo, the map button is drawn enabled.
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::ExifMapAddress, wxString::FromUTF8(MAP_ADDRESS)));
    CDialogTestEnv env(800, 700, SpriteText::Real);
    const ExifThumbJpeg::CAMERA_DATA camera = FullCamera();
    const std::string szPath = env.m_dir.File("tower.jpg");
    WriteBytes(szPath, Photo(&camera));
    const std::wstring szWide = wxString::FromUTF8(szPath).ToStdWstring();
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(szWide.c_str()));
    CExifDlg dlg([](const wxString&) { return true; });
    dlg.SetExif(&meta.m_Info, szWide.c_str());
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_EXIF", wxRect()));
    CModalScript script;
    // The click enters edit mode, and the two frames let the dialog draw itself in that state
    // before the picture is taken.
    script.Click(CDialogSprite::ID_OK).Frames(2).Do("photograph", [&](CSpriteHarness& h, CPopupSprite& p) {
        CPropItem* pGps = dlg.GetGroup(Dlg::GROUP_GPS);
        pGps->m_bExpanded = true;
        // Changing the flag alone does not touch the rows the list already holds; the table has to
        // be rebuilt for the GPS rows to appear.
        dlg.GetPropList().UpdateTable();
        h.Pump();
        // The test checks only that a picture was written. Whether it looks right is left to the
        // person who opens it.
        EXPECT_FALSE(CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "exif-dialog").empty());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), env.m_h.RunModal(dlg, std::move(script)));
}
} // namespace
