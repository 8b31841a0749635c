// The crop tools' commit: copy, edit, restore or record.
#include "Src/Trevix/Tools/Crop/CropCommit.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/RectEdges.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/DocumentRestore.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
// Applies a crop to the live document and then either restores it from a copy or records a history
// step. Run fixes that order and calls the virtual operations for the copy and the edit, so a
// replacement object changes those without changing the order. This pointer selects the
// replacement; since it is not owned, it must be reset before the installed object is destroyed.
CCropCommit* g_pInstalled = nullptr;

// Ends the window's wait cursor however the commit leaves.
class CWaitCursor
{
public:
    explicit CWaitCursor(CRenderCore* pWnd) : m_pWnd(pWnd)
    {
        if (m_pWnd)
            m_pWnd->BeginWaitCursor(CRectI());
    }
    ~CWaitCursor()
    {
        if (m_pWnd)
            m_pWnd->EndWaitCursor();
    }
    // A copy would end the same wait cursor a second time.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CRenderCore* m_pWnd;
};
} // namespace

CCropCommit& CCropCommit::Get()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static CCropCommit plain;
    return g_pInstalled ? *g_pInstalled : plain;
}

void CCropCommit::Install(CCropCommit* pCommit)
{
    g_pInstalled = pCommit;
}

bool CCropCommit::Duplicate(COVDoc* pCopy, const COVDoc& doc)
{
    return pCopy->DuplicateFrom(&doc);
}

bool CCropCommit::CropRectangle(COVDoc* pDoc, const CRectI& rc)
{
    CSimpleTransform transform;
    return transform.Crop(pDoc, rc);
}

bool CCropCommit::CropCorners(COVDoc* pDoc, const CPointI* rgCorners)
{
    CSimpleTransform transform;
    return transform.FreeCrop(pDoc, rgCorners);
}

bool CCropCommit::Run(CSEditView* pView, Kind kind, const wxPoint* rgPoints, const char* pszStepKey)
{
    CSEditPage* pPage = pView ? pView->GetEditPage() : nullptr;
    COVDoc* pDoc = pView ? pView->GetDoc() : nullptr;
    if (!pPage || !pDoc || !rgPoints)
        return false;
    // All corners are read for either kind, so a rectangle's caller must pass a full array
    // although only two of its points are used.
    CPointI rgCorners[CSimpleTransform::CORNERS];
    for (int i = 0; i < CSimpleTransform::CORNERS; ++i)
        rgCorners[i] = CPointI(rgPoints[i].x, rgPoints[i].y);
    // Declared before the copy, so it is destroyed after it, and each return below ends the wait
    // cursor.
    CWaitCursor wait(pView->GetTopWnd());
    COVDoc copy;
    // The document is still untouched here, so there is nothing to restore.
    if (!Duplicate(&copy, *pDoc))
        return false;
    // Both rectangle corners are kept pixels: from x = 10 to x = 19 ten columns remain.
    const bool bCropped =
        kind == Kind::Rectangle
            ? CropRectangle(pDoc, RectFromInclusiveCorners(rgCorners[CSimpleTransform::CORNER_TOP_LEFT],
                                                           rgCorners[CSimpleTransform::CORNER_BOTTOM_RIGHT]))
            : CropCorners(pDoc, rgCorners);
    if (!bCropped)
    {
        // The edit works directly on the document and may have changed part of it before failing.
        RestoreDocumentFromCopy(*pDoc, copy);
        return false;
    }
    pDoc->SetContentChangedFlag();
    // Recorded after the edit, so the step holds the cropped state. If recording fails the crop
    // stays and Run still returns true.
    TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, Str(pszStepKey), false, 0, nullptr, 0));
    return true;
}
