// The test switch of the page-memory crash tests: with TREVIX_SWAP_STOP set to n, the n-th swap-out of the run
// (counted from 1) stops once half of its new memory file is written. The program logs the stop and waits there
// until it is killed, so a test can end it in the middle of a swap-out. Without the switch nothing changes.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"

class COVDoc;

extern const char* const SWAP_STOP_SWITCH; // "TREVIX_SWAP_STOP"
// The log line of the stop, followed by "<bytes written> of <bytes>".
extern const char* const SWAP_STOP_LINE;   // "Page memory: swap-out stopped, "

// Counts a swap-out of the document; for the one the switch names, a file layer over pInner (the system's when
// null) that stops the run half way through the document's memory file. Null for every other swap-out.
std::unique_ptr<IPageMemoryFileLayer> CountSwapOut(COVDoc& doc, IPageMemoryFileLayer* pInner);
