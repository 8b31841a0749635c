// The interface data the code relies on is shipped and fits: every picture the sources name lies beside the program,
// the strips hold exactly the cells the shared icon indices address, every dialog layout the sources name is shipped
// and reads, every shipped layout holds the controls its dialog needs, only control classes a dialog can turn into
// sprite controls, labels and titles that are keys of the string table, and no control cut by the dialog's edges.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Lib/RenderWindow/Resource/XrcLayoutReader.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceFolder.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

namespace fs = std::filesystem;
using ResourceTestFiles::ScanSources;
using ResourceTestFiles::Widen;

namespace
{
std::string Narrow(const std::wstring& sz)
{
    return std::string(sz.begin(), sz.end());
}

// A picture's size, or 0 x 0 when it does not load.
wxSize PictureSize(const std::string& szPath)
{
    CHalvicImage8 img;
    if (!img.LoadFile(Widen(szPath).c_str()))
        return wxSize(0, 0);
    return wxSize(static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight));
}

// The built picture of that name: the basic folder first, then the skin folder; empty when neither has it.
std::string FindPicture(const std::string& szName)
{
    for (const char* pszFolder : {"basic/", "skin/"})
    {
        const std::string szPath = ResourceFolder::BuiltFolder() + pszFolder + szName;
        if (fs::is_regular_file(szPath))
            return szPath;
    }
    return std::string();
}

// Strips whose cells the code addresses by number, beyond the shared icon list: cell width, fewest and most cells.
struct CELL_CONTRACT
{
    int nCellWidth;
    int nMinCells;
    int nMaxCells;
};
const std::map<std::string, CELL_CONTRACT> CELL_CONTRACTS = {
    {"digi.png", {CBasicImageResource::LARGE_DIGIT_WIDTH, CBasicImageResource::DIGIT_GLYPHS,
                  CBasicImageResource::DIGIT_GLYPHS}},
    {"smalldigi.png", {CBasicImageResource::SMALL_DIGIT_WIDTH, CBasicImageResource::DIGIT_GLYPHS,
                       CBasicImageResource::DIGIT_GLYPHS}},
    // Checked once the code names them: the message box's icons 0-3, the album's eight view modes, the image-type
    // marks and the picture view's tool strip.
    {"messagebox.png", {64, 4, 1000}},
    {"viewmode.png", {16, 8, 8}},
    {"imgtype.png", {20, 8, 1000}},
    {"picviewtool.png", {28, 5, 1000}},
    // The edit view's command strip (cells up to 10) and its selection panel's strip.
    {"editview.png", {38, 11, 1000}},
    {"selection.png", {16, 4, 1000}},
    // The mask tool page's strip (cells 0-11; the re-matte brush reads up to 13) and the OK mark.
    {"masktool.png", {24, 14, 1000}},
    {"ok.png", {24, 1, 1000}},
    // The mask tool page's task request.
    {"masktask.png", {24, 1, 1}},
    // The crop tool's ratio lock: locked and free.
    {"lock.png", {16, 2, 2}},
    // The shape change tool's undo/redo and reset.
    {"undoreset.png", {24, 2, 2}},
    // The free transform tool's modes and OK mark: keep ratio, keep shape, OK, free.
    {"freetrans.png", {24, 4, 4}},
    // The text tool's panel: underline, italic, bold, three alignments, line spacing, smoothing on and off, confirm.
    {"texttool.png", {24, 10, 10}},
    // The editor's tool strip (cells 0-16; 5 and 11 belong to no tool) and the palette's no-tool icon.
    {"toolbar.png", {24, 17, 1000}},
    {"no.png", {24, 1, 1}},
    // The EXIF dialog's groups: file, general, camera, GPS.
    {"exiftag.png", {16, 4, 4}},
    // The canvas size dialog's arrows (left, up, right, down) and the rotate and barrel dialogs' slider ends.
    {"Arrow.png", {16, 4, 4}},
    {"rotateandbarrel.png", {24, 4, 1000}},
    // The curves dialog's tools: 8-bit, 16-bit, straight, smooth, pick, automatic and adaptive curve.
    {"curvetool.png", {24, 7, 7}},
    // The lens blur's twelve apertures and the starlight's six stars.
    {"aperture.png", {128, 12, 12}},
    // The photo-fix wizard's fix icons.
    {"wizard.png", {50, 17, 17}},
    {"starlight.png", {128, 6, 6}},
    // The visual variations dialog's mode pictures: exposure and colour.
    {"visual.png", {120, 2, 2}},
    // The stereo merge's toolbar: swap, side by side, anaglyph.
    {"3dmerge.png", {24, 3, 3}},
};

// The classes a dialog sprite turns into sprite controls.
const std::set<std::wstring> DIALOG_CONTROL_CLASSES = {L"wxStaticText", L"wxButton",      L"wxTextCtrl",
                                                       L"wxListBox",    L"wxSlider",      L"wxRadioBox",
                                                       L"wxRadioButton", L"wxCheckBox"};

// The controls each shipped layout must hold for its dialog: id and class (empty: any class the dialog takes).
struct NEEDED_CONTROL
{
    int nID;
    std::wstring szClass;
};
const std::map<std::wstring, std::vector<NEEDED_CONTROL>> NEEDED_CONTROLS = {
    {L"IDD_DLG_MESSAGE", {{1010, L"wxStaticText"}, {1011, L"wxCheckBox"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                          {5103, L"wxButton"}, {5104, L"wxButton"}}},
    {L"IDD_DLG_STR", {{1002, L"wxStaticText"}, {1003, L"wxTextCtrl"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_OKCANCEL", {{5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_DEMO", {{5100, L"wxButton"}}},
    {L"IDD_DLG_NEWLAYER", {{1234, L"wxTextCtrl"}, {1063, L""}, {1252, L"wxButton"}, {5100, L"wxButton"},
                           {5101, L"wxButton"}}},
    {L"IDD_DLG_BRUSH", {{1057, L""}, {1060, L"wxSlider"}, {1061, L"wxSlider"}, {1062, L"wxSlider"},
                        {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_BLEND", {{1207, L"wxButton"}, {1118, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_COLOR", {{1057, L""}, {1064, L"wxButton"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_SETTING", {{1219, L"wxCheckBox"}, {1220, L"wxCheckBox"}, {1221, L"wxCheckBox"}, {1229, L"wxCheckBox"},
                          {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_SAVE", {{1004, L"wxListBox"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_AFTERMAT", {{1121, L""}, {1208, L"wxCheckBox"}, {1230, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_MATWIZARD", {{1215, L""}, {5101, L"wxButton"}}},
    {L"IDD_DLG_WIZARD", {{1123, L""}, {1011, L"wxCheckBox"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_CHANGEBASE", {{1215, L"wxStaticText"}, {1253, L"wxButton"}, {1256, L"wxButton"}, {5100, L"wxButton"},
                             {5101, L"wxButton"}}},
    {L"IDD_DLG_GRAPHBK", {{1249, L"wxStaticText"}, {1250, L"wxStaticText"}, {1251, L"wxStaticText"},
                          {1093, L"wxSlider"}, {1062, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_MAKEBATCH", {{1004, L"wxListBox"}, {1172, L"wxButton"}, {1082, L"wxButton"}, {5100, L"wxButton"},
                            {5101, L"wxButton"}}},
    {L"IDD_DLG_BATCH", {{1001, L"wxTextCtrl"}, {1004, L"wxListBox"}, {1052, L"wxButton"}, {1121, L""},
                        {1148, L"wxButton"}, {1173, L"wxCheckBox"}, {1174, L"wxButton"}, {1176, L"wxButton"},
                        {1178, L"wxCheckBox"}, {1179, L"wxTextCtrl"}, {1180, L"wxButton"}, {1183, L"wxCheckBox"},
                        {1185, L"wxButton"}, {1186, L""}, {1187, L"wxCheckBox"}, {1188, L"wxButton"},
                        {1189, L"wxButton"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_TASK", {{1234, L"wxTextCtrl"}, {1231, L"wxTextCtrl"}, {1232, L"wxTextCtrl"}, {5100, L"wxButton"},
                       {5101, L"wxButton"}}},
    {L"IDD_DLG_EXIF", {{5100, L"wxButton"}, {5101, L"wxButton"}, {1126, L"wxButton"}}},
    {L"IDD_DLG_RENAME", {{1003, L"wxTextCtrl"}, {1199, L"wxButton"}, {1202, L"wxCheckBox"}, {5100, L"wxButton"},
                         {5101, L"wxButton"}}},
    {L"IDD_DLG_TAG", {{1013, L"wxListBox"}, {1014, L"wxTextCtrl"}, {1015, L"wxButton"}, {1017, L"wxButton"},
                      {1018, L"wxListBox"}, {1020, L"wxButton"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_INSTANT_FILTER", {{1118, L"wxSlider"}, {1057, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    // The filter dialog family.
    {L"IDD_DLG_BRICON", {{1100, L"wxSlider"}, {1101, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                         {1049, L"wxButton"}}},
    {L"IDD_FILTER_FILM", {{1024, L"wxSlider"}, {1025, L"wxSlider"}, {1026, L"wxSlider"}, {1033, L"wxSlider"},
                          {1027, L"wxSlider"}, {1028, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                          {1049, L"wxButton"}}},
    {L"IDD_DLG_NR", {{1150, L"wxCheckBox"}, {1118, L"wxSlider"}, {1154, L"wxCheckBox"}, {1155, L"wxCheckBox"},
                     {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_THRESHOLD", {{1069, L"wxButton"}, {1128, L"wxSlider"}, {1129, L"wxSlider"}, {1130, L"wxSlider"},
                            {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_SKETCH", {{1072, L"wxSlider"}, {1071, L"wxSlider"}, {1036, L"wxCheckBox"}, {5100, L"wxButton"},
                         {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_DEFOG", {{1163, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_ANTISHAKEBLUR", {{5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_COLORMIX", {{1102, L"wxButton"}, {1103, L"wxSlider"}, {1104, L"wxSlider"}, {1105, L"wxSlider"},
                           {1106, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_SKIN", {{1121, L""}, {1130, L"wxSlider"}, {1118, L"wxSlider"}, {1158, L"wxSlider"}, {1157, L"wxSlider"},
                       {1161, L"wxCheckBox"}, {1162, L"wxCheckBox"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                       {1049, L"wxButton"}}},
    {L"IDD_DLG_DESCREEN", {{1121, L""}, {1169, L"wxCheckBox"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                           {1049, L"wxButton"}}},
    {L"IDD_DLG_PURPLE", {{1150, L"wxCheckBox"}, {1121, L""}, {1151, L"wxCheckBox"}, {1170, L"wxSlider"},
                         {1171, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_ADDNOICE", {{1242, L"wxSlider"}, {1248, L"wxSlider"}, {1244, L"wxCheckBox"}, {1245, L"wxCheckBox"},
                           {1243, L"wxSlider"}, {1246, L"wxSlider"}, {1247, L""}, {5100, L"wxButton"},
                           {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_BLUR", {{1130, L"wxSlider"}, {1132, L"wxButton"}, {1049, L"wxButton"}, {5100, L"wxButton"},
                       {5101, L"wxButton"}}},
    {L"IDD_DLG_SHARPEN", {{1130, L"wxSlider"}, {1118, L"wxSlider"}, {1132, L"wxButton"}, {1052, L"wxButton"},
                          {1123, L""}, {1049, L"wxButton"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_CURVE", {{1120, L""}, {1121, L""}, {1119, L"wxButton"}, {1122, L"wxButton"}, {1049, L"wxButton"},
                        {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_LENBLUR", {{1130, L"wxSlider"}, {1140, L"wxSlider"}, {1147, L"wxSlider"}, {1145, L"wxButton"},
                          {1149, L"wxSlider"}, {1148, L""}, {1121, L""}, {1146, L""}, {1049, L"wxButton"},
                          {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_STARLIGHT", {{1130, L"wxSlider"}, {1140, L"wxSlider"}, {1118, L"wxSlider"}, {1149, L"wxSlider"},
                            {1121, L""}, {1150, L"wxCheckBox"}, {1151, L"wxCheckBox"}, {1049, L"wxButton"},
                            {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_PRINT", {{1001, L"wxTextCtrl"}, {1002, L"wxTextCtrl"}, {1192, L"wxButton"}, {1193, L"wxButton"},
                        {1099, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_JPG", {{1052, L"wxButton"}, {1082, L"wxButton"}, {1083, L"wxButton"}, {1084, L"wxSlider"},
                      {1085, L"wxButton"}, {1086, L"wxCheckBox"}, {1087, L"wxButton"}, {1088, L"wxButton"},
                      {1089, L"wxButton"}, {1090, L"wxButton"}, {1091, L"wxCheckBox"}, {1092, L"wxButton"},
                      {1093, L"wxSlider"}, {1094, L"wxCheckBox"}, {1095, L"wxButton"}, {1001, L"wxTextCtrl"},
                      {1096, L"wxTextCtrl"}, {1097, L"wxButton"}, {1098, L"wxButton"}, {1099, L""},
                      {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_DIFFUSE", {{1137, L"wxCheckBox"}, {1041, L"wxCheckBox"}, {1130, L"wxSlider"}, {1118, L"wxSlider"},
                          {1140, L"wxSlider"}, {1141, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"},
                          {1049, L"wxButton"}}},
    {L"IDD_DLG_DYNAMIC", {{1141, L"wxSlider"}, {1140, L"wxSlider"}, {1130, L"wxSlider"}, {1205, L"wxSlider"},
                          {1150, L"wxCheckBox"}, {1151, L"wxCheckBox"}, {1155, L"wxCheckBox"}, {5100, L"wxButton"},
                          {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_ADJ_COLOR", {{1109, L"wxSlider"}, {1108, L"wxSlider"}, {1110, L"wxSlider"}, {1111, L"wxSlider"},
                            {1112, L"wxSlider"}, {1113, L"wxSlider"}, {1104, L"wxRadioButton"},
                            {1105, L"wxRadioButton"}, {1106, L"wxCheckBox"}, {5100, L"wxButton"},
                            {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_CLICK", {{1002, L"wxStaticText"}, {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_TONEMAKER", {{1117, L""}, {1115, L""}, {1062, L"wxSlider"}, {1118, L"wxSlider"}, {1116, L"wxButton"},
                            {5100, L"wxButton"}, {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_IMAGESIZE", {{1001, L"wxTextCtrl"}, {1002, L"wxTextCtrl"}, {1011, L"wxCheckBox"},
                            {1071, L"wxTextCtrl"}, {1072, L"wxTextCtrl"}, {1076, L"wxCheckBox"}, {1069, L"wxButton"},
                            {1057, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_CAVAS", {{1001, L"wxTextCtrl"}, {1002, L"wxTextCtrl"}, {1057, L""}, {1063, L""}, {5100, L"wxButton"},
                        {5101, L"wxButton"}}},
    {L"IDD_DLG_FREE_ROTATE", {{1058, L"wxSlider"}, {1059, L"wxCheckBox"}, {1057, L""}, {5100, L"wxButton"},
                              {5101, L"wxButton"}}},
    {L"IDD_DLG_HDR", {{1141, L"wxSlider"}, {1204, L"wxSlider"}, {1203, L"wxSlider"}, {1205, L"wxSlider"},
                      {1130, L"wxSlider"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_GRADIENT", {{1150, L"wxCheckBox"}, {1151, L"wxCheckBox"}, {1164, L"wxSlider"}, {1118, L"wxSlider"},
                           {1149, L"wxSlider"}, {1165, L""}, {1168, L""}, {1099, L""}, {5100, L"wxButton"},
                           {5101, L"wxButton"}, {1049, L"wxButton"}}},
    {L"IDD_DLG_HSBCURVE", {{1124, L"wxButton"}, {1122, L"wxButton"}, {1123, L""}, {1121, L""}, {5100, L"wxButton"},
                           {5101, L"wxButton"}, {1049, L"wxButton"}}},
    // The colour range selection dialog.
    {L"IDD_DLG_COLOR_RANGE", {{1034, L"wxCheckBox"}, {1035, L"wxCheckBox"}, {1036, L"wxCheckBox"},
                              {1037, L"wxCheckBox"}, {1038, L"wxCheckBox"}, {1039, L"wxCheckBox"},
                              {1040, L"wxCheckBox"}, {1041, L"wxCheckBox"}, {1042, L"wxCheckBox"},
                              {1043, L"wxCheckBox"}, {1044, L"wxButton"}, {1046, L"wxCheckBox"},
                              {1047, L"wxCheckBox"}, {1048, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_BATCH_PRINT", {{1001, L"wxTextCtrl"}, {1002, L"wxTextCtrl"}, {1004, L"wxListBox"}, {1099, L""},
                              {1121, L""}, {1193, L"wxButton"}, {1194, L"wxButton"}, {1195, L"wxListBox"},
                              {1196, L"wxButton"}, {1197, L"wxButton"}, {1198, L"wxStaticText"},
                              {5100, L"wxButton"}, {5101, L"wxButton"}}},
    // The crop box's aspect-ratio presets and the content-aware resize.
    {L"IDD_DLG_LOCK", {{1050, L"wxCheckBox"}, {1001, L"wxTextCtrl"}, {1002, L"wxTextCtrl"}, {1052, L"wxButton"},
                       {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_CAR", {{1052, L"wxButton"}, {1066, L"wxButton"}, {1002, L"wxStaticText"}, {1057, L"wxStaticText"},
                      {5100, L"wxButton"}, {5101, L"wxButton"}}},
    // The image-size type question of the scheme flow.
    {L"IDD_DLG_ASK_ISTYPE", {{1002, L"wxStaticText"}, {1150, L"wxCheckBox"}, {1151, L"wxCheckBox"},
                             {1155, L"wxCheckBox"}, {1152, L"wxCheckBox"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    // The album's favourites, search scope and catalogue condition dialogs.
    {L"IDD_DLG_FAV", {{1004, L"wxListBox"}, {1006, L"wxButton"}, {1007, L"wxButton"}, {5100, L"wxButton"},
                      {5101, L"wxButton"}}},
    {L"IDD_DLG_DBFOLDER", {{1002, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    {L"IDD_DLG_SEARCH", {{1003, L"wxTextCtrl"}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
    // The stereo merge: the toolbar's place and the preview area.
    {L"IDD_DLG_3DMAKER", {{1121, L""}, {1099, L""}, {5100, L"wxButton"}, {5101, L"wxButton"}}},
};

// A dialog shows a control 30 pixels below its layout place and is only 25 pixels taller than the layout's client
// area, so a control must end 5 pixels above the layout's bottom or be cut.
constexpr int LAYOUT_SHIFT = 30;
constexpr int TITLE_STRIP = 25;

std::string ShippedLayoutFolder()
{
    return TestEnv::SourceDir() + "/Resources/rc/";
}
} // namespace

// ==================================================================== pictures

TEST(ResourceCheck, EveryPictureTheSourcesNameLiesBesideTheProgramWithItsCells)
{
    const std::set<std::string> names = ScanSources(std::regex(R"(L?\"([A-Za-z0-9_-]+\.(?:png|jpg))\")"));
    // The scan must see the pictures every window loads, or it is looking in the wrong place.
    ASSERT_GE(names.size(), 20u);
    ASSERT_TRUE(names.count("frame.png") && names.count("checkbox.png"));
    for (const std::string& szName : names)
    {
        SCOPED_TRACE(szName);
        const std::string szPath = FindPicture(szName);
        ASSERT_FALSE(szPath.empty()) << "named in the sources but not drawn into basic/ or skin/ (tools/mkpictures)";
        const wxSize size = PictureSize(szPath);
        EXPECT_GT(size.x, 0) << "does not load";
        const auto itContract = CELL_CONTRACTS.find(szName);
        if (itContract == CELL_CONTRACTS.end())
            continue;
        const CELL_CONTRACT& c = itContract->second;
        EXPECT_EQ(0, size.x % c.nCellWidth) << "not a whole number of " << c.nCellWidth << "-pixel cells";
        EXPECT_GE(size.x / c.nCellWidth, c.nMinCells);
        EXPECT_LE(size.x / c.nCellWidth, c.nMaxCells);
    }
}

// The shared icon list addresses cells by absolute index, so each strip must hold exactly the cells that put the
// next strip's first cell where the code expects it.
TEST(ResourceCheck, IconStripsPutEveryCellAtTheIndexTheCodeAddresses)
{
    const std::vector<CBasicImageResource::STRIP>& rgStrips = CBasicImageResource::IconStrips();
    const std::vector<int> rgExpectedFirst = {IconIndex::CHECKBOX_FIRST,  IconIndex::EXPAND_COLLAPSED,
                                              IconIndex::RADIO_FIRST,     IconIndex::INDICATOR_FIRST,
                                              IconIndex::MENU_SUBMENU_ARROW, IconIndex::PANEL_FIRST};
    ASSERT_EQ(rgExpectedFirst.size(), rgStrips.size());
    int nFirst = 0;
    for (size_t i = 0; i < rgStrips.size(); i++)
    {
        const std::string szName = Narrow(rgStrips[i].pszFile);
        SCOPED_TRACE(szName);
        EXPECT_EQ(rgExpectedFirst[i], nFirst) << "the strip's first cell is not where the code looks";
        const wxSize size = PictureSize(FindPicture(szName));
        ASSERT_GT(size.x, 0) << "missing or unreadable";
        EXPECT_EQ(0, size.x % rgStrips[i].nCellWidth);
        nFirst += size.x / rgStrips[i].nCellWidth;
    }
    EXPECT_GT(nFirst, IconIndex::PANEL_TILE) << "the tile background cell lies beyond the last strip";
    EXPECT_EQ(IconIndex::EXPAND_EXPANDED, IconIndex::EXPAND_COLLAPSED + 1);
    EXPECT_EQ(IconIndex::MENU_CHECK_MARK, IconIndex::MENU_SUBMENU_ARROW + 1);
}

// ==================================================================== dialog layouts

TEST(ResourceCheck, EveryLayoutTheSourcesNameIsShippedAndReads)
{
    const std::set<std::string> names = ScanSources(std::regex(R"(L?\"(IDD_[A-Z0-9_]+)\")"));
    for (const std::string& szName : names)
    {
        SCOPED_TRACE(szName);
        DIALOG_LAYOUT layout;
        EXPECT_TRUE(CXrcLayoutReader::Read(Widen(ShippedLayoutFolder() + szName + ".xrc"), Widen(szName), &layout));
    }
}

TEST(ResourceCheck, ShippedLayoutsAreCopiedBesideTheProgram)
{
    int nLayouts = 0;
    for (const auto& entry : fs::directory_iterator(ShippedLayoutFolder()))
    {
        SCOPED_TRACE(entry.path().string());
        ++nLayouts;
        const fs::path built = fs::path(ResourceFolder::BuiltFolder()) / "rc" / entry.path().filename();
        ASSERT_TRUE(fs::is_regular_file(built));
        EXPECT_EQ(fs::file_size(entry.path()), fs::file_size(built));
    }
    EXPECT_EQ(static_cast<int>(NEEDED_CONTROLS.size()), nLayouts) << "every shipped layout has its row above";
}

TEST(ResourceCheck, ShippedLayoutsHoldTheirControlsInsideTheDialogWithKnownClassesAndKeys)
{
    CStringTab table;
    ASSERT_TRUE(table.LoadResFile(Widen(TestEnv::SourceDir() + "/Resources/Data/basic/resource.txt")));
    table.Sort();
    for (const auto& [szName, rgNeeded] : NEEDED_CONTROLS)
    {
        SCOPED_TRACE(Narrow(szName));
        DIALOG_LAYOUT layout;
        ASSERT_TRUE(CXrcLayoutReader::Read(Widen(ShippedLayoutFolder()) + szName + L".xrc", szName, &layout));
        EXPECT_TRUE(!layout.szTitle.empty() && table.HaveString(layout.szTitle.c_str()))
            << "title is no string-table key: " << Narrow(layout.szTitle);
        for (const NEEDED_CONTROL& needed : rgNeeded)
        {
            const LAYOUT_CONTROL* pFound = nullptr;
            for (const LAYOUT_CONTROL& c : layout.rgControls)
                if (c.nID == needed.nID && !pFound)
                    pFound = &c;
            ASSERT_TRUE(pFound) << "no control " << needed.nID;
            if (!needed.szClass.empty())
            {
                EXPECT_EQ(Narrow(needed.szClass), Narrow(pFound->szClass)) << "control " << needed.nID;
            }
        }
        const wxRect dialog(0, 0, layout.sizeClient.x, layout.sizeClient.y + TITLE_STRIP);
        for (const LAYOUT_CONTROL& c : layout.rgControls)
        {
            SCOPED_TRACE(c.nID);
            EXPECT_TRUE(DIALOG_CONTROL_CLASSES.count(c.szClass)) << "no sprite control for " << Narrow(c.szClass);
            EXPECT_TRUE(c.szLabel.empty() || table.HaveString(c.szLabel.c_str()))
                << "label is no string-table key: " << Narrow(c.szLabel);
            const wxRect shown(c.rect.x, c.rect.y + LAYOUT_SHIFT, c.rect.width, c.rect.height);
            EXPECT_TRUE(c.rect.width > 0 && c.rect.height > 0 && dialog.Contains(shown))
                << "control at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
                << " outside the dialog of " << dialog.width << "x" << dialog.height;
        }
    }
}
