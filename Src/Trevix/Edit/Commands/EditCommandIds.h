// The editor's command vocabulary: every command id a menu, the native menu bar, a panel or a shortcut sends to an
// editor page (message 11, wParam the id), and the menu categories the command table builds. One header for the
// router, the menus, the panels and the tests. Ids are grouped by range; some appear in two categories with one
// meaning (11007, 11008, 10012, 22004).
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- menu categories (PrepareMenu)
constexpr int MENU_CAT_TRANSFORM = 1;
constexpr int MENU_CAT_EXPOSURE = 2;
constexpr int MENU_CAT_COLOR = 3;
constexpr int MENU_CAT_ENHANCEMENT = 4;
constexpr int MENU_CAT_SELECTION = 6;
constexpr int MENU_CAT_HELP = 7;
constexpr int MENU_CAT_FILE = 20;
constexpr int MENU_CAT_EDIT = 21;
constexpr int MENU_CAT_BLEND_MODE = 25;
constexpr int MENU_CAT_LAYER = 26;

// ---------------------------------------------------------------- 10001-10012 geometry (transform category)
constexpr uint32_t CMD_CROP = 10001;
constexpr uint32_t CMD_ROTATE_RIGHT = 10002;
constexpr uint32_t CMD_ROTATE_LEFT = 10003;
constexpr uint32_t CMD_ROTATE_FREE = 10004;
constexpr uint32_t CMD_FLIP_H = 10005;
constexpr uint32_t CMD_FLIP_V = 10006;
constexpr uint32_t CMD_BARREL = 10007;
constexpr uint32_t CMD_FREE_CROP = 10008;
constexpr uint32_t CMD_IMAGE_SIZE = 10009;
constexpr uint32_t CMD_CANVAS_SIZE = 10010;
constexpr uint32_t CMD_CONTENT_RESIZE = 10011;
constexpr uint32_t CMD_MESH_SHAPE = 10012;

// ---------------------------------------------------------------- 11000-11012 tone (exposure category)
constexpr uint32_t CMD_VISUAL_EXPOSURE = 11000;
constexpr uint32_t CMD_AUTO_LEVEL = 11001;
constexpr uint32_t CMD_AUTO_CONTRAST = 11002;
constexpr uint32_t CMD_SPOT_METERING = 11003;
constexpr uint32_t CMD_BRIGHTNESS_CONTRAST = 11004;
constexpr uint32_t CMD_TONE_CURVE = 11005;
constexpr uint32_t CMD_THRESHOLD = 11006;
constexpr uint32_t CMD_FILM = 11007;
constexpr uint32_t CMD_ENHANCE_DYNAMIC = 11008;
constexpr uint32_t CMD_AUTO_LEVEL_16 = 11011;
constexpr uint32_t CMD_AUTO_CONTRAST_16 = 11012;

// ---------------------------------------------------------------- 12001-12008 colour
constexpr uint32_t CMD_AUTO_WB = 12001;
constexpr uint32_t CMD_VISUAL_COLOR = 12002;
constexpr uint32_t CMD_WHITE_BALANCE = 12003;
constexpr uint32_t CMD_HSB_CURVE = 12004;
constexpr uint32_t CMD_COLOR_ENHANCE = 12005;
constexpr uint32_t CMD_COLOR_MIXER = 12006;
constexpr uint32_t CMD_TONE_MAKER = 12007;
constexpr uint32_t CMD_ADJUST_COLOR = 12008;

// ---------------------------------------------------------------- 13001-13032 filters (enhancement category)
constexpr uint32_t CMD_NOISE_REDUCTION = 13001;
constexpr uint32_t CMD_CLEAN_SKIN = 13002;
constexpr uint32_t CMD_REPAIR_TOOL = 13003;
constexpr uint32_t CMD_SHARPEN = 13004;
constexpr uint32_t CMD_ADV_SHARPEN = 13005;
constexpr uint32_t CMD_EDGE_SHRINK = 13006;
constexpr uint32_t CMD_BLUR = 13007;
constexpr uint32_t CMD_GAUSS_BLUR = 13008;
constexpr uint32_t CMD_LENS_BLUR = 13009;
constexpr uint32_t CMD_DIFFUSE = 13010;
constexpr uint32_t CMD_STARLIGHT = 13011;
constexpr uint32_t CMD_GRADIENT = 13012;
constexpr uint32_t CMD_INSTANT_FILTERS = 13013;
constexpr uint32_t CMD_RED_EYE_TOOL = 13014;
constexpr uint32_t CMD_SMART_ERASE = 13015;
constexpr uint32_t CMD_DEFOG = 13016;
constexpr uint32_t CMD_ANTI_PURPLE = 13017;
constexpr uint32_t CMD_DESCREEN = 13018;
constexpr uint32_t CMD_SHARPEN_TEXTURE = 13019;
constexpr uint32_t CMD_ANTI_SHAKE = 13020;
constexpr uint32_t CMD_DEBLUR = 13021;
constexpr uint32_t CMD_ADD_NOISE = 13031;
constexpr uint32_t CMD_PAINT_STYLE = 13032;

// ---------------------------------------------------------------- 16001-16010 selection (16001-16998 reach the view)
constexpr uint32_t CMD_SELECT_ALL = 16001;
constexpr uint32_t CMD_INVERT_SELECTION = 16002;
constexpr uint32_t CMD_DROP_SELECTION = 16003;
constexpr uint32_t CMD_FEATHER = 16004;
constexpr uint32_t CMD_SELECTION_INPAINT = 16005;
constexpr uint32_t CMD_SELECTION_EXPAND = 16006;
constexpr uint32_t CMD_SELECTION_SHRINK = 16007;
constexpr uint32_t CMD_SELECTION_EDGE = 16008;
constexpr uint32_t CMD_DELETE_SELECTED = 16009;
constexpr uint32_t CMD_SELECTION_TO_MASK = 16010;
constexpr uint32_t CMD_SELECTION_FIRST = 16001;
constexpr uint32_t CMD_SELECTION_LAST = 16998;

// ---------------------------------------------------------------- 18001-18002 page commands of the full edit menu
constexpr uint32_t CMD_WIZARD = 18001;
constexpr uint32_t CMD_PHOTO_PROPERTY = 18002;

// ---------------------------------------------------------------- 20001-20002 file
constexpr uint32_t CMD_SAVE = 20001;
constexpr uint32_t CMD_PRINT = 20002;

// ---------------------------------------------------------------- 21001-21011 application, 21500-21599 language
constexpr uint32_t CMD_CLOSE_PAGE = 21001;
constexpr uint32_t CMD_ABOUT = 21003;
constexpr uint32_t CMD_HELP = 21004;
constexpr uint32_t CMD_SETTINGS = 21006;
constexpr uint32_t CMD_PLUGIN_FOLDER = 21007;
constexpr uint32_t CMD_SKIN_DEFAULT = 21010;
constexpr uint32_t CMD_SKIN_BRIGHT = 21011;
constexpr uint32_t CMD_LANGUAGE_DEFAULT = 21500;
constexpr uint32_t CMD_LANGUAGE_FIRST = 21501; // + the index of the language file
constexpr uint32_t CMD_LANGUAGE_LAST = 21599;

// ---------------------------------------------------------------- 22001-22005 edit
constexpr uint32_t CMD_UNDO = 22001;
constexpr uint32_t CMD_REDO = 22002;
constexpr uint32_t CMD_APPLY_ON_OTHERS = 22003;
constexpr uint32_t CMD_COPY = 22004;
constexpr uint32_t CMD_PASTE = 22005;

// ---------------------------------------------------------------- 23000-23010 blend modes: mode = id - 23000
constexpr uint32_t CMD_BLEND_MODE_FIRST = 23000;
constexpr uint32_t CMD_BLEND_MODE_LAST = 23010;

// ---------------------------------------------------------------- layer category
// 23001 and 23002 also mean darken and lighten in the blend-mode menu: the owner of the menu chosen from tells them
// apart (the editor page owns the layer menu, the layer list or a filter dialog the blend-mode menu).
constexpr uint32_t CMD_MASK_BLUE = 23001;
constexpr uint32_t CMD_MASK_INOUT = 23002;
constexpr uint32_t CMD_LOAD_LAYER = 23012;
constexpr uint32_t CMD_DUPLICATE_LAYER = 23013;
constexpr uint32_t CMD_CHANGE_BASE = 23014;
