// The base of image algorithms whose work is done by a neural network: it holds a network loaded from its file,
// cuts the image into patches of 120 to 130 pixels grown by a margin that the network eats, and runs a private copy
// of the network over every patch on the helper threads. A derived algorithm says how a patch is read (PreparePatch)
// and where a result goes (PutbackPatch); the patches of different strips never overlap, so it writes without a lock.
// The algorithm is made for one run: constructed, given its network with LoadNetwork, run once on the worker.
#pragma once

#include "Lib/NN/NeuralNetwork.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CChannel8;
class CHalvicImage16;
class CNNImage;
struct CRectI;

class CNNAlgorithm : public CRowStripAlgorithm
{
public:
    // Patch sides the run picks from.
    static constexpr int MIN_PATCH_SIZE = 120;
    static constexpr int MAX_PATCH_SIZE = 130;

    CNNAlgorithm() = default;
    ~CNNAlgorithm() override = default;

    // Loads the network file into the (empty) network; false when it cannot be loaded.
    bool LoadNetwork(const wchar_t* pszPath);

    // The whole run on the worker: PrepareInput, the patch size and margin, the strips, AfterProcess. False without
    // a network, when PrepareInput fails, when the network's margin leaves a strip no row of its own, when any
    // patch fails, or when AfterProcess (run only after every patch succeeded) fails.
    bool DoAlgorithm() override;
    // Runs the patches of output rows [nFrom, nTo), left to right, on a copy of the network. False when the copy
    // cannot be made, a patch cannot be prepared or run, or the network's output is smaller than its patch.
    bool ProcessRows(int nFrom, int nTo) override;

    // Hooks for a derived algorithm; the base versions are placeholders that fail or do nothing.
    // Once, before the patch size is chosen: prepares what the patches are read from.
    virtual bool PrepareInput() { return false; }
    // Once, after every patch succeeded: writes the destination image.
    virtual bool AfterProcess() { return false; }
    // Shapes and fills the network's input for the source rectangle rect (the patch grown by m_nMargin on every
    // side; it may reach outside the image). Runs on the helpers.
    virtual bool PreparePatch(CNNImage& image, const CRectI& rect) { return false; }
    // Stores the network's output for the patch rectangle rect (no margin); output pixel (0, 0) belongs to the
    // rectangle's top-left pixel, and the output is at least the rectangle's size. Runs on the helpers.
    virtual void PutbackPatch(const CNNImage& output, const CRectI& rect) {}

    // The patch side in [nMinSize, nMaxSize] whose last, partial patch is filled best in the less filled
    // direction (ties to the smaller size), but never wider than the image.
    static int DecideBestPatchSize(int nMinSize, int nMaxSize, int nWidth, int nHeight);
    // An 8-bit grey channel of the image: g_sRGBTab of each pixel's GetGray2. False for an empty image or when the
    // channel cannot be created.
    static bool BuildGrayscaleChannel(const CHalvicImage16& image, CChannel8& channel);
    // Writes the grey channel back as the image's luma (g_sRGB of each byte), keeping its chroma. False when the
    // channel and the image differ in size.
    static bool PutbackGrayscaleChannel(CHalvicImage16& image, const CChannel8& channel);

    CNeuralNetwork m_network;
    int m_nPatchSize = 0;
    int m_nMargin = 0;
};
