// The exchange of a result into a destination under the worker's render lock.
#include "Src/Algorithm/Framework/DestinationSwap.h"

#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

void SwapIntoDestination(CHalvicImage16& dst, CHalvicImage16& result)
{
    CAlgorithmThread* pWorker = CAlgorithmThread::Current();
    CSpriteServices* pServices = pWorker ? pWorker->GetServices() : nullptr;
    if (pServices)
        pServices->Lock(true);
    SwapPlanes(dst, result);
    if (pServices)
        pServices->Lock(false);
}
