// One layer of a layered document: a 16-bit image placed at an offset on the canvas, with a mask channel, a name,
// opacity, blend mode and flags. Layers are made only through CreateLayerByClassID; documents, panels, tools and
// the undo store share them through shared pointers. The layer lock is recursive and taken after the document's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

constexpr int LAYER_NAME_LEN = 32;
constexpr uint32_t LAYER_CLASS_IMAGE = 0;
constexpr uint32_t LAYER_CLASS_TEXT = 1;

// Which 16-bit image record a layer record carries: the compact one of project files and the undo store, or the
// exact one of the page memory, which gives every pixel back bit for bit (its layer mask then goes in an exact
// channel record too).
enum class LAYER_PIXELS
{
    Compact,
    Exact,
};

// The next layer id: each new layer takes it and counts it up; a layer read from a stream raises it past its own
// id. Never reset, so ids stay unique across the documents of a run. Main thread only.
extern int g_LayerID;

class COVLayer
{
public:
    // The 144-byte layer head of the document stream and the undo store.
    static constexpr size_t HEAD_SIZE = 144;
    static constexpr uint8_t HEAD_CHECK = 0x8E;  // byte 1
    // Byte 0: the record's version. 1: the image record only; 2: a channel record with the layer mask follows it.
    static constexpr uint8_t HEAD_VERSION_PLAIN = 1;
    static constexpr uint8_t HEAD_VERSION_MASK = 2;

    CPointI m_ptOffset;                        // canvas position of the image's top-left pixel; may be negative
    CChannel8 m_chMask;                        // the layer mask; no plane unless a tool gave the layer one
    wchar_t m_szName[LAYER_NAME_LEN] = {};
    uint8_t m_nOpacity = 255;                  // 0..255
    uint8_t m_nBlendMode = 0;                  // BlendPixel mode, 0 normal
    uint8_t m_bVisible = 1;
    uint8_t m_bFloating = 1;                   // 0 only for a document's background layer
    uint32_t m_nClassID = LAYER_CLASS_IMAGE;   // bit 0 set: text layer
    int m_nLayerID = 0;
    std::recursive_mutex m_csLock;
    CHalvicImage16 m_Bmp;

    COVLayer();
    virtual ~COVLayer();
    COVLayer(const COVLayer&) = delete;
    COVLayer& operator=(const COVLayer&) = delete;

    // The canvas pixels the image covers.
    CRectI GetCanvasRect() const
    {
        return CRectI(m_ptOffset.x, m_ptOffset.y, int(m_Bmp.m_nWidth), int(m_Bmp.m_nHeight));
    }
    // Under the layer lock: frees the mask and the image.
    void Free();
    void Lock(bool bEnter);
    bool IsTextLayer() const { return (m_nClassID & 1) != 0; }

    // The layer's rectangle on the canvas; (0, 0, 0, 0) when the image has no pixels.
    CRectI GetRangeRect() const;
    // In layer coordinates, the smallest rectangle holding every pixel with alpha above 0; without such a pixel
    // the empty start rectangle (left = width, top = height, right = bottom = 0).
    CRectI GetBoundingBox() const;
    // Crops a floating layer to its bounding box and moves the offset with it. True for a non-floating layer and
    // when nothing needs cropping; false for a floating layer without pixels or a failed copy (layer unchanged).
    bool OptimizeFloat();

    // Copies image, flags, mask (only when the other has one), opacity, blend mode, offset and name; class id and
    // layer id stay. False when a copy fails.
    virtual bool DuplicateFrom(const COVLayer* pOther);
    // Writes (bLoad false) or reads (bLoad true) the layer record: head, 16-bit image record (compact or exact, as
    // asked: the record does not say which) and, with version 2, the mask's channel record. A failed read leaves
    // the layer empty. Writing fails for an offset outside -32768..32767 or an image the codec refuses.
    virtual bool Serialize(FILE* pFile, bool bLoad, LAYER_PIXELS ePixels);
    // The record with the compact image record (the layer's own record: a call qualified with a base class still
    // writes the whole record of the layer's class).
    bool Serialize(FILE* pFile, bool bLoad) { return Serialize(pFile, bLoad, LAYER_PIXELS::Compact); }

    // The head with every field filled from this layer (version, check byte, offset, has-mask, name, opacity,
    // blend mode, visible, floating, layer id). False when the offset does not fit the 16-bit fields.
    bool FillHead(uint8_t* pHead) const;
    // Takes floating, visible, opacity, blend mode, offset and name from a head (check bytes, has-mask and
    // layer id are not used), as the undo store restores properties.
    void ApplyHeadProperties(const uint8_t* pHead);
};
