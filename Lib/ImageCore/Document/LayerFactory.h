// The one maker of layer objects by class id: documents, their streams and copies and the undo store create every
// layer through it.
#pragma once

#include <cstdint>
#include <memory>

class COVLayer;

// Class id 0 gives a new image layer, 1 a new text layer, any other value an empty pointer.
std::shared_ptr<COVLayer> CreateLayerByClassID(uint32_t nClassID);
