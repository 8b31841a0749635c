// Layer objects by class id.
#include "Lib/ImageCore/Document/LayerFactory.h"

#include <new>

#include "Lib/ImageCore/Document/TextLayer.h"

// Turns a class id into a new, default-constructed layer held by the returned shared pointer.
std::shared_ptr<COVLayer> CreateLayerByClassID(uint32_t nClassID)
{
    try
    {
        if (nClassID == LAYER_CLASS_IMAGE)
            return std::make_shared<COVLayer>();
        if (nClassID == LAYER_CLASS_TEXT)
            return std::make_shared<CTextLayer>();
    }
    catch (const std::bad_alloc&)
    {
    }
    // Reached after an unknown id or a caught bad_alloc, so callers cannot tell the two apart.
    return nullptr;
}
