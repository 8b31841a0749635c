// The layer base of the neural-network engine, the layer and activation codes and the error measure GetPSNR.
// A layer belongs to one network and is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

class CNeuralNetwork;
class CNNImage;
class CNNVector;

// Layer kinds; the value is also the layer's type byte in a network file.
enum LAYER_TYPE : int32_t
{
    NN_LAYER_FLAT = 1,    // fully connected, CFlatLayer
    NN_LAYER_CONV = 2,    // convolution
    NN_LAYER_POOL = 3,    // pooling
    NN_LAYER_DECONV = 4,  // deconvolution or extent
    NN_LAYER_UP = 5,      // upsampling
    NN_LAYER_MAX = 6,     // local maximum
};

// Node activations (formulas in CNNode).
enum ACTIVATE_FUNC : int32_t
{
    SIGMOND = 0,    // sigmoid
    RELU = 1,       // rectifier
    RELU_LEAK = 2,  // leaky rectifier, slope 0.05
    PRELU = 3,      // rectifier with the node's own slope
    DIRECT = 4,     // identity
};

// 10 · ln(fSignal / fNoise), the natural logarithm; 0 when either is not positive.
float GetPSNR(float fSignal, float fNoise);

class CLayer
{
public:
    // Learning rate of a new layer.
    static constexpr float DEFAULT_LEARNING_SPEED = 0.02f;

    CLayer() = default;
    virtual ~CLayer() = default;
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Releases what the layer owns; the base owns nothing.
    virtual void Free() {}
    // Reads (bLoad) or writes the layer's record of a network file; the base has none and returns true.
    virtual bool Serialize(FILE* pFile, bool bLoad) { return true; }
    // Makes this fresh layer a copy of a layer of the same kind; the base cannot copy and returns false.
    virtual bool DuplicateFrom(const CLayer* pLayer) { return false; }

    // The hooks through which the network runs a tensor through its layers, so each layer kind keeps its own rules.
    // Depth of the layer's output (filters or nodes); 0 for layers that do not set a depth.
    virtual int OutputDepth() const { return 0; }
    // Adds the layer's loss of input pixels to nTotal, counted in input pixels at the current nScale, or changes
    // the scale; the base neither loses pixels nor scales.
    virtual void AddShrink(int& nTotal, int& nScale) const {}
    // Total weight count that a preceding fully connected layer scales its starting weights by; 0 in the base.
    virtual int GetInputNumber() const { return 0; }
    // Runs the layer on a tensor; the base passes over and returns true.
    virtual bool RunTensor(const CNNImage& input) { return true; }
    // The tensor that RunTensor wrote, or null when the layer leaves the current tensor as it is.
    virtual const CNNImage* GetOutputImage() const { return nullptr; }
    // The vector that flattens this layer's output for a following fully connected layer; null when it has none.
    virtual CNNVector* GetFlattenVector() { return nullptr; }

    // Stores the learning rate of the layer's training.
    void SetLearningSpeed(float fSpeed) { m_fLearningSpeed = fSpeed; }
    // GetPSNR of the decaying signal and error sums that a training output layer keeps.
    float GetLastPSNR() const { return GetPSNR(m_fSignalEnergy, m_fErrorEnergy); }

    CNeuralNetwork* m_pNetwork = nullptr;
    CLayer* m_pNextLayer = nullptr;
    LAYER_TYPE m_type = NN_LAYER_FLAT;
    float m_fLearningSpeed = DEFAULT_LEARNING_SPEED;
    float m_fSignalEnergy = 0.0f;
    float m_fErrorEnergy = 0.0f;
};
