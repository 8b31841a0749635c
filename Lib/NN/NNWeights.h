// Weight helpers shared by the layer kinds.
#pragma once

#include <vector>

// Subtracts from the weights their mean (summed in float, in order), so a filter or node starts with zero mean;
// no weights stay no weights.
void NNBalanceToZeroMean(std::vector<float>& rgWeight);
