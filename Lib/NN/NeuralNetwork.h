// The neural-network engine's network: an ordered list of owned layers (front = input side) run front to back over
// a tensor or over a batch of vectors, and trained as a fully connected network. A network and its layers belong
// to one thread at a time and take no lock; every failure is a false result.
#pragma once

#include "Lib/NN/Layer.h"

#include <cstdio>
#include <vector>

class CNNImage;
class CNNVector;

class CNeuralNetwork
{
public:
    CNeuralNetwork();
    ~CNeuralNetwork();
    CNeuralNetwork(const CNeuralNetwork&) = delete;
    CNeuralNetwork& operator=(const CNeuralNetwork&) = delete;

    // Appends an empty layer of that kind and returns it; null, with nothing changed, for a kind the engine does
    // not build.
    CLayer* NewLayer(LAYER_TYPE type);
    // Destroys every layer and empties the list.
    void Free();
    // Input pixels of width (and height) that the tensor path loses in total.
    int GetCNNImageShrink() const;
    // Output depth of the layer before pLayer: 0 for the first layer or an empty network; the last layer's own
    // depth when pLayer is null or not in the network.
    int GetOutputDepth(const CLayer* pLayer) const;
    // Runs every layer on a tensor; the result is the last layer's output. False when a layer fails, or when a
    // fully connected layer has no preceding layer that flattens the tensor for it.
    bool RunImageInput(const CNNImage& image);
    // Runs the fully connected layers on a batch of vectors; the result is the last one's m_vecOutput.
    bool RunVectorFwd(const CNNVector& vector);
    // One training step after RunVectorFwd against target (one row per sample): every layer's sensitivities from
    // the last layer to the first, then every layer's weights. Only bAccumulate false is supported. False for a
    // network with layers other than fully connected ones, or when a layer fails.
    bool RunVectorBwd(const CNNVector& target, bool bAccumulate);
    // Appends copies of every layer of another network and takes its multi-core switch and training rounds. False,
    // with this network as it was, when a layer cannot be copied or source is this network.
    bool DuplicateFrom(const CNeuralNetwork& source);
    // Reads a network file (little-endian: a layer count 1 … 255, one type byte a layer, then each layer's record)
    // and appends its layers; the network is empty beforehand. False when the file cannot be opened, its count is
    // 0, it ends early, or a layer kind or record is refused: the refused layer is removed, earlier ones stay.
    bool Load(const wchar_t* pszPath);
    // The same from the current position of an open stream, which stays open.
    bool LoadFromFile(FILE* pFile);
    // Writes the network as a file that Load reads (its layer count, one type byte a layer, each layer's record).
    // False for an empty network, more than 255 layers, or when the file cannot be written.
    bool Save(const wchar_t* pszPath);
    // The same at the current position of an open stream, which stays open.
    bool SaveToFile(FILE* pFile);
    // Destroys the last layer and unlinks it from the layers before it.
    void RemoveLastLayer();
    // Clears m_bMultiCore.
    void DisableMultiCore() { m_bMultiCore = false; }

    std::vector<CLayer*> m_rgpLayers;
    int m_nLanes;  // lanes of every node's dot product, from the processor when constructed
    // Kept for callers that set it; the convolution layers compute whatever its value (a switch that left their
    // outputs unwritten would only make a network run give the activation of its biases).
    bool m_bMultiCore = true;
    int32_t m_nIterations = 0;  // training rounds
};
