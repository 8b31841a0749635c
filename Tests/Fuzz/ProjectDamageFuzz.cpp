// Fuzz target: damages a sound project file once, as a disk or a copy does (cut short, a byte flipped, a count or a
// length changed; the input picks the kind, the place and the value), and reads it the way the main window opens a
// project. A file that reads as good must have the undamaged file's structure: the same layers with the same sizes
// and masks, the same selection and saved masks, the same number of metadata items and a sound canvas. Anything else
// stops the run. Values without a check of their own (a pixel, a layer's name or offset, a canvas side changed
// within its limits) may differ and are not looked at.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Lib/ImageCore/Document/DocDamage.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MetaData.h"

namespace
{
// What the damage must not change unseen.
struct SHAPE
{
    std::vector<uint32_t> rgLayers; // per layer: width, height, mask width, mask height
    std::vector<uint32_t> rgMasks;  // selection width and height, then per saved mask its width and height
    size_t nItems = 0;

    bool operator==(const SHAPE& other) const
    {
        return rgLayers == other.rgLayers && rgMasks == other.rgMasks && nItems == other.nItems;
    }
};

SHAPE ShapeOf(const COVDoc& doc, const CMetaData& meta)
{
    SHAPE shape;
    for (const auto& pLayer : doc.m_rgpLayers)
        shape.rgLayers.insert(shape.rgLayers.end(), {pLayer->m_Bmp.m_nWidth, pLayer->m_Bmp.m_nHeight,
                                                     pLayer->m_chMask.m_nWidth, pLayer->m_chMask.m_nHeight});
    shape.rgMasks = {doc.m_chSelection.m_nWidth, doc.m_chSelection.m_nHeight};
    for (const auto& pMask : doc.m_rgpMasks)
        shape.rgMasks.insert(shape.rgMasks.end(), {pMask->m_chMask.m_nWidth, pMask->m_chMask.m_nHeight});
    shape.nItems = meta.m_rgpItems.size();
    return shape;
}

// A temp file holding the bytes, removed with the object.
class CTempBytes
{
public:
    explicit CTempBytes(const std::vector<uint8_t>& rg)
    {
        char szPath[] = "/tmp/trevix-project-damage-XXXXXX";
        const int fd = mkstemp(szPath);
        if (fd < 0)
            return;
        m_szPath = szPath;
        m_bWritten = WriteAll(fd, rg.data(), rg.size());
        close(fd);
    }
    ~CTempBytes()
    {
        if (!m_szPath.empty())
            unlink(m_szPath.c_str());
    }
    bool IsWritten() const { return m_bWritten; }
    const char* Path() const { return m_szPath.c_str(); }

private:
    std::string m_szPath;
    bool m_bWritten = false;
};

bool ReadProject(const std::vector<uint8_t>& rg, COVDoc& doc, CMetaData& meta)
{
    CTempBytes file(rg);
    return file.IsWritten() &&
           ReadProjectFile(file.Path(), &doc, [&](FILE* pFile, uint32_t nItems) { return meta.ReadItems(pFile, nItems); });
}

// A project of two layers (an opaque background and a smaller half-transparent layer with a layer mask), a selection,
// a saved mask and, when bMeta, two metadata items; with its shape.
struct SAMPLE
{
    std::vector<uint8_t> rgBytes;
    SHAPE shape;
};

SAMPLE MakeSample(bool bMeta)
{
    COVDoc doc;
    CHalvicImage16 back, top;
    back.Create(24, 16);
    top.Create(7, 5);
    for (uint32_t i = 0; i < 24 * 16; ++i)
        back.m_pBits[i] = CPixel16(uint16_t(i * 170), uint16_t(i * 97), uint16_t(65535 - i * 31), 65535);
    for (uint32_t i = 0; i < 7 * 5; ++i)
        top.m_pBits[i] = CPixel16(uint16_t(i * 1800), 30000, uint16_t(i * 900), uint16_t(i * 1871));
    doc.AddImageLayer(&back, L"back", -1);
    doc.AddImageLayer(&top, L"top", -1);
    doc.GetLayer(1)->m_chMask.Create(7, 5);
    std::memset(doc.GetLayer(1)->m_chMask.m_pBits, 0x55, 7 * 5);
    doc.m_chSelection.Create(24, 16);
    for (uint32_t i = 0; i < 24 * 16; ++i)
        doc.m_chSelection.m_pBits[i] = uint8_t(i);
    auto pMask = std::make_shared<SEL_MASK>();
    pMask->m_chMask.Create(3, 2);
    std::memset(pMask->m_chMask.m_pBits, 0x7F, 6);
    pMask->m_sizeCavas = doc.m_sizeCavas;
    doc.m_rgpMasks.push_back(pMask);
    CMetaData meta;
    if (bMeta)
        for (uint32_t nTag : {271u, 272u})
        {
            auto pItem = std::make_shared<CMetaDataItem>();
            pItem->m_nTag = nTag;
            pItem->m_nFormat = 2;
            pItem->m_nType = MetaTypeOfExifFormat(2);
            pItem->SetValue("Trevix", 7);
            meta.m_rgpItems.push_back(pItem);
        }

    SAMPLE sample;
    char szPath[] = "/tmp/trevix-project-sample-XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd < 0)
        std::abort();
    close(fd);
    const bool bWritten =
        WriteProjectFile(szPath, &doc, uint32_t(meta.m_rgpItems.size()), [&](FILE* f) { return meta.Serialize(f, false); }) &&
        ReadFileBytes(szPath, 1 << 20, sample.rgBytes);
    unlink(szPath);
    // The undamaged file reads back whole, or the target tests nothing.
    COVDoc docBack;
    CMetaData metaBack;
    if (!bWritten || !ReadProject(sample.rgBytes, docBack, metaBack))
        std::abort();
    sample.shape = ShapeOf(docBack, metaBack);
    if (!(sample.shape == ShapeOf(doc, meta)))
        std::abort();
    return sample;
}

uint32_t TakeU32(const uint8_t*& p, size_t& nLeft)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
    {
        v = (v << 8) | (nLeft ? *p : 0);
        if (nLeft)
            ++p, --nLeft;
    }
    return v;
}

enum DAMAGE_KIND
{
    DAMAGE_CUT,   // the file ends early
    DAMAGE_FLIP,  // one byte's bits flipped
    DAMAGE_COUNT, // one byte set to a value (the head's counts, flags, versions)
    DAMAGE_U16,   // two bytes set to a value (sizes, offsets)
    DAMAGE_U32,   // four bytes set to a value (lengths, counts, class ids)
    DAMAGE_KINDS
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const SAMPLE s_rgSamples[] = {MakeSample(false), MakeSample(true)};
    if (nSize < 2)
        return 0;
    const uint8_t* p = pData;
    size_t nLeft = nSize;
    const uint8_t nPick = *p++;
    --nLeft;
    const SAMPLE& sample = s_rgSamples[nPick & 1];
    const int nKind = (nPick >> 1) % DAMAGE_KINDS;
    std::vector<uint8_t> rg = sample.rgBytes;
    const size_t nAt = TakeU32(p, nLeft) % rg.size();
    const uint32_t nValue = TakeU32(p, nLeft);
    switch (nKind)
    {
    case DAMAGE_CUT:
        rg.resize(nAt);
        break;
    case DAMAGE_FLIP:
        rg[nAt] ^= uint8_t(nValue | 1); // never 0: the byte changes
        break;
    case DAMAGE_COUNT:
        rg[nAt] = uint8_t(nValue);
        break;
    default:
        for (size_t i = 0; i < (nKind == DAMAGE_U16 ? 2u : 4u) && nAt + i < rg.size(); ++i)
            rg[nAt + i] = uint8_t(nValue >> (8 * i));
        break;
    }
    COVDoc doc;
    CMetaData meta;
    if (ReadProject(rg, doc, meta) &&
        (!(ShapeOf(doc, meta) == sample.shape) || CheckDocumentShape(doc) != DOC_DAMAGE::None))
    {
        std::fprintf(stderr, "a damaged project read as good with another structure (kind %d at %zu)\n", nKind, nAt);
        std::abort();
    }
    return 0;
}
