// The editor page's layer commands: loading a layer from a file, duplicating the current layer and changing the
// background, which the layers panel carries out. In start modes without a layers panel it has no document and the
// commands do nothing.
#include "Src/Trevix/Edit/Page/EditPage.h"

void CSEditPage::LayerFromCommand(uint32_t nCommand)
{
    switch (nCommand)
    {
    case CMD_LOAD_LAYER:
        m_LayerPage.OnLoadLayer();
        break;
    case CMD_DUPLICATE_LAYER:
        m_LayerPage.OnDuplicateLayer();
        break;
    case CMD_CHANGE_BASE:
        m_LayerPage.OnChangeBase();
        break;
    default:
        break;
    }
}
