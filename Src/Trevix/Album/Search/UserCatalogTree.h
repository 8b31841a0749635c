// The catalogue commands' changes of the node tree: a new catalogue under the catalogue root or a catalogue, a
// catalogue's name and condition replaced, a catalogue removed with its subtree. The caller saves the catalogue file
// afterwards and rebuilds the tree's rows; before a removal it clears every pointer into the removed subtree
// (IsInSubtree tells which). Main thread only.
#pragma once

#include "Src/Trevix/Album/Search/SearchCondition.h"

class CTreeNode;
class CSearchNode;

namespace UserCatalogTree
{
// Catalogue names are stored with at most this many characters.
constexpr int NAME_CHARS = 31;

// A new catalogue with the name (cut to 31 characters) and condition, appended to the parent, which is expanded.
// Null, nothing changed, when the parent is not the catalogue root or a catalogue.
CSearchNode* CreateCatalog(CSearchNode* pParent, const wchar_t* pszName, const SEARCH_CONDITION& cond);
// Replaces a catalogue's name and condition and drops its rendered name. False for a node that is no catalogue.
bool EditCatalog(CSearchNode* pNode, const wchar_t* pszName, const SEARCH_CONDITION& cond);
// Removes a catalogue (not the root) from its parent and deletes it with its subtree. False, nothing changed, for a
// node that is no catalogue, has no parent or is not among its parent's children.
bool DeleteCatalog(CSearchNode* pNode);
// Whether p is pRoot or lies below it.
bool IsInSubtree(const CTreeNode* p, const CTreeNode* pRoot);
} // namespace UserCatalogTree
