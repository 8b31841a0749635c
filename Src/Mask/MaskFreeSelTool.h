// CMaskFreeSelTool: the free-hand outline tool of the in/out page: the outline follows the pointer while the button
// is held and goes into the channel the page gave the tool, as the outline tool's does. For now it is the outline
// tool's shell (option bar only); tracing comes later.
// Threads: main thread.
#pragma once

#include "Src/Mask/MaskInOutPolygon.h"

class CMaskFreeSelTool : public CMaskInOutPolygon
{
};
