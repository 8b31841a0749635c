// The loaders' combined lock, taken in the one order every data view uses.
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"

#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"

std::shared_mutex& CHelpLoaderLock::Registry()
{
    static std::shared_mutex s_csRegistry;
    return s_csRegistry;
}

CHelpLoaderLock::CHelpLoaderLock() : m_registry(Registry())
{
    m_pFirst = g_pHelpLoader.load();
    m_pSecond = g_pHelpLoader2.load();
    if (m_pFirst)
        m_pFirst->Lock(true);
    if (m_pSecond)
        m_pSecond->Lock(true);
}

CHelpLoaderLock::~CHelpLoaderLock()
{
    if (m_pSecond)
        m_pSecond->Lock(false);
    if (m_pFirst)
        m_pFirst->Lock(false);
}
