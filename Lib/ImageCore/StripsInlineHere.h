// Keeping the image core's strips on one thread (the functions of StripRunner.h, which it implements).
#pragma once

// While one lives, strips started on the thread that made it run there one after another, as without a runner:
// background work that must not fill the helper pool's queues ahead of the user's foreground work. Nests.
class CStripsInlineHere
{
public:
    CStripsInlineHere();
    ~CStripsInlineHere();
    CStripsInlineHere(const CStripsInlineHere&) = delete;
    CStripsInlineHere& operator=(const CStripsInlineHere&) = delete;
};
