// CCropCommit: puts a crop of the crop tools into an editor page's document as one undoable step. The wait cursor
// shows while it works; the document is copied first, the edit runs, and a failure puts the copy's state back (the
// layer objects and their ids stay, so the document stream reads as before) and records nothing; a success sets
// the document's changed flag and records the whole document under the step's name. The three document operations
// are virtual, so tests can make each of them fail. Main thread.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/CoreUtil.h"

class COVDoc;
class CSEditView;

class CCropCommit
{
public:
    // What the edit is: a rectangle whose corners are both kept, or four corners to straighten.
    enum class Kind
    {
        Rectangle,
        Corners,
    };

    CCropCommit() = default;
    virtual ~CCropCommit() = default;
    CCropCommit(const CCropCommit&) = delete;
    CCropCommit& operator=(const CCropCommit&) = delete;

    // The commit in use: the one a test installed, else the plain one.
    static CCropCommit& Get();
    // Installs a replacement (not owned); null restores the plain one.
    static void Install(CCropCommit* pCommit);

    // Crops the document of the view's page. Rectangle: rgCorners[0] and rgCorners[3] are the first and the last
    // pixel kept; Corners: all four, numbered as the free crop numbers them. pszStepKey names the history step.
    // False, with the document as it was and nothing recorded, when the copy or the edit fails or the view has no
    // page or document.
    bool Run(CSEditView* pView, Kind kind, const wxPoint* rgCorners, const char* pszStepKey);

protected:
    // The document operations; false on failure.
    virtual bool Duplicate(COVDoc* pCopy, const COVDoc& doc);
    virtual bool CropRectangle(COVDoc* pDoc, const CRectI& rc);
    virtual bool CropCorners(COVDoc* pDoc, const CPointI* rgCorners);
};
