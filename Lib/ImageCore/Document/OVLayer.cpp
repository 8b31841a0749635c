// Layers: properties, bounding box, cropping, copying and the layer record of the document stream.
#include "Lib/ImageCore/Document/OVLayer.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/StreamIo.h"

// Keeps a layer's pixels, mask and properties, and turns them into a record and back. Writing
// fills a fixed head from the fields, then hands the image and the mask to the codec; reading
// empties the layer, checks the head, applies it and decodes in the same order. Freeing and record
// work run under the layer lock, while measuring, cropping and copying take no lock here, so the
// caller has to keep the layer still. New layers draw their ids from one shared counter, which
// reading can push forward.
int g_LayerID = 0;

namespace
{
// Byte offsets inside the layer head.
constexpr size_t HEAD_VERSION = 0;
constexpr size_t HEAD_CHECK_AT = 1;
constexpr size_t HEAD_X = 2;
constexpr size_t HEAD_Y = 4;
constexpr size_t HEAD_HAS_MASK = 6;
// The name takes 32 units of 4 bytes, so it ends at 8 + 128 = 136, where the opacity byte sits.
constexpr size_t HEAD_NAME = 8;
constexpr size_t HEAD_OPACITY = 136;
constexpr size_t HEAD_BLEND = 137;
constexpr size_t HEAD_VISIBLE = 138;
constexpr size_t HEAD_FLOATING = 139;
constexpr size_t HEAD_LAYER_ID = 140;

bool FitsI16(int v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}
} // namespace

COVLayer::COVLayer() : m_nLayerID(g_LayerID++)
{
}

COVLayer::~COVLayer()
{
    Free();
}

void COVLayer::Free()
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_chMask.Free();
    m_Bmp.Free();
}

// Calls must pair up on one thread: a recursive mutex counts its entries, and only the thread that
// owns it may unlock it.
void COVLayer::Lock(bool bEnter)
{
    if (bEnter)
        m_csLock.lock();
    else
        m_csLock.unlock();
}

CRectI COVLayer::GetRangeRect() const
{
    if (!m_Bmp.m_pBits)
        return CRectI();
    return CRectI(m_ptOffset.x, m_ptOffset.y, int(m_Bmp.m_nWidth), int(m_Bmp.m_nHeight));
}

CRectI COVLayer::GetBoundingBox() const
{
    const int nWidth = int(m_Bmp.m_nWidth), nHeight = int(m_Bmp.m_nHeight);
    // The edges start inside out, so the first visible pixel sets all four through min and max.
    int nLeft = nWidth, nTop = nHeight, nRight = 0, nBottom = 0;
    if (m_Bmp.m_pBits)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            const CPixel16* row = m_Bmp.GetBuffer(0, y);
            int x0 = 0;
            while (x0 < nWidth && row[x0].a == 0)
                ++x0;
            if (x0 == nWidth)
                continue;
            // This scan needs no bound: the pixel at x0 is known to be visible, so it stops there
            // at the latest.
            int x1 = nWidth - 1;
            while (row[x1].a == 0)
                --x1;
            nLeft = std::min(nLeft, x0);
            // Right and bottom lie one past the last visible pixel: columns 3 to 7 give left 3,
            // right 8 and width 5.
            nRight = std::max(nRight, x1 + 1);
            nTop = std::min(nTop, y);
            nBottom = std::max(nBottom, y + 1);
        }
    }
    return CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

bool COVLayer::OptimizeFloat()
{
    if (!m_bFloating)
        return true;
    if (!m_Bmp.m_pBits)
        return false;
    // A 100 x 80 image with no visible pixel gives (100, 80, -100, -80) here, so the box must be
    // normalised before its sizes are used.
    CRectI rcBox = GetBoundingBox();
    // A layer without any visible pixel keeps its whole image.
    NormalizeRect(rcBox);
    // The box cannot exceed the image, so full width and height mean there is no transparent
    // border to cut.
    if (rcBox.width >= int(m_Bmp.m_nWidth) && rcBox.height >= int(m_Bmp.m_nHeight))
        return true;
    CHalvicImage16 imgCrop;
    if (!imgCrop.Create(uint32_t(rcBox.width), uint32_t(rcBox.height)))
        return false;
    for (int row = 0; row < rcBox.height; ++row)
        std::copy_n(m_Bmp.GetBuffer(rcBox.x, rcBox.y + row), rcBox.width, imgCrop.GetBuffer(0, row));
    if (!m_Bmp.DuplicateFrom(&imgCrop))
        return false;
    // Moved only once the pixels are replaced, so the kept pixels stay in place on the canvas:
    // with offset 10 and box x 3, old column 3 becomes column 0 at offset 13.
    m_ptOffset.x += rcBox.x;
    m_ptOffset.y += rcBox.y;
    return true;
}

bool COVLayer::DuplicateFrom(const COVLayer* pOther)
{
    // The image goes first: if its copy fails, none of this layer's properties has changed yet.
    if (!pOther || !m_Bmp.DuplicateFrom(&pOther->m_Bmp))
        return false;
    m_bFloating = pOther->m_bFloating;
    m_bVisible = pOther->m_bVisible;
    if (pOther->m_chMask.m_pBits && pOther != this && !m_chMask.DuplicateFrom(&pOther->m_chMask))
        return false;
    m_nOpacity = pOther->m_nOpacity;
    m_nBlendMode = pOther->m_nBlendMode;
    m_ptOffset = pOther->m_ptOffset;
    std::copy_n(pOther->m_szName, LAYER_NAME_LEN, m_szName);
    m_szName[LAYER_NAME_LEN - 1] = 0;
    return true;
}

bool COVLayer::FillHead(uint8_t* pHead) const
{
    // Checked before the narrowing below, which would turn an offset of 40000 into -25536 on
    // reading.
    if (!FitsI16(m_ptOffset.x) || !FitsI16(m_ptOffset.y))
        return false;
    // Bytes that no field covers, such as byte 7, go out as zero instead of leftovers from the
    // caller's buffer.
    std::memset(pHead, 0, HEAD_SIZE);
    const bool bMask = m_chMask.m_pBits != nullptr;
    pHead[HEAD_VERSION] = bMask ? HEAD_VERSION_MASK : HEAD_VERSION_PLAIN;
    pHead[HEAD_CHECK_AT] = HEAD_CHECK;
    StreamIo::PutU16(pHead + HEAD_X, uint16_t(int16_t(m_ptOffset.x)));
    StreamIo::PutU16(pHead + HEAD_Y, uint16_t(int16_t(m_ptOffset.y)));
    pHead[HEAD_HAS_MASK] = bMask ? 1 : 0;
    StreamIo::PutWideField(pHead + HEAD_NAME, m_szName, LAYER_NAME_LEN);
    pHead[HEAD_OPACITY] = m_nOpacity;
    pHead[HEAD_BLEND] = m_nBlendMode;
    pHead[HEAD_VISIBLE] = m_bVisible;
    pHead[HEAD_FLOATING] = m_bFloating ? 1 : 0;
    StreamIo::PutU32(pHead + HEAD_LAYER_ID, uint32_t(m_nLayerID));
    return true;
}

void COVLayer::ApplyHeadProperties(const uint8_t* pHead)
{
    m_bFloating = pHead[HEAD_FLOATING] != 0;
    m_bVisible = pHead[HEAD_VISIBLE];
    m_nOpacity = pHead[HEAD_OPACITY];
    m_nBlendMode = pHead[HEAD_BLEND];
    // The int16_t step restores the sign: -5 is stored as 0xFFFB and would otherwise come back as
    // 65531.
    m_ptOffset.x = int16_t(StreamIo::GetU16(pHead + HEAD_X));
    m_ptOffset.y = int16_t(StreamIo::GetU16(pHead + HEAD_Y));
    StreamIo::GetWideField(pHead + HEAD_NAME, m_szName, LAYER_NAME_LEN);
}

bool COVLayer::Serialize(FILE* pFile, bool bLoad, LAYER_PIXELS ePixels)
{
    const bool bExact = ePixels == LAYER_PIXELS::Exact;
    CLosslessCodec codec;
    uint8_t rgHead[HEAD_SIZE];
    if (!bLoad)
    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        if (!FillHead(rgHead) || !StreamIo::WriteBytes(pFile, rgHead, HEAD_SIZE) ||
            !(bExact ? codec.EncodeExact(&m_Bmp, pFile) : codec.Encode(&m_Bmp, pFile)))
            return false;
        // The version byte already written decides whether a mask follows, so the record's shape
        // agrees with its head.
        return rgHead[HEAD_VERSION] != HEAD_VERSION_MASK ||
               (bExact ? codec.EncodeExactChannel(&m_chMask, pFile) : codec.EncodeChannel(&m_chMask, pFile));
    }

    // Emptied first, so that an earlier mask cannot survive a record that carries none.
    Free();
    bool bOk;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        bOk = StreamIo::ReadBytes(pFile, rgHead, HEAD_SIZE) && rgHead[HEAD_CHECK_AT] == HEAD_CHECK;
        if (bOk)
        {
            ApplyHeadProperties(rgHead);
            m_nLayerID = int(StreamIo::GetU32(rgHead + HEAD_LAYER_ID));
            // Later layers must not reuse a stored id (compared as unsigned, as ids are handed out counting up).
            const uint32_t nNext = uint32_t(m_nLayerID) + 1;
            // With the counter at 10, a stored id of 41 raises it to 42, while a stored 5 leaves
            // it at 10.
            if (nNext > uint32_t(g_LayerID))
                g_LayerID = int(nNext);
            bOk = bExact ? codec.DecodeExact(pFile, &m_Bmp) : codec.Decode(pFile, &m_Bmp);
            // Version 2 carries the mask; older records (version 1) have none, whatever their has-mask byte says.
            if (bOk && rgHead[HEAD_VERSION] == HEAD_VERSION_MASK)
                bOk = bExact ? codec.DecodeExactChannel(pFile, &m_chMask) : codec.DecodeChannel(pFile, &m_chMask);
        }
    }
    // The image may be decoded although its mask failed. Freeing drops both, but properties
    // already taken from the head stay.
    if (!bOk)
        Free();
    return bOk;
}
