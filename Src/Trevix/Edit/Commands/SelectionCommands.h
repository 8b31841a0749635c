// The channel operations behind the editor's radius commands (feather, expand, shrink, edge), run on the selection
// into a new channel. The editor page's commands call RunSelectionOperation; tests may put another runner in its
// place to see a failing operation. Main thread.
#pragma once

#include <functional>

class CChannel8;

enum class SelectionOperation
{
    Feather, // Gaussian blur with radius nRadius / 2
    Expand,  // grey dilation by the disc of radius nRadius
    Shrink,  // grey erosion by the disc; an empty result has no plane
    Edge,    // the band along the edge, nRadius wide
};

// Runs the operation with CChannelOP; false when it failed.
bool RunChannelOperation(SelectionOperation op, const CChannel8* pSelection, CChannel8* pResult, int nRadius);
// Runs the operation through the runner installed, else RunChannelOperation.
bool RunSelectionOperation(SelectionOperation op, const CChannel8* pSelection, CChannel8* pResult, int nRadius);
// Tests: replaces the operations; an empty runner restores CChannelOP.
using SelectionOperationRunner =
    std::function<bool(SelectionOperation op, const CChannel8* pSelection, CChannel8* pResult, int nRadius)>;
void SetSelectionOperationRunner(SelectionOperationRunner runner);
