// CSavedStep: which undo step of an editor page's store was current when the document was last saved (or opened),
// and whether the document still shows it. The document is unchanged only while the store's current step is that
// step itself: undoing below it is a change too. A new step recorded at or below the saved step overwrites it, so
// returning to that index later shows other content: the mark is then lost for good (until the next save).
// The mark watches the store as its status seam, which the store calls after every recorded step, and passes the
// call on to the seam it stands in front of. Main thread only.
#pragma once

#include "Lib/ImageCore/History/HistoryStatusSeam.h"

class COVHistory;

class CSavedStep : public IHistoryStatusSeam
{
public:
    // The mark once the saved step was overwritten: no step index equals it.
    static constexpr int LOST = -2;

    explicit CSavedStep(const COVHistory& history) : m_History(history) {}

    // The store's current step is now the saved one (a save went through).
    void MarkSaved();
    int GetSavedStep() const { return m_nSavedStep; }
    // Whether the document shows the saved (or opened) state.
    bool IsUnchanged() const;
    // The seam the store's calls are passed on to (the crash-recovery status writer); null for none.
    void SetNextSeam(IHistoryStatusSeam* pNext) { m_pNext = pNext; }

    // A step was recorded: it became the current step, replacing every step from its index on.
    void OnEditPageChanged() override;

private:
    const COVHistory& m_History;
    int m_nSavedStep = 0; // the first step ("opened") until a save
    IHistoryStatusSeam* m_pNext = nullptr;
};
