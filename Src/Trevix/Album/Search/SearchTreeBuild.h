// The generated subtrees of the album's search tree, built from the photo index: shooting time (years, months), GPS
// places (coarse, then fine), tags, and photos without EXIF by file type. Each builder deletes the children of its
// top-level node, walks the index once under its lock, and appends the new nodes, every one with a condition. The
// caller clears its own pointers into the old children first (UserCatalogTree::IsInSubtree). Main thread only.
#pragma once

#include <functional>
#include <string>

class CPhotoCache;
class CSearchNode;
class CGpsNameSet;
class CHalvicImage8;

// What the builders need of the page: the string-table text of a key and the tree icon of a cell (null for none).
struct SEARCH_TREE_ENV
{
    std::function<std::wstring(const char* pszKey)> fnText; // null: the key itself
    std::function<CHalvicImage8*(int nCell)> fnIcon;        // null: no icons
    const CGpsNameSet* pGpsNames = nullptr;                  // null: GPS places keep their labels
};

namespace SearchTreeBuild
{
// Cells of the search tree's icon strip (drawn with the search page) that the nodes show.
constexpr int ICON_TIME = 0;
constexpr int ICON_CATALOG = 1;
constexpr int ICON_TAG_ROOT = 2;
constexpr int ICON_TAG = 3;
constexpr int ICON_COLLAPSED = 4;
constexpr int ICON_EXPANDED = 5;
constexpr int ICON_NO_EXIF = 7;
constexpr int ICON_GPS = 8;
// GPS clusters: degrees between two positions of one place, and the tolerances of the nodes' items (degrees x
// 10000).
constexpr double COARSE_DEGREES = 0.1;
constexpr double FINE_DEGREES = 0.02;
constexpr int COARSE_TOLERANCE = 1000;
constexpr int FINE_TOLERANCE = 200;

// Years named "%d" (sorted by name), each with its months (sorted by month), from the records' date fields.
void BuildTimeTree(CPhotoCache& cache, CSearchNode& timeRoot, const SEARCH_TREE_ENV& env);
// Coarse places, each with the fine places that meet its items, from the records with a latitude.
void BuildGPSTree(CPhotoCache& cache, CSearchNode& gpsRoot, const SEARCH_TREE_ENV& env);
// One node per tag (case ignored; the first spelling wins), in first-seen order.
void BuildTagTree(CPhotoCache& cache, CSearchNode& tagRoot, const SEARCH_TREE_ENV& env);
// The no-EXIF root (made and appended to pRoot on the first call) with a node each for JPEG, camera raw and, once,
// all other types.
void BuildNoExifTree(CPhotoCache& cache, CSearchNode& root, CSearchNode*& pNoExifNode, const SEARCH_TREE_ENV& env);
} // namespace SearchTreeBuild
