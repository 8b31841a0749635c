// Start and shutdown of the process-wide peers.
#include "Bench/Common/PeerSession.h"

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif
#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif
#ifdef TREVIX_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

namespace PeerSession
{
CPeerSession::CPeerSession(int* pArgc, char*** pArgv)
{
    (void)pArgc;
    (void)pArgv;
#ifdef TREVIX_HAVE_VIPS
    if (VIPS_INIT(*pArgc > 0 ? (*pArgv)[0] : "bench"))
        m_bReady = false;
    // Every run is timed afresh, not answered from vips's operation cache.
    vips_cache_set_max(0);
#endif
#ifdef TREVIX_HAVE_GEGL
    gegl_init(pArgc, pArgv);
#endif
#ifdef TREVIX_HAVE_MAGICK
    MagickCoreGenesis(*pArgc > 0 ? (*pArgv)[0] : nullptr, MagickFalse);
#endif
}

CPeerSession::~CPeerSession()
{
#ifdef TREVIX_HAVE_MAGICK
    MagickCoreTerminus();
#endif
#ifdef TREVIX_HAVE_GEGL
    gegl_exit();
#endif
#ifdef TREVIX_HAVE_VIPS
    vips_shutdown();
#endif
}
} // namespace PeerSession
