// Weight helpers shared by the layer kinds.
#include "Lib/NN/NNWeights.h"

void NNBalanceToZeroMean(std::vector<float>& rgWeight)
{
    if (rgWeight.empty())
        return;
    float fSum = 0.0f;
    for (float f : rgWeight)
        fSum += f;
    const float fMean = fSum / static_cast<float>(rgWeight.size());
    for (float& f : rgWeight)
        f -= fMean;
}
