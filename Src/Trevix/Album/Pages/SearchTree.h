// CSSearchTree: the tree view of the album's search page. It shows the page's search nodes like any tree and takes
// photo files dragged onto a tag row: each JPEG gets the row's tag in its EXIF keywords and a fresh index record, so
// the tag search finds it at once. The album photo list hands it files dropped on the list in search mode, for the
// tree's selected row.
// Threads: main thread (the scan thread may write the index meanwhile; the tag writer takes the index lock).
#pragma once

#include <wx/arrstr.h>

#include "Lib/RenderWindow/DataView/Tree.h"

class CPhotoCache;
class CSearchNode;

class CSSearchTree : public CSTree
{
public:
    CSSearchTree();

    // The index the tags' records go to (the program's by default; tests give their own).
    void SetIndex(CPhotoCache* pIndex) { m_pIndex = pIndex; }
    CPhotoCache* GetIndex() const { return m_pIndex; }

    // The row under the point becomes the drop-target row when it is a tag row, else none (-1); true while the point
    // is over a tag row. Over the scroll bar false, nothing changed.
    bool OnDragOver(wxPoint pt) override;
    // Over the scroll bar: taken, nothing done. Otherwise DropFiles on the row under the point.
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override;
    // Gives each JPEG of the list the tag of the row's tag node, in order, re-indexing each; the first file that
    // cannot take it is reported ("AddTagFailed" and its path) and ends the run; other types are skipped and reported
    // once ("Cannotaddtag"); then the index is compacted. A row that is no tag row does nothing; a tag node that does
    // not hold exactly one tag is refused ("AddTagFailed"). Always true (the drop counts as handled).
    bool DropFiles(int nItem, const wxArrayString& files);

    // The tag node of a row, or null.
    CSearchNode* TagNodeAt(int nItem) const;

private:
    CPhotoCache* m_pIndex;
};
