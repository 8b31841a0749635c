// How a job puts a result it built aside into its destination image when the two differ in size or the destination
// has no pixels yet. The destination may be a layer the interface draws at that very moment: the filter dialogs hand
// the edited layer itself, which a dialog's result view and the layer list draw on the render thread. The blocks are
// exchanged while the calling thread holds the render lock of the window its worker serves (the lock the render
// thread holds for every frame), so no render pass sees the destination half exchanged or reads the block it gave up.
// That block, now the result's, is freed by the caller after the lock is let go. On a thread outside the worker and
// its helpers (a direct call, a test) the blocks are exchanged without a lock: the caller owns the destination there.
#pragma once

class CHalvicImage16;

void SwapIntoDestination(CHalvicImage16& dst, CHalvicImage16& result);
