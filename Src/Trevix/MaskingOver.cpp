// The completion callback of an extraction started from an editor page.
#include "Src/Trevix/Edit/EditPageHost.h"

// The main window opens no matting page yet (its MaskImage refuses every kind), so no page comes back with a
// result: a null page needs nothing and any other is refused.
bool OnMaskingOverFromDoc(CSTabPage* pMattingPage)
{
    return pMattingPage == nullptr;
}
