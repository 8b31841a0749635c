// The one export of the TLS link's module (built from TaskLink.cpp and this file only): makes a new link.
#include <new>

#include "Src/Net/TaskLink.h"

extern "C" __attribute__((visibility("default"))) ITaskLink* TrevixNewTlsTaskLink()
{
    try
    {
        return new CTlsTaskLink();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
