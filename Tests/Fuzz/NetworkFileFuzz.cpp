// Fuzz target: loads any bytes as a network file and, when they load, runs the network once on a small tensor and
// copies it, as the patch runner would.
#include <cstdint>
#include <cstdio>

#include "Lib/NN/NNImage.h"
#include "Lib/NN/NeuralNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0 || nSize > (4u << 20))
        return 0;
    FILE* pFile = fmemopen(const_cast<uint8_t*>(pData), nSize, "rb");
    if (!pFile)
        return 0;
    CNeuralNetwork network;
    const bool bLoaded = network.LoadFromFile(pFile);
    std::fclose(pFile);
    if (!bLoaded)
        return 0;
    CNNImage input;
    if (input.Create(24, 24, 1))
    {
        for (int n = 0; n < 24 * 24; ++n)
            input.m_pData[n] = static_cast<float>(n % 7) / 7.0f;
        network.RunImageInput(input);
    }
    CNeuralNetwork copy;
    copy.DuplicateFrom(network);
    return 0;
}
