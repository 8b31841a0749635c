// Network of the neural-network engine: layer list, tensor and vector runs, the training step and copying.
#include "Lib/NN/NeuralNetwork.h"

#include "Lib/ImageCore/Meta/MbText.h"

#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/DeconvLayer.h"
#include "Lib/NN/DotProduct.h"
#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/LocalMaxLayer.h"
#include "Lib/NN/NNFileIo.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNVector.h"
#include "Lib/NN/PoolLayer.h"
#include "Lib/NN/UpsamplingLayer.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

namespace
{
// A new, empty layer of the kind; null for a kind the engine does not build.
CLayer* ConstructLayer(LAYER_TYPE type)
{
    // LoadFromFile casts raw file bytes to this type, so the default case is what turns away an
    // unknown kind.
    switch (type)
    {
    case NN_LAYER_FLAT:
        return new (std::nothrow) CFlatLayer;
    case NN_LAYER_CONV:
        return new (std::nothrow) CConvLayer;
    case NN_LAYER_POOL:
        return new (std::nothrow) CPoolLayer;
    case NN_LAYER_DECONV:
        return new (std::nothrow) CDeconvLayer;
    case NN_LAYER_UP:
        return new (std::nothrow) CUpsamplingLayer;
    case NN_LAYER_MAX:
        return new (std::nothrow) CLocalMaxLayer;
    default:
        return nullptr;
    }
}

} // namespace

CNeuralNetwork::CNeuralNetwork()
    : m_nLanes(CpuDotProductLanes())
{
}

CNeuralNetwork::~CNeuralNetwork()
{
    Free();
}

CLayer* CNeuralNetwork::NewLayer(LAYER_TYPE type)
{
    // Taken before the push, while back() is still the layer that will precede the new one.
    CLayer* pLast = m_rgpLayers.empty() ? nullptr : m_rgpLayers.back();
    CLayer* pLayer = ConstructLayer(type);
    if (!pLayer)
        return nullptr;
    try
    {
        // The push can throw, so it comes before the old last layer is linked; on failure the new
        // layer is deleted and the list and its links are unchanged.
        m_rgpLayers.push_back(pLayer);
    }
    catch (const std::bad_alloc&)
    {
        delete pLayer;
        return nullptr;
    }
    // An upsampling layer finds its pooling layer before it joins the list.
    if (type == NN_LAYER_UP)
        static_cast<CUpsamplingLayer*>(pLayer)->AutoLink(this);
    pLayer->m_pNetwork = this;
    pLayer->m_type = type;
    pLayer->m_pNextLayer = nullptr;
    if (pLast)
        pLast->m_pNextLayer = pLayer;
    return pLayer;
}

void CNeuralNetwork::Free()
{
    for (CLayer* pLayer : m_rgpLayers)
    {
        pLayer->Free();
        delete pLayer;
    }
    m_rgpLayers.clear();
}

int CNeuralNetwork::GetCNNImageShrink() const
{
    int nTotal = 0;
    int nScale = 1;
    // Front to back matters: each layer receives the running scale by reference and weighs its own
    // loss with it. A local-maximum layer with a window of 3 adds 2 at scale 1 and 4 at scale 2.
    for (const CLayer* pLayer : m_rgpLayers)
        pLayer->AddShrink(nTotal, nScale);
    return nTotal;
}

int CNeuralNetwork::GetOutputDepth(const CLayer* pLayer) const
{
    if (m_rgpLayers.empty())
        return 0;
    // Stays the choice when pLayer is null or not found in the list.
    const CLayer* pTaken = m_rgpLayers.back();
    const auto it = std::find(m_rgpLayers.begin(), m_rgpLayers.end(), pLayer);
    if (pLayer && it != m_rgpLayers.end())
    {
        if (it == m_rgpLayers.begin())
            return 0;
        pTaken = *(it - 1);
    }
    return pTaken->OutputDepth();
}

bool CNeuralNetwork::RunImageInput(const CNNImage& image)
{
    // These two point at the current data, first the caller's and then the layers' own outputs, so
    // nothing is copied between tensor layers.
    const CNNImage* pTensor = &image;
    const CNNVector* pVector = nullptr;
    CLayer* pPrevious = nullptr;
    for (CLayer* pLayer : m_rgpLayers)
    {
        if (pLayer->m_type == NN_LAYER_FLAT)
        {
            // Only the first fully connected layer flattens; later ones take the vector output of
            // the one before. As the first layer of the network it has no predecessor to flatten
            // for it, and the run fails.
            if (!pVector)
            {
                // Only a layer that carries a flattening vector can hand a tensor to a fully connected layer.
                CNNVector* pFlat = pPrevious ? pPrevious->GetFlattenVector() : nullptr;
                if (!pFlat || !pFlat->CreateFromAs1(*pTensor))
                    return false;
                pVector = pFlat;
            }
            CFlatLayer* pFlatLayer = static_cast<CFlatLayer*>(pLayer);
            if (!pFlatLayer->Forward(*pVector))
                return false;
            pVector = &pFlatLayer->m_vecOutput;
        }
        else
        {
            if (!pLayer->RunTensor(*pTensor))
                return false;
            // A layer that reports no output image leaves the current tensor in place for the next
            // one.
            if (const CNNImage* pOutput = pLayer->GetOutputImage())
                pTensor = pOutput;
        }
        pPrevious = pLayer;
    }
    return true;
}

bool CNeuralNetwork::RunVectorFwd(const CNNVector& vector)
{
    const CNNVector* pVector = &vector;
    for (CLayer* pLayer : m_rgpLayers)
    {
        // Other kinds are passed over here, while RunVectorBwd refuses a network that has them.
        if (pLayer->m_type != NN_LAYER_FLAT)
            continue;
        CFlatLayer* pFlatLayer = static_cast<CFlatLayer*>(pLayer);
        if (!pFlatLayer->Forward(*pVector))
            return false;
        pVector = &pFlatLayer->m_vecOutput;
    }
    return true;
}

bool CNeuralNetwork::RunVectorBwd(const CNNVector& target, bool bAccumulate)
{
    if (bAccumulate)
        return false;
    // This test makes the unchecked casts below valid, and it runs before any layer is changed.
    for (const CLayer* pLayer : m_rgpLayers)
        if (pLayer->m_type != NN_LAYER_FLAT)
            return false;
    // Every sensitivity first, so a hidden layer's sensitivity uses the next layer's weights of the forward run.
    const CFlatLayer* pNext = nullptr;
    for (auto it = m_rgpLayers.rbegin(); it != m_rgpLayers.rend(); ++it)
    {
        CFlatLayer* pLayer = static_cast<CFlatLayer*>(*it);
        // The last layer has no next one and is measured against the target; each earlier layer
        // works from the layer handled just before it in this reverse walk.
        if (!(pNext ? pLayer->UpdateSensmap(nullptr, pNext) : pLayer->UpdateSensmap(&target, nullptr)))
            return false;
        pNext = pLayer;
    }
    // Weights change only once the whole first loop has succeeded, so a failed sensitivity leaves
    // them alone.
    for (auto it = m_rgpLayers.rbegin(); it != m_rgpLayers.rend(); ++it)
        if (!static_cast<CFlatLayer*>(*it)->UpdateWeights(false))
            return false;
    return true;
}

bool CNeuralNetwork::DuplicateFrom(const CNeuralNetwork& source)
{
    // Copying a network into itself would walk the list it appends to.
    if (&source == this)
        return false;
    // Layers may already be present, and the rollback must stop at this count so that they
    // survive.
    const size_t nLayersBefore = m_rgpLayers.size();
    for (const CLayer* pSource : source.m_rgpLayers)
    {
        // NewLayer gives the copy its own network pointer, links and type; the layer's
        // DuplicateFrom then only has to bring over its settings.
        CLayer* pLayer = NewLayer(pSource->m_type);
        if (!pLayer || !pLayer->DuplicateFrom(pSource))
        {
            // A half-made copy would run as a different network: the layers appended so far go again.
            while (m_rgpLayers.size() > nLayersBefore)
                RemoveLastLayer();
            return false;
        }
    }
    // Set last, so a failed copy leaves both values untouched. m_nLanes is not taken over, because
    // it describes the processor found at construction.
    m_bMultiCore = source.m_bMultiCore;
    m_nIterations = source.m_nIterations;
    return true;
}

void CNeuralNetwork::RemoveLastLayer()
{
    if (m_rgpLayers.empty())
        return;
    CLayer* pLayer = m_rgpLayers.back();
    m_rgpLayers.pop_back();
    // The new last layer would otherwise keep pointing at the layer deleted below.
    if (!m_rgpLayers.empty())
        m_rgpLayers.back()->m_pNextLayer = nullptr;
    if (pLayer->m_type == NN_LAYER_UP)
    {
        CUpsamplingLayer* pUp = static_cast<CUpsamplingLayer*>(pLayer);
        // The link runs both ways. The partner stays in the network, so its pointer back is
        // cleared while the upsampling layer can still be read.
        if (pUp->m_pLinkLayer)
            pUp->m_pLinkLayer->m_pLinkLayer = nullptr;
    }
    pLayer->Free();
    delete pLayer;
}

bool CNeuralNetwork::Load(const wchar_t* pszPath)
{
    std::string szPath;
    if (!WideToMultiByte(pszPath, szPath))
        return false;
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    if (!pFile)
        return false;
    const bool bOk = LoadFromFile(pFile);
    std::fclose(pFile);
    return bOk;
}

bool CNeuralNetwork::LoadFromFile(FILE* pFile)
{
    uint8_t uCount = 0;
    if (!NNReadU8(pFile, uCount) || uCount == 0)
        return false;
    // The count is one byte, so 255 entries hold the longest possible list.
    uint8_t rgType[UINT8_MAX];
    if (!NNReadBytes(pFile, rgType, uCount))
        return false;
    // All type bytes come before the first record: with 3 layers, byte 0 is the count, bytes 1 to
    // 3 the types, and the first record starts at byte 4.
    for (int n = 0; n < uCount; ++n)
    {
        CLayer* pLayer = NewLayer(static_cast<LAYER_TYPE>(rgType[n]));
        // Nothing was appended in this case, so there is nothing to remove, unlike after a failed
        // record below.
        if (!pLayer)
            return false;
        if (!pLayer->Serialize(pFile, true))
        {
            RemoveLastLayer();
            return false;
        }
    }
    return true;
}

bool CNeuralNetwork::Save(const wchar_t* pszPath)
{
    std::string szPath;
    if (!WideToMultiByte(pszPath, szPath))
        return false;
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bOk = SaveToFile(pFile);
    // fclose stands first so the stream is closed even after a failed write. It also flushes
    // buffered data, so a full disk may show up only in its result.
    return std::fclose(pFile) == 0 && bOk;
}

bool CNeuralNetwork::SaveToFile(FILE* pFile)
{
    // The count is stored in one byte, and LoadFromFile refuses a count of 0.
    if (m_rgpLayers.empty() || m_rgpLayers.size() > UINT8_MAX)
        return false;
    bool bOk = NNWriteU8(pFile, static_cast<uint8_t>(m_rgpLayers.size()));
    // Types get a pass of their own to match the reading order. Once bOk is false, the && skips
    // every further write.
    for (const CLayer* pLayer : m_rgpLayers)
        bOk = bOk && NNWriteU8(pFile, static_cast<uint8_t>(pLayer->m_type));
    for (CLayer* pLayer : m_rgpLayers)
        bOk = bOk && pLayer->Serialize(pFile, false);
    return bOk;
}
