// The document put back from its copy under the document lock, each layer under its own lock.
#include "Src/Trevix/Edit/Page/DocumentRestore.h"

#include <mutex>
#include <utility>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"

bool RestoreDocumentFromCopy(COVDoc& doc, COVDoc& copy)
{
    std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
    bool bOk = true;
    if (doc.GetLayerCount() == copy.GetLayerCount())
    {
        for (int i = 0; i < doc.GetLayerCount(); ++i)
        {
            COVLayer& layer = *doc.m_rgpLayers[size_t(i)];
            const COVLayer& saved = *copy.m_rgpLayers[size_t(i)];
            std::lock_guard<std::recursive_mutex> layerLock(layer.m_csLock);
            bOk = layer.DuplicateFrom(&saved) && bOk;
            // DuplicateFrom copies a mask only when the copy has one.
            if (!saved.m_chMask.m_pBits)
                layer.m_chMask.Free();
        }
    }
    else
        std::swap(doc.m_rgpLayers, copy.m_rgpLayers);
    if (copy.m_chSelection.m_pBits)
        bOk = doc.m_chSelection.DuplicateFrom(&copy.m_chSelection) && bOk;
    else
        doc.m_chSelection.Free();
    std::swap(doc.m_rgpMasks, copy.m_rgpMasks);
    doc.m_sizeCavas = copy.m_sizeCavas;
    doc.m_nCurLayer = copy.m_nCurLayer;
    return bOk;
}
