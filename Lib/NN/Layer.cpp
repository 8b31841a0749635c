// The error measure of the neural-network engine.
#include "Lib/NN/Layer.h"

#include <cmath>

float GetPSNR(float fSignal, float fNoise)
{
    if (fSignal <= 0.0f || fNoise <= 0.0f)
        return 0.0f;
    return 10.0f * std::log(fSignal / fNoise);
}
