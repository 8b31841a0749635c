// What the editor tool benchmarks share: an edit view without a window showing a document at best fit in a view of a
// given size, with the tool under measure on it, the view's rebuild after a change and, to compare with, its
// recomposition of the whole canvas. Header only: the benchmarks that use it link the shell; BenchCommon does not.
#pragma once

#include <algorithm>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Src/Trevix/Tools/Tool.h"

struct FITTED_EDIT_VIEW
{
    CSEditView view;
    double dRatio = 1.0;

    // The view shows the document's whole canvas at best fit in nViewWidth x nViewHeight; the tool works on it.
    void Show(COVDoc& doc, int nViewWidth, int nViewHeight, CTool& tool)
    {
        dRatio = std::min(double(nViewWidth) / doc.m_sizeCavas.width, double(nViewHeight) / doc.m_sizeCavas.height);
        view.m_rectShow = wxRect(0, 0, nViewWidth, nViewHeight);
        view.SetDoc(&doc);
        view.SetRatio(dRatio);
        view.CaculateRect(wxPoint(0, 0));
        tool.m_pEditView = &view;
    }
    // The view's rebuild after a change, as the main thread runs it once the render thread has taken the document's
    // changed flag: only the part of the composite the change reaches when the change came with its area.
    void Refresh(COVDoc& doc)
    {
        doc.TakeContentChangedFlag();
        view.UpdateChangedView();
    }
    // The view's picture of the whole canvas at the fitted ratio.
    bool Recompose(COVDoc& doc, CHalvicImage16* pWork, CHalvicImage8* pPicture) const
    {
        const int nWidth = doc.m_sizeCavas.width, nHeight = doc.m_sizeCavas.height;
        return ComposeView(doc, CRectI(0, 0, nWidth, nHeight), dRatio, int(nWidth * dRatio), int(nHeight * dRatio),
                           pWork, pPicture);
    }
};
