// The document stream: head, path, selection, saved masks and layer records, written and read at the file's
// current position without seeking, so containers can put more data behind it.
#include "Lib/ImageCore/Document/OVDoc.h"

#include <algorithm>
#include <vector>

#include "Lib/ImageCore/Document/DocDamage.h"
#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/StreamIo.h"

using namespace StreamIo;

namespace
{
// A save checks that everything fits, then writes head, path, optional selection, masks and layers
// under the document's lock; a load empties the document and consumes the same parts in the same
// order. The head alone says how many masks and layers follow and whether a selection does, so
// writer and reader must change together. The caller's choice of compact or exact records holds
// for the whole stream, and a failed load ends with an empty document.
constexpr uint8_t DOC_HEAD_VERSION = 1;
// The version byte of a stream whose layers carry exact image records.
constexpr uint8_t DOC_HEAD_VERSION_EXACT = 0x81;
constexpr uint8_t DOC_HEAD_CHECK = 8;
// Byte offsets inside the document head.
constexpr size_t HEAD_CHECK_AT = 1;
// The counts, the selection flag and the current layer take one byte each; width and height take
// two, at bytes 6 to 7 and 8 to 9.
constexpr size_t HEAD_LAYERS = 2;
constexpr size_t HEAD_MASKS = 3;
constexpr size_t HEAD_SELECTION = 4;
constexpr size_t HEAD_CURRENT = 5;
constexpr size_t HEAD_WIDTH = 6;
constexpr size_t HEAD_HEIGHT = 8;
// Four bytes a character in the file.
constexpr size_t MASK_NAME_BYTES = 4 * SEL_MASK_NAME_LEN;

// Layer offsets must lie in -32768..32767: 32767 passes, 32768 makes the save fail.
bool FitsI16(int v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

// Everything the head and the fixed fields can hold without wrapping.
bool FitsStream(const COVDoc& doc, bool bWithMasks)
{
    if (doc.m_rgpLayers.size() > size_t(DOC_MAX_LAYERS) || doc.m_nCurLayer > DOC_MAX_LAYERS ||
        doc.m_sizeCavas.width < 0 || doc.m_sizeCavas.width > DOC_MAX_SIDE || doc.m_sizeCavas.height < 0 ||
        doc.m_sizeCavas.height > DOC_MAX_SIDE)
        return false;
    // A null layer fails here too, which lets the writing loop in Serialize use each layer without
    // a test.
    for (const auto& pLayer : doc.m_rgpLayers)
        if (!pLayer || !FitsI16(pLayer->m_ptOffset.x) || !FitsI16(pLayer->m_ptOffset.y))
            return false;
    // Too many masks block only a save that would write them.
    return !bWithMasks || doc.m_rgpMasks.size() <= size_t(DOC_MAX_MASKS);
}

// The selection and the saved masks go in exact channel records in a stream of exact records.
bool WriteChannel(FILE* pFile, const CChannel8& ch, CLosslessCodec& codec, LAYER_PIXELS ePixels)
{
    return ePixels == LAYER_PIXELS::Exact ? codec.EncodeExactChannel(&ch, pFile) : codec.EncodeChannel(&ch, pFile);
}

bool ReadChannel(FILE* pFile, CChannel8& ch, CLosslessCodec& codec, LAYER_PIXELS ePixels)
{
    return ePixels == LAYER_PIXELS::Exact ? codec.DecodeExactChannel(pFile, &ch) : codec.DecodeChannel(pFile, &ch);
}

// Fixed part of a mask record: name, offset x and y, canvas width and height as four 32-bit values
// (the 16 bytes), then the name again. The mask's channel follows.
bool WriteMask(FILE* pFile, const SEL_MASK& mask, CLosslessCodec& codec, LAYER_PIXELS ePixels)
{
    uint8_t rg[2 * MASK_NAME_BYTES + 16];
    PutWideField(rg, mask.m_szName, SEL_MASK_NAME_LEN);
    // Negative offsets survive the unsigned field: -5 is stored as 0xFFFFFFFB and the cast to
    // int32_t in ReadMask gives -5 back.
    PutU32(rg + MASK_NAME_BYTES, uint32_t(mask.m_ptOffset.x));
    PutU32(rg + MASK_NAME_BYTES + 4, uint32_t(mask.m_ptOffset.y));
    PutU32(rg + MASK_NAME_BYTES + 8, uint32_t(mask.m_sizeCavas.width));
    PutU32(rg + MASK_NAME_BYTES + 12, uint32_t(mask.m_sizeCavas.height));
    PutWideField(rg + MASK_NAME_BYTES + 16, mask.m_szName, SEL_MASK_NAME_LEN);
    return WriteBytes(pFile, rg, sizeof(rg)) && WriteChannel(pFile, mask.m_chMask, codec, ePixels);
}

bool ReadMask(FILE* pFile, SEL_MASK& mask, CLosslessCodec& codec, LAYER_PIXELS ePixels)
{
    uint8_t rg[2 * MASK_NAME_BYTES + 16];
    if (!ReadBytes(pFile, rg, sizeof(rg)))
        return false;
    mask.m_ptOffset = CPointI(int32_t(GetU32(rg + MASK_NAME_BYTES)), int32_t(GetU32(rg + MASK_NAME_BYTES + 4)));
    mask.m_sizeCavas =
        CSizeI(int32_t(GetU32(rg + MASK_NAME_BYTES + 8)), int32_t(GetU32(rg + MASK_NAME_BYTES + 12)));
    // The second copy of the name is the one kept.
    GetWideField(rg + MASK_NAME_BYTES + 16, mask.m_szName, SEL_MASK_NAME_LEN);
    return ReadChannel(pFile, mask.m_chMask, codec, ePixels);
}

// Fills a document that LoadDocument has already emptied and locked. It returns at the first
// failure with whatever was read so far still in place; LoadDocument clears that. A stream with no
// layers reads as None, since the shape is judged separately by CheckDocumentShape.
DOC_DAMAGE ReadDocument(COVDoc& doc, FILE* pFile, bool bWithMasks, LAYER_PIXELS ePixels)
{
    CLosslessCodec codec;
    uint8_t rgHead[DOC_HEAD_SIZE];
    // A file too short for the head counts as a bad head, not as a cut one.
    if (!ReadBytes(pFile, rgHead, DOC_HEAD_SIZE) || rgHead[HEAD_CHECK_AT] != DOC_HEAD_CHECK)
        return DOC_DAMAGE::Head;
    // Exact records are read only as exact records, and only they are.
    if ((rgHead[0] == DOC_HEAD_VERSION_EXACT) != (ePixels == LAYER_PIXELS::Exact))
        return DOC_DAMAGE::Head;
    std::vector<uint8_t> rgPath(DOC_PATH_BYTES);
    if (!ReadBytes(pFile, rgPath.data(), DOC_PATH_BYTES))
        return DOC_DAMAGE::Cut;
    GetWideField(rgPath.data(), doc.m_szPath, DOC_PATH_LEN);
    doc.m_sizeCavas = CSizeI(GetU16(rgHead + HEAD_WIDTH), GetU16(rgHead + HEAD_HEIGHT));
    if (rgHead[HEAD_SELECTION] && !ReadChannel(pFile, doc.m_chSelection, codec, ePixels))
        return DOC_DAMAGE::Record;
    for (int i = 0; i < rgHead[HEAD_MASKS]; ++i)
    {
        auto pMask = std::make_shared<SEL_MASK>();
        if (!ReadMask(pFile, *pMask, codec, ePixels))
            return DOC_DAMAGE::Record;
        // An unwanted mask is still decoded, because nothing here seeks and the layers start only
        // after the last mask.
        if (bWithMasks)
            doc.m_rgpMasks.push_back(pMask);
    }
    for (int i = 0; i < rgHead[HEAD_LAYERS]; ++i)
    {
        // The file ending exactly where a layer should start: the count claims more layers than were written.
        if (RemainingBytes(pFile) == 0)
            return DOC_DAMAGE::LayerCount;
        // With one to three bytes left the class cannot be read and the file counts as cut; with
        // none left the test above has already blamed the layer count.
        uint32_t nClassID = 0;
        if (!ReadU32(pFile, &nClassID))
            return DOC_DAMAGE::Cut;
        // The class number picks the type of object, which then reads its own record. A number
        // that yields no layer ends the read, as the length of its record is unknown here.
        std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(nClassID);
        if (!pLayer)
            return DOC_DAMAGE::Record;
        if (!pLayer->Serialize(pFile, true, ePixels))
            return DOC_DAMAGE::Record;
        doc.m_rgpLayers.push_back(pLayer);
    }
    // Done after the loop so that the layers exist when one is made current; skipped when there
    // are none.
    if (rgHead[HEAD_LAYERS] >= 1)
        doc.SetCurLayer(rgHead[HEAD_CURRENT]);
    doc.SetContentChangedFlag();
    return DOC_DAMAGE::None;
}

DOC_DAMAGE LoadDocument(COVDoc& doc, FILE* pFile, bool bWithMasks, LAYER_PIXELS ePixels)
{
    // Tested before anything is freed, so a null file leaves the document as it was.
    if (!pFile)
        return DOC_DAMAGE::Unreadable;
    if (bWithMasks)
        doc.Free();
    else
        doc.FreeLayers();
    DOC_DAMAGE eDamage;
    {
        std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
        // Running out of memory while reading is reported as a damaged record instead of leaving
        // as an exception.
        try
        {
            eDamage = ReadDocument(doc, pFile, bWithMasks, ePixels);
        }
        catch (const std::bad_alloc&)
        {
            eDamage = DOC_DAMAGE::Record;
        }
    }
    // A failed read leaves nothing half-read behind, not even the selection and masks a read without masks
    // would have kept.
    if (eDamage != DOC_DAMAGE::None)
        doc.Free();
    return eDamage;
}

// The farthest edge any layer reaches along one side (offset plus size, at least 0).
int LayerReach(const COVDoc& doc, bool bWidth)
{
    // Starting at 0 ignores layers that end left of or above the canvas: offset -50 with width 30
    // reaches -20 and does not count.
    int nReach = 0;
    for (const auto& pLayer : doc.m_rgpLayers)
        if (pLayer)
            nReach = std::max(nReach, bWidth ? pLayer->m_ptOffset.x + int(pLayer->m_Bmp.m_nWidth)
                                             : pLayer->m_ptOffset.y + int(pLayer->m_Bmp.m_nHeight));
    return nReach;
}

// With the limit of 20000, a side of 24000 passes if a layer reaches 24500 but fails if the
// farthest reaches 23000. A side of 0 fails whatever the layers do.
bool IsSoundSide(int nSide, int nReach)
{
    return nSide >= 1 && (nSide <= DOC_MAX_CANVAS_SIDE || nSide <= nReach);
}
} // namespace

DOC_DAMAGE ReadDocumentStream(COVDoc& doc, FILE* pFile, bool bWithMasks)
{
    return LoadDocument(doc, pFile, bWithMasks, LAYER_PIXELS::Compact);
}

// The version byte is not looked at, so this works for compact and exact streams alike. The file
// position moves past head and path; a caller that wants the whole document afterwards must go
// back first.
std::wstring ReadDocumentStreamPath(FILE* pFile)
{
    uint8_t rgHead[DOC_HEAD_SIZE];
    std::vector<uint8_t> rgPath(DOC_PATH_BYTES);
    if (!pFile || !ReadBytes(pFile, rgHead, DOC_HEAD_SIZE) || rgHead[HEAD_CHECK_AT] != DOC_HEAD_CHECK ||
        !ReadBytes(pFile, rgPath.data(), DOC_PATH_BYTES))
        return std::wstring();
    std::vector<wchar_t> szPath(DOC_PATH_LEN);
    GetWideField(rgPath.data(), szPath.data(), DOC_PATH_LEN);
    return std::wstring(szPath.data());
}

// Layers are tested first, so a document with neither layers nor a valid canvas reports NoLayer.
DOC_DAMAGE CheckDocumentShape(const COVDoc& doc)
{
    if (doc.m_rgpLayers.empty())
        return DOC_DAMAGE::NoLayer;
    if (!IsSoundSide(doc.m_sizeCavas.width, LayerReach(doc, true)) ||
        !IsSoundSide(doc.m_sizeCavas.height, LayerReach(doc, false)))
        return DOC_DAMAGE::Canvas;
    return DOC_DAMAGE::None;
}

bool COVDoc::Serialize(FILE* pFile, bool bLoad, bool bWithMasks)
{
    return Serialize(pFile, bLoad, bWithMasks, LAYER_PIXELS::Compact);
}

// Loading and saving must be given the same ePixels: a mismatch is refused at the head. A save
// that fails after FitsStream may leave part of a stream in the file.
bool COVDoc::Serialize(FILE* pFile, bool bLoad, bool bWithMasks, LAYER_PIXELS ePixels)
{
    if (!pFile)
        return false;
    if (bLoad)
        return LoadDocument(*this, pFile, bWithMasks, ePixels) == DOC_DAMAGE::None;

    // Held for the whole save, so the counts in the head still match the records written after it.
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    // Comes before the first byte is written and before the narrowing casts below, which rely on
    // its limits.
    if (!FitsStream(*this, bWithMasks))
        return false;
    CLosslessCodec codec;
    // The flag in the head and the channel after the path both follow this one value; if they
    // differed, the reader would take the selection's bytes for a mask or a layer.
    const bool bSelection = bWithMasks && m_chSelection.m_pBits;
    uint8_t rgHead[DOC_HEAD_SIZE] = {};
    rgHead[0] = ePixels == LAYER_PIXELS::Exact ? DOC_HEAD_VERSION_EXACT : DOC_HEAD_VERSION;
    rgHead[HEAD_CHECK_AT] = DOC_HEAD_CHECK;
    rgHead[HEAD_LAYERS] = uint8_t(m_rgpLayers.size());
    rgHead[HEAD_MASKS] = bWithMasks ? uint8_t(m_rgpMasks.size()) : 0;
    rgHead[HEAD_SELECTION] = bSelection ? 1 : 0;
    rgHead[HEAD_CURRENT] = uint8_t(m_nCurLayer);
    PutU16(rgHead + HEAD_WIDTH, uint16_t(m_sizeCavas.width));
    PutU16(rgHead + HEAD_HEIGHT, uint16_t(m_sizeCavas.height));
    std::vector<uint8_t> rgPath(DOC_PATH_BYTES);
    PutWideField(rgPath.data(), m_szPath, DOC_PATH_LEN);
    if (!WriteBytes(pFile, rgHead, DOC_HEAD_SIZE) || !WriteBytes(pFile, rgPath.data(), DOC_PATH_BYTES))
        return false;
    if (bSelection && !WriteChannel(pFile, m_chSelection, codec, ePixels))
        return false;
    if (bWithMasks)
        for (const auto& pMask : m_rgpMasks)
            if (!pMask || !WriteMask(pFile, *pMask, codec, ePixels))
                return false;
    // The class number goes in front of each record because the reader needs it to create the
    // layer before it can read it.
    for (const auto& pLayer : m_rgpLayers)
        if (!WriteU32(pFile, pLayer->m_nClassID) || !pLayer->Serialize(pFile, false, ePixels))
            return false;
    // Buffered bytes that cannot reach the file are a failed write too.
    return std::ferror(pFile) == 0;
}
