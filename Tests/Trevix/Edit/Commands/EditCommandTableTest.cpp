// The editor's command table: every category compared with a golden table of its items (id, label key, letter,
// icon cell, tip key, kind, sub-menu, shortcut text), unknown categories empty, a second build holding each item
// once, no letter twice in a menu, every key in the shipped string table; and the rules that enable and check items:
// layers, selection, the undo store's index and scheme steps, the clipboard, languages and skins compared without
// regard to case, and the extraction items following the pages the program can open. The rules are seen alone: every
// command counts as built here except the tool commands, which wait for their tools (the commands still to be built
// are EditCommandAvailabilityTest's).
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/MenuImage.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestResources.h"

namespace
{
// One expected item. Kind: 'N' normal, 'R' radio, 'S' separator. Sub: the caller's sub-menu it opens, -1 none.
struct GOLDEN_ITEM
{
    // 0 for separators and for items that open a sub-menu.
    uint32_t nID;
    const char* pszLabel;
    // 0 where the item has no letter; the menu's key text is then empty.
    wchar_t chLetter;
    // The cell in the icon strip, -1 for an item without an icon.
    int nIcon;
    const char* pszTip;
    char chKind;
    int nSub;
    // The string key of the shortcut's first part, which is joined with the letter below; nullptr
    // where no shortcut is shown.
    const char* pszEndKey;
    wchar_t chEndLetter;
};

// Only the kind counts for a separator. The comparison goes on to the next item before it would
// read the null label.
constexpr GOLDEN_ITEM SEP = {0, nullptr, 0, -1, nullptr, 'S', -1, nullptr, 0};
// The defaults stand for no letter, no icon and no tip, so a row names just what its item has.
GOLDEN_ITEM N(uint32_t id, const char* pszLabel, wchar_t ch = 0, int nIcon = -1, const char* pszTip = nullptr)
{
    return {id, pszLabel, ch, nIcon, pszTip, 'N', -1, nullptr, 0};
}
// nSub is a position in the array of sub-menus given to PrepareMenu, not an id.
GOLDEN_ITEM Sub(const char* pszLabel, wchar_t ch, int nSub)
{
    return {0, pszLabel, ch, -1, nullptr, 'N', nSub, nullptr, 0};
}
GOLDEN_ITEM Radio(uint32_t id, const char* pszLabel, const char* pszTip = nullptr)
{
    return {id, pszLabel, 0, -1, pszTip, 'R', -1, nullptr, 0};
}
// The only helper that sets a shortcut text. It takes no icon and no tip, as the rows using it
// have neither.
GOLDEN_ITEM Short(uint32_t id, const char* pszLabel, wchar_t ch, const char* pszEndKey, wchar_t chEnd)
{
    return {id, pszLabel, ch, -1, nullptr, 'N', -1, pszEndKey, chEnd};
}

// Transcribed from the command table's description, category by category.
const std::vector<GOLDEN_ITEM> TRANSFORM = {
    N(10002, "menuRotateRight", L'R'), N(10003, "menuRotateLeft", L'L'), N(10005, "menuFlipH", L'H'),
    N(10006, "menuFlipV", L'V'), N(10004, "menuRotateFree"), SEP, N(10007, "menuBarrel", 0, 1),
    N(10001, "menuCrop", L'T', 5), N(10008, "menuFreeCrop", 0, 2, "mtipFreeCrop"), N(10012, "menuShape", 0, 4, "mtipShape"),
    SEP, N(10009, "menuImageSize", L'S', 3), N(10010, "menuExtendCavas", L'C'),
    N(10011, "menuContentResize", 0, -1, "mtipCAR")};
// The ids are written as numbers, so a constant that changes its value shows up as a difference.
// Commands may stand in more than one category: 11007 is here and under colour, 11008 here and
// under enhancement.
const std::vector<GOLDEN_ITEM> EXPOSURE = {
    N(11001, "menuExAutoLevel", L'L', 6, "mtipautolevelgamma"),
    N(11002, "menuExAutoContrast", L'C', 7, "mtipautocontrastgamma"),
    N(11011, "menuExAutoLevel16", 0, 6, "mtipautolevel"), N(11012, "menuExAutoContrast16", 0, 7, "mtipautocontrast"),
    SEP, N(11003, "menuExSpot", L'M', 9), N(11000, "menuExVisual", L'V', 8), SEP, N(11004, "menuExBricon"),
    N(11006, "menuExBW", 0, -1, "mtipBW"), N(11008, "menuEnhanceDynamic", 0, -1, "mtipEnhanceDynamic"), SEP,
    N(11007, "menuFilm", L'F', 10, "mtipPhotoAdjust"), N(11005, "menuExCurve", L'P', 11, "mtipCurve")};
const std::vector<GOLDEN_ITEM> COLOR = {
    N(12001, "menuColorAuto", L'A'), N(12003, "menuColorClick", L'C', 9, "mtipWB"), N(12002, "menuColorVisual", L'V', 8),
    N(12005, "menuColorEnhance", 0, -1, "mtipVivid"), SEP, N(12008, "menuColorAdjust", 0, -1, "mtipAdjustColor"),
    N(12006, "menuColorMix", 0, -1, "mtipColorMixer"), SEP, N(11007, "menuFilm", L'F', 10, "mtipPhotoAdjust"),
    N(12004, "menuColorCurve", L'H', 12, "mtipHSBCurve"), N(12007, "menuColorTone", L'T', 13, "mtipTone")};
// The sub-menus 0, 1 and 2 are SHARPEN, BLUR and STYLE, in the order the case table below lists
// them. Id 10012 is also in the transform category, under another label.
const std::vector<GOLDEN_ITEM> ENHANCEMENT = {
    N(13001, "menuNoiseReduction", L'N', 14, "mtipNR"), N(13015, "menuSmartErase", L'R', 20, "mtipSmartErase"),
    N(13016, "menuDefog", 0, 18, "mtipDefog"), N(11008, "menuEnhanceDynamic", 0, -1, "mtipEnhanceDynamic"),
    N(13017, "menuAntipurple", 0, -1, "mtipPurple"), N(13018, "menuDescreen", 0, -1, "mtipdescreen"), SEP,
    N(13002, "menuDBSkin", L'S', 15, "mtipCleanskin"), N(10012, "menuDBShape"), N(13003, "menuDBClear"),
    N(13014, "menuDBRedeye"), SEP, Sub("menuShapen", L'P', 0), Sub("menuBlur", L'B', 1), Sub("menuStyle", L'Y', 2),
    SEP, N(13011, "menuStarlight", 0, 16), N(13012, "menuGradient", 0, 17), N(13010, "menuDiffuse", 0, 21), SEP,
    N(13013, "menuFilters", 0, 19)};
// The first label is also the title of this sub-menu in the category above. That is allowed, since
// labels have to differ only within one menu.
const std::vector<GOLDEN_ITEM> SHARPEN = {
    N(13004, "menuShapen", 0, -1, "mtipSharpen"), N(13006, "menuEdgeShrink", 0, -1, "mtipSharpenEdge"),
    N(13019, "menuShapenTexture", 0, -1, "mtipSharpenTexture"), N(13005, "menuAdvSharpen", L'P'), SEP,
    N(13021, "menuDeblur")};
const std::vector<GOLDEN_ITEM> BLUR = {N(13007, "menuBlur", 0, -1, "mtipblur"),
                                       N(13008, "menuAdvBlur", L'B', -1, "mtipGaussBlur"),
                                       N(13009, "menuLensBlur", L'L', -1, "mtipLensBlur")};
const std::vector<GOLDEN_ITEM> STYLE = {N(13031, "menuaddsomething"), N(13032, "menupaintstyle")};
// Sub-menu 0 is MODIFY here and SHARPEN under enhancement: the categories share the caller's
// array, so its contents belong to the category built last.
const std::vector<GOLDEN_ITEM> SELECTION = {
    Short(16001, "menuSelAll", L'A', "Command", L'A'), Short(16003, "menuSelNone", L'N', "Command", L'D'),
    Short(16002, "menuSelInverse", L'I', "Command", L'I'), SEP, Sub("munuSelModify", L'M', 0),
    N(16004, "selfeather", L'F'), Short(16009, "menudelSel", L'R', "Del", L' '), N(16005, "selinpaint"), SEP,
    N(22004, "menuCopy"), N(16010, "sel2mask")};
const std::vector<GOLDEN_ITEM> MODIFY = {N(16006, "menuSelExpand", L'E'), N(16007, "menuSelShrink", L'S'),
                                         N(16008, "menuSelEdge", L'D')};
// Without language files the help category has no row 4.
const std::vector<GOLDEN_ITEM> HELP = {
    N(21004, "menuHelp", L'H'), SEP, Radio(21500, "defaultLang"), SEP, Radio(21010, "menuDark", "menuDarkTip"),
    Radio(21011, "menuBright"), SEP, N(21007, "pluginfolder"), N(21006, "menuSettings", L'S'),
    N(21003, "menuAbout", L'A')};
const std::vector<GOLDEN_ITEM> FILE_ITEMS = {N(20001, "menuSave", L'S', 24), N(20002, "menuPrint", L'P', 25)};
const std::vector<GOLDEN_ITEM> EDIT = {N(22001, "menuUndo", L'U', 26), N(22002, "menuRedo", L'R', 27),
                                       N(22003, "menuApplyonothers", 0, 28), SEP, N(22004, "menuCopy"),
                                       N(22005, "menuPaste")};
const std::vector<GOLDEN_ITEM> BLEND = {
    N(23000, "bmnormal"),
    N(23001, "bmdarken", 0, -1, "mtipDarken"),
    N(23002, "bmlighten", 0, -1, "mtipLighten"),
    N(23005, "bmmul", 0, -1, "mtipMul"),
    N(23006, "bmscreen", 0, -1, "mtipScreen"),
    N(23007, "bmoverlay", 0, -1, "mtipOverlay"),
    N(23008, "bmhardlight", 0, -1, "mtipHard"),
    N(23009, "bmsoftlight", 0, -1, "mtipSoft"),
    N(23010, "bmdif", 0, -1, "mtipdif")};
// Ids 23001 and 23002 also stand in the blend table with other labels, so an id must be read
// together with its category.
const std::vector<GOLDEN_ITEM> LAYER = {N(23001, "maskBlue"), N(23002, "maskInout"), SEP, N(23012, "menuloadlayer"),
                                        N(23014, "changebase"), N(23013, "menuduplayer")};

// Menu icon cells tell themselves apart: every pixel of cell n has blue n.
constexpr int ICON_CELLS = 32;

class EditCommandTable : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp; the labels and tips compared below are read through the
    // string table.
    static void SetUpTestSuite() { ASSERT_TRUE(TestResources::Init()); }

    void SetUp() override
    {
        CHalvicImage8 strip;
        ASSERT_TRUE(strip.Create(ICON_CELLS * MENU_ICON_CELL, MENU_ICON_CELL));
        for (uint32_t y = 0; y < strip.m_nHeight; y++)
            for (uint32_t x = 0; x < strip.m_nWidth; x++)
            {
                CPixel8 px(0, 0, 0, 255);
                // Integer division gives the cell number, so any pixel of an item's icon names the
                // cell it was cut from. The 32 cells cover the highest one used in the tables, 28.
                px.b = static_cast<uint8_t>(x / MENU_ICON_CELL);
                strip.PutPixel(x, y, px);
            }
        // The menu images are global. They are emptied first so that the cells of this strip count
        // from 0.
        g_MenuImage.Free();
        ASSERT_TRUE(g_MenuImage.AddStrip(&strip, MENU_ICON_CELL));
        // Replaces the program's own answer to which commands are built; it has to be in place
        // before a test builds its first menu.
        CEditCommandRoutes::SetBuiltOverride(&IsToolCommandAvailable);
    }
    void TearDown() override
    {
        CEditCommandRoutes::SetBuiltOverride(nullptr);
        g_MenuImage.Free();
        // One test leaves a query that refers to its local variables, so it must not stay set once
        // that test has ended.
        SetClipboardFormatQuery(nullptr);
    }

    // A document of nLayers layers, with a selection when asked.
    static std::unique_ptr<COVDoc> Doc(int nLayers, bool bSelection)
    {
        auto pDoc = std::make_unique<COVDoc>();
        const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(40, 30);
        for (int i = 0; i < nLayers; i++)
            EXPECT_GT(pDoc->AddImageLayer(pImage.get(), L"layer", -1), 0);
        if (bSelection)
        {
            EXPECT_TRUE(pDoc->m_chSelection.Create(40, 30));
            // Every byte of the plane is 255, which selects the whole 40 x 30 canvas.
            std::fill_n(pDoc->m_chSelection.m_pBits, pDoc->m_chSelection.m_nbyteSize, 255);
        }
        return pDoc;
    }

    // The store's index alone: nSteps steps, the current one nCurrent, the steps in rgAutomation replayable.
    static void FillHistory(COVHistory& history, int nSteps, int nCurrent, std::set<int> rgAutomation = {})
    {
        // Only the heads and the current index are filled in and no step has data, so the menu
        // rules must manage with these two.
        history.m_rgHeads.clear();
        for (int i = 0; i < nSteps; i++)
        {
            history.m_rgHeads.emplace_back();
            history.m_rgHeads.back().bAutomation = rgAutomation.count(i) ? 1 : 0;
        }
        history.m_nCurStep = nCurrent;
    }

    // rgpSubs may be nullptr only when no row opens a sub-menu, because a row with nSub of 0 or
    // more is looked up in it.
    static void ExpectItems(const CSMenu& menu, const std::vector<GOLDEN_ITEM>& rgGolden, CSMenu* const* rgpSubs)
    {
        // A different count ends the comparison here, since the loop would otherwise ask the menu
        // for items it does not have. It returns from this function only; the calling test goes
        // on.
        ASSERT_EQ(rgGolden.size(), menu.GetItemCount());
        for (size_t i = 0; i < rgGolden.size(); i++)
        {
            const GOLDEN_ITEM& g = rgGolden[i];
            const SPRITE_MENU_ITEM& item = menu.GetItem(i);
            SCOPED_TRACE(testing::Message() << "item " << i + 1 << " " << (g.pszLabel ? g.pszLabel : "separator"));
            if (g.chKind == 'S')
            {
                EXPECT_TRUE(item.IsSeparator());
                continue;
            }
            EXPECT_EQ(g.nID, item.nCommandID);
            EXPECT_EQ(std::wstring(Str(g.pszLabel)), item.szLabel);
            EXPECT_EQ(g.chLetter ? std::wstring(1, g.chLetter) : std::wstring(), item.szKey);
            EXPECT_EQ(g.nIcon >= 0, item.imgIcon.m_pBits != nullptr) << "icon";
            // The check above does not stop on a missing icon, so the pixel is read only when
            // there is a bitmap.
            if (g.nIcon >= 0 && item.imgIcon.m_pBits)
            {
                EXPECT_EQ(g.nIcon, item.imgIcon.GetPixel(0, 0).b) << "icon cell";
            }
            EXPECT_EQ(g.pszTip ? std::wstring(Str(g.pszTip)) : std::wstring(), item.szTip);
            EXPECT_EQ(g.chKind == 'R' ? MENU_ITEM_RADIO : MENU_ITEM_NORMAL, item.nKind);
            // Compared by address: the item has to open the very menu object the caller passed in.
            EXPECT_EQ(g.nSub >= 0 ? rgpSubs[g.nSub] : nullptr, item.pSubMenu);
            // The expected text comes from the menu class itself, so this checks which key and
            // letter were used and not how the two are joined.
            EXPECT_EQ(g.pszEndKey ? CSMenu::GetTempEndString(g.pszEndKey, g.chEndLetter) : std::wstring(),
                      item.szEndText);
        }
    }

    // The ids come in menu order, and the expected lists have to be written in that order too.
    // Sub-menus are not entered.
    static std::vector<uint32_t> DisabledIds(const CSMenu& menu)
    {
        std::vector<uint32_t> rg;
        for (size_t i = 0; i < menu.GetItemCount(); i++)
            if (!menu.GetItem(i).IsSeparator() && !menu.GetItem(i).bEnable)
                rg.push_back(menu.GetItem(i).nCommandID);
        return rg;
    }
    // In menu order as well: in the help category the checked language comes before the checked
    // skin.
    static std::vector<uint32_t> CheckedIds(const CSMenu& menu)
    {
        std::vector<uint32_t> rg;
        for (size_t i = 0; i < menu.GetItemCount(); i++)
            if (menu.GetItem(i).bChecked)
                rg.push_back(menu.GetItem(i).nCommandID);
        return rg;
    }
    static bool IsEnabled(const CSMenu& menu, uint32_t nID)
    {
        // A negative index means the item is missing. That is recorded as a failure and answered
        // with false, so the index is never used.
        const int i = menu.FindItem(nullptr, nID);
        EXPECT_GE(i, 0) << nID;
        return i >= 0 && menu.GetItem(static_cast<size_t>(i)).bEnable;
    }

    CSMenu m_menu;
    // The menus are members and are built into again and again within a test, which is how
    // leftovers of an earlier build come to light.
    CSMenu m_rgSubs[3];
    CSMenu* m_rgpSubs[3] = {&m_rgSubs[0], &m_rgSubs[1], &m_rgSubs[2]};
};

TEST_F(EditCommandTable, EveryCategoryHoldsTheItemsOfTheGoldenTable)
{
    // The selection category shows all its items only when there is a selection; the other
    // categories here are built without a document.
    const std::unique_ptr<COVDoc> pSelected = Doc(1, /*bSelection=*/true);
    const struct
    {
        int nCategory;
        COVDoc* pDoc;
        const std::vector<GOLDEN_ITEM>* pItems;
        std::vector<const std::vector<GOLDEN_ITEM>*> rgSubs;
    } rgCases[] = {
        {MENU_CAT_TRANSFORM, nullptr, &TRANSFORM, {}},
        {MENU_CAT_EXPOSURE, nullptr, &EXPOSURE, {}},
        {MENU_CAT_COLOR, nullptr, &COLOR, {}},
        {MENU_CAT_ENHANCEMENT, nullptr, &ENHANCEMENT, {&SHARPEN, &BLUR, &STYLE}},
        {MENU_CAT_SELECTION, pSelected.get(), &SELECTION, {&MODIFY}},
        {MENU_CAT_HELP, nullptr, &HELP, {}},
        {MENU_CAT_FILE, nullptr, &FILE_ITEMS, {}},
        {MENU_CAT_EDIT, nullptr, &EDIT, {}},
        {MENU_CAT_BLEND_MODE, nullptr, &BLEND, {}},
        {MENU_CAT_LAYER, nullptr, &LAYER, {}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "category " << c.nCategory);
        // No menu state is passed, so the help category has no language files to list and matches
        // HELP as written.
        PrepareMenu(&m_menu, c.nCategory, m_rgpSubs, c.pDoc);
        ExpectItems(m_menu, *c.pItems, m_rgpSubs);
        for (size_t n = 0; n < c.rgSubs.size(); n++)
        {
            SCOPED_TRACE(testing::Message() << "sub-menu " << n);
            // None of the sub-menu tables opens a further menu, so no array is needed.
            ExpectItems(m_rgSubs[n], *c.rgSubs[n], nullptr);
        }
    }
}

TEST_F(EditCommandTable, GoldenKeysAreShippedWithTextsThatTellThemApart)
{
    for (const auto* pMenu : {&TRANSFORM, &EXPOSURE, &COLOR, &ENHANCEMENT, &SHARPEN, &BLUR, &STYLE, &SELECTION, &MODIFY,
                              &HELP, &FILE_ITEMS, &EDIT, &BLEND, &LAYER})
    {
        std::set<std::wstring> texts;
        size_t nLabels = 0;
        for (const GOLDEN_ITEM& g : *pMenu)
        {
            for (const char* pszKey : {g.pszLabel, g.pszTip, g.pszEndKey})
                if (pszKey)
                {
                    // The key is widened character by character, which is enough for the plain
                    // ASCII keys of the tables.
                    EXPECT_TRUE(g_App.m_StringTab.HaveString(std::wstring(pszKey, pszKey + strlen(pszKey)).c_str()))
                        << pszKey;
                }
            if (g.pszLabel)
            {
                // Labels are counted apart from the set because separators have none. Two keys
                // with the same text would leave the set smaller than the count.
                ++nLabels;
                texts.insert(Str(g.pszLabel));
            }
        }
        // Otherwise a label compared above could come from the wrong key.
        EXPECT_EQ(nLabels, texts.size()) << "two labels of one menu read the same";
    }
}

TEST_F(EditCommandTable, UnknownCategoriesGiveAnEmptyMenu)
{
    for (int nCategory : {0, 5, 8, 19, 22, 24, 27, -1})
    {
        // A full menu is built first, so an empty result shows that the old items were removed and
        // not merely that nothing was added.
        PrepareMenu(&m_menu, MENU_CAT_TRANSFORM, nullptr, nullptr);
        PrepareMenu(&m_menu, nCategory, m_rgpSubs, nullptr);
        EXPECT_EQ(0u, m_menu.GetItemCount()) << nCategory;
    }
}

TEST_F(EditCommandTable, BuildingTwiceHoldsEachItemOnceAndNoMenuRepeatsALetter)
{
    const std::unique_ptr<COVDoc> pDoc = Doc(1, /*bSelection=*/true);
    CLocalize languages;
    // With two language files the help category has its language rows in this test, so they are
    // built twice as well.
    languages.m_rgFiles = {{L"/x/Deutsch.txt", L"Deutsch"}, {L"/x/Francais.txt", L"Francais"}};
    EDIT_MENU_STATE state;
    state.pLocalize = &languages;
    for (int nCategory : {1, 2, 3, 4, 6, 7, 20, 21, 25, 26})
    {
        SCOPED_TRACE(testing::Message() << "category " << nCategory);
        PrepareMenu(&m_menu, nCategory, m_rgpSubs, pDoc.get(), &state);
        const size_t nFirst = m_menu.GetItemCount();
        const size_t rgSubFirst[3] = {m_rgSubs[0].GetItemCount(), m_rgSubs[1].GetItemCount(),
                                      m_rgSubs[2].GetItemCount()};
        // The second build goes into the same menus with the same input. A build that appended to
        // a menu would raise its count.
        PrepareMenu(&m_menu, nCategory, m_rgpSubs, pDoc.get(), &state);
        EXPECT_EQ(nFirst, m_menu.GetItemCount());
        for (int n = 0; n < 3; n++)
            EXPECT_EQ(rgSubFirst[n], m_rgSubs[n].GetItemCount()) << "sub-menu " << n;
        for (const CSMenu* pMenu : {&m_menu, &m_rgSubs[0], &m_rgSubs[1], &m_rgSubs[2]})
        {
            // A new set for each menu: a letter may return in a sub-menu, as P does in the sharpen
            // item of the enhancement category and again inside the menu it opens.
            std::set<std::wstring> letters;
            for (size_t i = 0; i < pMenu->GetItemCount(); i++)
            {
                const std::wstring& szKey = pMenu->GetItem(i).szKey;
                if (!szKey.empty())
                {
                    EXPECT_TRUE(letters.insert(szKey).second) << "letter used twice";
                }
            }
        }
    }
}

TEST_F(EditCommandTable, SingleLayerItemsFollowTheLayerCount)
{
    const std::unique_ptr<COVDoc> pOne = Doc(1, false);
    const std::unique_ptr<COVDoc> pTwo = Doc(2, false);
    const struct
    {
        const char* pszCase;
        COVDoc* pDoc;
        std::vector<uint32_t> rgDisabled;
    } rgCases[] = {
        {"no document", nullptr, {}},
        {"one layer", pOne.get(), {}},
        {"two layers", pTwo.get(), {10004, 10007, 10008, 10011}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        // The transform category opens no sub-menu, so nullptr is enough for the array.
        PrepareMenu(&m_menu, MENU_CAT_TRANSFORM, nullptr, c.pDoc);
        EXPECT_EQ(c.rgDisabled, DisabledIds(m_menu));
    }
}

TEST_F(EditCommandTable, ToolCommandsWaitUntilTheirToolsAreBuilt)
{
    const std::unique_ptr<COVDoc> pTwo = Doc(2, false);
    struct
    {
        uint32_t nCommand;
        unsigned int nTool;
        int nCategory;
    } const rgCases[] = {
        {CMD_CROP, CToolManagement::ID_CROP, MENU_CAT_TRANSFORM},
        {CMD_FREE_CROP, CToolManagement::ID_FREE_CROP, MENU_CAT_TRANSFORM},
        {CMD_MESH_SHAPE, CToolManagement::ID_SHAPE_CHANGE, MENU_CAT_TRANSFORM},
        {CMD_REPAIR_TOOL, CToolManagement::ID_REPAIR, MENU_CAT_ENHANCEMENT},
        {CMD_RED_EYE_TOOL, CToolManagement::ID_REDEYE, MENU_CAT_ENHANCEMENT},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCommand);
        // Marked as not built, then as built. The menu is prepared again after each change because
        // an item's state is set when the menu is built.
        ASSERT_TRUE(g_Tools.ReplaceTool(c.nTool, nullptr, /*bBuilt=*/false));
        PrepareMenu(&m_menu, c.nCategory, m_rgpSubs, nullptr);
        EXPECT_FALSE(IsEnabled(m_menu, c.nCommand)) << "a shell";
        ASSERT_TRUE(g_Tools.ReplaceTool(c.nTool, nullptr, /*bBuilt=*/true));
        PrepareMenu(&m_menu, c.nCategory, m_rgpSubs, nullptr);
        EXPECT_TRUE(IsEnabled(m_menu, c.nCommand)) << "built";
        // A built free crop still needs a one-layer document.
        PrepareMenu(&m_menu, c.nCategory, m_rgpSubs, pTwo.get());
        // Of the five commands only the free crop depends on the number of layers, so with two
        // layers it alone is disabled.
        EXPECT_EQ(c.nCommand != CMD_FREE_CROP, IsEnabled(m_menu, c.nCommand));
        // The tool list is global and is put back before the next case replaces another tool.
        g_Tools.RestoreTools();
    }
}

TEST_F(EditCommandTable, SelectionCategoryEndsAfterSelectAllWithoutASelection)
{
    const std::unique_ptr<COVDoc> pNone = Doc(1, false);
    const std::unique_ptr<COVDoc> pSelected = Doc(1, true);
    // Built with a selection first, so sub-menu 0 holds three items that the builds below have to
    // remove. The 11 rows are nine items and two separators.
    PrepareMenu(&m_menu, MENU_CAT_SELECTION, m_rgpSubs, pSelected.get());
    EXPECT_EQ(11u, m_menu.GetItemCount());
    EXPECT_EQ(3u, m_rgSubs[0].GetItemCount());
    // The cast gives both elements of the list one type; a bare nullptr beside a pointer would
    // leave the loop's type undecided.
    for (COVDoc* pDoc : {pNone.get(), static_cast<COVDoc*>(nullptr)})
    {
        PrepareMenu(&m_menu, MENU_CAT_SELECTION, m_rgpSubs, pDoc);
        ASSERT_EQ(1u, m_menu.GetItemCount());
        EXPECT_EQ(CMD_SELECT_ALL, m_menu.GetItem(0).nCommandID);
        EXPECT_EQ(0u, m_rgSubs[0].GetItemCount()) << "the modify sub-menu keeps nothing from before";
    }
}

TEST_F(EditCommandTable, EditCategoryFollowsTheUndoIndexSchemeStepsAndClipboard)
{
    COVHistory history;
    EDIT_MENU_STATE state;
    // The state keeps a pointer, so refilling the history in each case changes what the next build
    // sees without setting the state again.
    state.pHistory = &history;
    const struct
    {
        const char* pszCase;
        int nSteps;
        int nCurrent;
        std::set<int> rgAutomation;
        // Undo needs a step before the current one and redo a step after it. At step 0 of 3 undo
        // (22001) is off and redo (22002) on; at step 2 it is the other way round. Item 22003 is
        // on in the last case only, where step 2 is replayable.
        std::vector<uint32_t> rgDisabled;
    } rgCases[] = {
        {"one step", 1, 0, {}, {22001, 22002, 22003, 22005}},
        {"first of three", 3, 0, {}, {22001, 22003, 22005}},
        {"middle of three", 3, 1, {}, {22003, 22005}},
        {"last of three", 3, 2, {2}, {22002, 22005}},
    };
    // Answers no to every format, so the clipboard of the machine running the test has no
    // influence and 22005 is in every list.
    SetClipboardFormatQuery([](wxDataFormatId) { return false; });
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        FillHistory(history, c.nSteps, c.nCurrent, c.rgAutomation);
        PrepareMenu(&m_menu, MENU_CAT_EDIT, nullptr, nullptr, &state);
        EXPECT_EQ(c.rgDisabled, DisabledIds(m_menu));
    }
    // A missing state counts as nothing to undo, redo or replay, while copy stays enabled.
    PrepareMenu(&m_menu, MENU_CAT_EDIT, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{22001, 22002, 22003, 22005}), DisabledIds(m_menu)) << "without an undo store";

    // Paste takes a bitmap or a list of files: a clipboard offering only a file list enables it.
    const struct
    {
        const char* pszCase;
        std::set<wxDataFormatId> offered;
        bool bPaste;
    } rgClipboard[] = {
        {"empty", {}, false},
        {"text only", {wxDF_UNICODETEXT}, false},
        {"file list only", {wxDF_FILENAME}, true},
        {"bitmap", {wxDF_BITMAP}, true},
    };
    for (const auto& c : rgClipboard)
    {
        SCOPED_TRACE(c.pszCase);
        int nAsked = 0;
        // The query refers to this round's counter and case. The next round replaces it before it
        // builds a menu.
        SetClipboardFormatQuery([&](wxDataFormatId nFormat) {
            ++nAsked;
            return c.offered.count(nFormat) > 0;
        });
        PrepareMenu(&m_menu, MENU_CAT_EDIT, nullptr, nullptr, &state);
        EXPECT_EQ(c.bPaste, IsEnabled(m_menu, CMD_PASTE));
        // Counted before ClipboardHasPicture is called, as that may ask again. Fewer than two
        // questions are fine, since a bitmap already settles the answer.
        EXPECT_LE(nAsked, 2) << "a menu build asks for the bitmap and the file list once";
        EXPECT_EQ(c.bPaste, ClipboardHasPicture());
    }
}

TEST_F(EditCommandTable, LanguageAndSkinRadiosAreComparedWithoutRegardToCase)
{
    CLocalize languages;
    // Files get their ids in list order after the default language's 21500: Deutsch has 21501 and
    // Français 21502.
    languages.m_rgFiles = {{L"/l/Deutsch.txt", L"Deutsch"}, {L"/l/Français.txt", L"Français"}};
    EDIT_MENU_STATE state;
    state.pLocalize = &languages;
    const struct
    {
        const char* pszCase;
        std::wstring szLanguage;
        std::wstring szSkin;
        std::vector<uint32_t> rgChecked;
    } rgCases[] = {
        {"defaults", L"", L"", {21500, 21010}},
        {"a language in other case", L"deutsch", L"", {21501, 21010}},
        {"a non-ASCII name", L"Français", L"", {21502, 21010}},
        {"bright in other case", L"", L"BrIgHt", {21500, 21011}},
        {"an unknown language and skin", L"Klingon", L"Amber", {}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        // The language is read from the CLocalize object and the skin from the state, so each case
        // sets both. A name that matches nothing checks no item: there is no falling back to a
        // default.
        languages.m_szLanguage = c.szLanguage;
        state.szSkinName = c.szSkin;
        PrepareMenu(&m_menu, MENU_CAT_HELP, nullptr, nullptr, &state);
        EXPECT_EQ(c.rgChecked, CheckedIds(m_menu));
    }
    // The language items sit between the default language and the separator before the skins, labelled by name.
    ASSERT_EQ(HELP.size() + 2, m_menu.GetItemCount());
    // Rows 0 to 2 are help, a separator and the default language, so the first file is at index 3
    // and the second at index 4.
    EXPECT_EQ(L"Deutsch", m_menu.GetItem(3).szLabel);
    EXPECT_EQ(MENU_ITEM_RADIO, m_menu.GetItem(4).nKind);
    EXPECT_EQ(21502u, m_menu.GetItem(4).nCommandID);
}

TEST_F(EditCommandTable, OnlyTheFirst99LanguagesGetItems)
{
    CLocalize languages;
    // More files than there are ids for: 21501 to 21599 is room for 99. The names differ while the
    // path is the same for all.
    for (int i = 0; i < 120; i++)
        languages.m_rgFiles.push_back({L"/l/x.txt", L"Language " + std::to_wstring(i)});
    EDIT_MENU_STATE state;
    state.pLocalize = &languages;
    PrepareMenu(&m_menu, MENU_CAT_HELP, nullptr, nullptr, &state);
    // The last id of the range must be in use, which rules out stopping one language too early;
    // the count below rules out going one too far.
    EXPECT_GE(m_menu.FindItem(nullptr, CMD_LANGUAGE_LAST), 0);
    EXPECT_EQ(HELP.size() + 99, m_menu.GetItemCount()) << "ids past 21599 would choose nothing";
}

TEST_F(EditCommandTable, ExtractionItemsFollowThePagesTheProgramCanOpen)
{
    const struct
    {
        // All four combinations are tried, so a flag that also changed the other item would be
        // noticed.
        bool bBlue;
        bool bInOut;
    } rgCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : rgCases)
    {
        EDIT_MENU_STATE state;
        state.bCanMaskBlue = c.bBlue;
        state.bCanMaskInOut = c.bInOut;
        PrepareMenu(&m_menu, MENU_CAT_LAYER, nullptr, nullptr, &state);
        EXPECT_EQ(c.bBlue, IsEnabled(m_menu, CMD_MASK_BLUE));
        EXPECT_EQ(c.bInOut, IsEnabled(m_menu, CMD_MASK_INOUT));
        // Loading a layer depends on neither flag.
        EXPECT_TRUE(IsEnabled(m_menu, CMD_LOAD_LAYER));
    }
}

TEST_F(EditCommandTable, MissingIconCellsLeaveItemsWithoutIcons)
{
    // Removes the cells SetUp made. Three items of the edit category ask for cells 26, 27 and 28
    // and must still appear, only without a picture.
    g_MenuImage.Free();
    PrepareMenu(&m_menu, MENU_CAT_EDIT, nullptr, nullptr);
    ASSERT_EQ(EDIT.size(), m_menu.GetItemCount());
    for (size_t i = 0; i < m_menu.GetItemCount(); i++)
        EXPECT_EQ(nullptr, m_menu.GetItem(i).imgIcon.m_pBits);
}
} // namespace
