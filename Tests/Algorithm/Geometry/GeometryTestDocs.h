// Small documents for the geometry tests: a noise background covering the canvas, further layers, a selection and
// saved masks, each from its own seed so every plane's bytes tell where they came from.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace GeometryTestDocs
{
// A W x H document whose background (not floating, at 0, 0, current) is seeded noise with noisy alpha.
inline std::unique_ptr<COVDoc> NewDocument(int nWidth, int nHeight, uint32_t nSeed = 1)
{
    auto pDoc = std::make_unique<COVDoc>();
    auto pLayer = std::make_shared<COVLayer>();
    auto img = TestImages::Noise16(uint32_t(nWidth), uint32_t(nHeight), nSeed, /*bNoisyAlpha=*/true);
    EXPECT_TRUE(pLayer->m_Bmp.DuplicateFrom(img.get()));
    pLayer->m_bFloating = 0;
    pDoc->m_rgpLayers.push_back(pLayer);
    pDoc->m_sizeCavas = CSizeI(nWidth, nHeight);
    pDoc->m_nCurLayer = 0;
    return pDoc;
}

// A floating layer on top holding a copy of img at ptOffset; returns it.
inline COVLayer* AddLayer(COVDoc& doc, const CHalvicImage16& img, CPointI ptOffset)
{
    auto pLayer = std::make_shared<COVLayer>();
    EXPECT_TRUE(pLayer->m_Bmp.DuplicateFrom(&img));
    pLayer->m_ptOffset = ptOffset;
    doc.m_rgpLayers.push_back(pLayer);
    return pLayer.get();
}

// A floating layer of seeded noise, w x h at ptOffset.
inline COVLayer* AddLayer(COVDoc& doc, int nWidth, int nHeight, CPointI ptOffset, uint32_t nSeed)
{
    auto img = TestImages::Noise16(uint32_t(nWidth), uint32_t(nHeight), nSeed, /*bNoisyAlpha=*/true);
    return AddLayer(doc, *img, ptOffset);
}

// A canvas-sized selection of seeded noise.
inline void AddSelection(COVDoc& doc, uint32_t nSeed)
{
    auto ch = TestChannels::Noise8(uint32_t(doc.m_sizeCavas.width), uint32_t(doc.m_sizeCavas.height), nSeed);
    EXPECT_TRUE(doc.m_chSelection.DuplicateFrom(ch.get()));
}

// A saved mask holding a copy of ch at ptOffset; returns it.
inline SEL_MASK* AddMask(COVDoc& doc, const CChannel8& ch, CPointI ptOffset)
{
    auto pMask = std::make_shared<SEL_MASK>();
    EXPECT_TRUE(pMask->m_chMask.DuplicateFrom(&ch));
    pMask->m_ptOffset = ptOffset;
    pMask->m_sizeCavas = doc.m_sizeCavas;
    doc.m_rgpMasks.push_back(pMask);
    return pMask.get();
}

// A saved mask of seeded noise, w x h at ptOffset.
inline SEL_MASK* AddMask(COVDoc& doc, int nWidth, int nHeight, CPointI ptOffset, uint32_t nSeed)
{
    auto ch = TestChannels::Noise8(uint32_t(nWidth), uint32_t(nHeight), nSeed);
    return AddMask(doc, *ch, ptOffset);
}
} // namespace GeometryTestDocs
