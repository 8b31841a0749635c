// The layered document an editor page edits: canvas size, layer stack (index 0 at the bottom), current layer,
// selection, saved selection masks and source path, with a recursive lock. Changed on the main thread; whole-list
// changes and the stream hold the document lock, taken before any layer's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/Document/SelMask.h"
#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"

constexpr int DOC_PATH_LEN = 1024;
// Limits of the stream's head fields.
constexpr int DOC_MAX_LAYERS = 255;
constexpr int DOC_MAX_MASKS = 255;
constexpr int DOC_MAX_SIDE = 65535;
// Size of the document head and of the path field in the stream.
constexpr size_t DOC_HEAD_SIZE = 10;
constexpr size_t DOC_PATH_BYTES = 4 * DOC_PATH_LEN;

class COVDoc
{
public:
    wchar_t m_szPath[DOC_PATH_LEN] = {};  // photo or project the document came from; empty when made in memory
    // Content or current layer changed since the view last rebuilt. Set on the main thread, taken by the render
    // thread: atomic.
    // 0 unchanged, CHANGED_WHOLE, or CHANGED_AREA (only the pixels of the changed area).
    static constexpr uint8_t CHANGED_WHOLE = 1;
    static constexpr uint8_t CHANGED_AREA = 2;
    std::atomic<uint8_t> m_bChanged{0};
    CChannel8 m_chSelection;              // canvas-sized; no plane when nothing is selected
    std::vector<std::shared_ptr<COVLayer>> m_rgpLayers; // bottom first
    std::vector<std::shared_ptr<SEL_MASK>> m_rgpMasks;  // in the order they were saved
    CSizeI m_sizeCavas;
    int m_nCurLayer = -1;                 // -1 only while there are no layers
    std::recursive_mutex m_csLock;

    COVDoc() = default;
    virtual ~COVDoc();
    COVDoc(const COVDoc&) = delete;
    COVDoc& operator=(const COVDoc&) = delete;

    // Under the lock: drops layers, saved masks and selection; canvas size and path stay.
    void Free();
    // Under the lock: drops the layers only.
    void FreeLayers();
    void Lock(bool bEnter);
    void SetContentChangedFlag() { m_bChanged = CHANGED_WHOLE; }
    // Main thread: only the layer pixels inside rcArea (document pixels) changed; empty: none did (only the
    // selection moved, say). Sets the changed flag unless a whole change is flagged already, and adds rcArea to the
    // changed area the view takes with TakeChangedArea.
    void SetAreaChangedFlag(const CRectI& rcArea);
    // Clears the flag; whether it was set. A whole change taken is remembered for TakeChangedArea.
    bool TakeContentChangedFlag();
    // Main thread, when the view rebuilds after a change: true, with *pArea the union of the areas flagged since the
    // last call (empty when none), when every change since then came with an area; false when a whole change was
    // flagged meanwhile (taken or not) or the document was freed. Clears the area and the remembered whole change.
    bool TakeChangedArea(CRectI* pArea);

    int GetLayerCount() const { return int(m_rgpLayers.size()); }
    // Empty pointer for an index outside the stack.
    std::shared_ptr<COVLayer> GetLayer(int i) const;
    std::shared_ptr<COVLayer> GetCurLayer() const;
    CHalvicImage16* GetCurImage() const;
    // The selection when it has a plane, else null.
    CChannel8* GetCurSelection();
    // Clamps into 0..count - 1 (-1 without layers); a change sets the changed flag.
    void SetCurLayer(int i);
    int GetLayerIndexByImage(const CHalvicImage16* pImage) const;
    bool IsValidLayer(const COVLayer* pLayer) const;

    // Adds a layer holding a copy of the image. On an empty document it becomes the background (not floating, at
    // 0,0, canvas = image size) and the result is 1; otherwise it is centred, floating, inserted after index
    // nAfter (-1: on top) and made current; the result is its index + 1. 0 on failure (document unchanged).
    int AddImageLayer(const CHalvicImage16* pImage, const wchar_t* pszName, int nAfter);
    // Removes layer i and frees its pixels, so holders of stale references see an empty layer.
    void DeleteLayer(int i);
    // Merges layer i into layer i - 1. Both layers' opacities are folded into the merged alpha and the merged
    // layer gets opacity 255. The rows are merged in strips on the helper pool. True also when nothing was to be
    // merged; false when memory is short or the running job was stopped (unchanged).
    bool MergeDownLayer(int i);
    // Composites one layer onto a canvas-sized image with its blend mode and opacity; the destination's alpha
    // is not changed.
    void MergeLayerToBitmap(CHalvicImage16* pDest, const COVLayer* pLayer) const;
    // The flattened document on a background of pxBackground (its alpha stays everywhere). False also when the
    // job it runs in was stopped midway.
    bool GetFlatImage(CHalvicImage16* pDest, bool bVisibleOnly, CPixel16 pxBackground) const;
    // Deep copy of another document; the copy's layers get new ids. False leaves a partial copy to discard.
    bool DuplicateFrom(const COVDoc* pOther);

    // The document stream at the file's current position: written when bLoad is false, read when it is true.
    // Without masks the selection and saved masks are neither written nor replaced on reading. A failed read
    // leaves the document empty (Free); a write fails on anything beyond the stream's limits.
    virtual bool Serialize(FILE* pFile, bool bLoad, bool bWithMasks);
    // The same stream with the layers' pixels in the given image record. A stream of exact records says so in its
    // head and is read only when exact records are asked for (and only it then); only the page memory writes and
    // reads such streams.
    bool Serialize(FILE* pFile, bool bLoad, bool bWithMasks, LAYER_PIXELS ePixels);

    // A photo or camera raw file as the document's only layer; the results and rules of ::LoadFromFlatFile
    // (Codec/DocFromFile.h), which does the work.
    int LoadFromFlatFile(const wchar_t* pszPath);

private:
    std::atomic<bool> m_bWholeChangeTaken{false}; // a whole change was taken (or the document freed) since the last
                                                  // TakeChangedArea; set before the flag is cleared
    CRectI m_rcChangedArea;                       // main thread; width 0 while no pixel is known changed
};
