// The saved-step mark of an editor page.
#include "Src/Trevix/Edit/Page/SavedStep.h"

#include "Lib/ImageCore/History/OVHistory.h"

void CSavedStep::MarkSaved()
{
    m_nSavedStep = m_History.m_nCurStep;
}

bool CSavedStep::IsUnchanged() const
{
    // A store without steps has recorded no change.
    if (m_History.m_nCurStep < 0)
        return m_nSavedStep == 0;
    return m_nSavedStep != LOST && m_History.m_nCurStep == m_nSavedStep;
}

void CSavedStep::OnEditPageChanged()
{
    // The new step took index m_nCurStep and every step after it was dropped: the saved step, when it lay there,
    // is gone.
    if (m_nSavedStep != LOST && m_History.m_nCurStep <= m_nSavedStep)
        m_nSavedStep = LOST;
    if (m_pNext)
        m_pNext->OnEditPageChanged();
}
