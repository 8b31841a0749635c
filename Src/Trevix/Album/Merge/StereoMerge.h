// CStereoMerge: the album's stereo pair engine behind the stereo merge dialog, free of any window. It holds the two
// photos of a pair (loaded at full size), aligns the second view to the reference around a block of the scene by the
// smallest sum of absolute differences, builds the red/blue anaglyph and side-by-side previews, and writes both views
// cropped to their common area into one multi-picture (MPO) file.
//
// The reference view is the left one: the first image of the file, the red of the anaglyph and the left half of the
// side-by-side picture. The offset (dx, dy) says that the second view's pixel (x + dx, y + dy) shows what the
// reference shows at (x, y). One caller at a time; the alignment and the encoding run strips on the helper pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

class CStereoMerge
{
public:
    static constexpr int JPEG_QUALITY = 92;
    // The block half-size is the photo's short side over this, and at least MIN_BLOCK_HALF.
    static constexpr int BLOCK_HALF_DIVISOR = 200;
    static constexpr int MIN_BLOCK_HALF = 4;
    // The search radius is the short side over this; the sampling step the block half-size over SAMPLE_DIVISOR.
    static constexpr int SEARCH_RADIUS_DIVISOR = 16;
    static constexpr int SAMPLE_DIVISOR = 16;
    // Point samples a side of every preview pixel.
    static constexpr int PREVIEW_SAMPLES = 3;

    CStereoMerge() = default;
    CStereoMerge(const CStereoMerge&) = delete;
    CStereoMerge& operator=(const CStereoMerge&) = delete;

    // Loads both photos at full size and runs the first alignment; keeps the first photo's folder and its name with
    // the extension "mpo" for the save dialog. False when a photo cannot be loaded or the sizes differ.
    bool AddImage(const wchar_t* pszLeftPath, const wchar_t* pszRightPath);
    // The same for photos already in memory: the first becomes the reference; the block is centred, the offset
    // reset to (0, 0) and aligned. False (nothing kept) for an empty photo or different sizes.
    bool SetPair(std::unique_ptr<CHalvicImage8> pFirst, std::unique_ptr<CHalvicImage8> pSecond);

    // Finds the offset for the current block. Candidates run over the window of the search radius around the block,
    // rows top to bottom, each left to right; the first of strictly smallest cost wins. Without a candidate (or when
    // the job is stopped) the offset keeps its value.
    void AlignPhotos();
    // The cost alignment gives the block of the reference placed at (x, y) of the second view: the sum of
    // |dR| + |dG| + |dB| over the block's pixels taken every nStep rows and columns. UINT64_MAX when the block or
    // its place lies outside a view.
    static uint64_t BlockCost(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second,
                              int x, int y, int nStep);
    // The block becomes the square of the block size centred on (x, y) of the reference, kept inside the view.
    void SetBlockCentre(int x, int y);
    // Exchanges the two views and negates the offset.
    void Swap();

    // The common area for views of nWidth x nHeight and the offset: in the reference and in the second view.
    static void OverlapRects(int nWidth, int nHeight, int dx, int dy, CRectI* pReference, CRectI* pSecond);
    void GetOverlap(CRectI* pReference, CRectI* pSecond) const;

    // Builds the display picture for a preview area of nAreaWidth x nAreaHeight in the current mode and the
    // rectangle where it lies in the area (in side-by-side mode only its left, reference half). False when there is
    // no pair or no common area; the outputs are then untouched.
    bool BuildPreview(int nAreaWidth, int nAreaHeight, CHalvicImage8* pDisplay, CRectI* pDisplayRect) const;
    // True for a point of the display rectangle shrunk by a tenth of its width and height on each side: where a
    // click picks a new block.
    static bool IsPickPoint(const CPointI& pt, const CRectI& rcDisplay);
    // The reference point under a point of the display rectangle.
    CPointI DisplayToReference(const CPointI& pt, const CRectI& rcDisplay) const;

    // Copies the rectangle of the image into a new image and encodes it as JPEG of quality 92 into a new buffer
    // (delete[]) owned by the caller; null when the rectangle is empty or outside the image or encoding fails.
    static uint8_t* PrepareJpegBuffer(const CHalvicImage8* pImage, const CRectI& rc, unsigned* pLength);
    // Writes both views cropped to the common area as an MPO file, the MP segments taken from the template file.
    // False on any failure (no pair, encoding, the template missing or not splitting, a JPEG without the expected
    // head or quantisation table, the file not written); an existing file is then left as it was.
    bool SaveMPO(const wchar_t* pszPath) const;

    void SetTemplatePath(const std::wstring& szPath) { m_szTemplatePath = szPath; }
    void SetAnaglyph(bool bAnaglyph) { m_bAnaglyph = bAnaglyph; }
    bool IsAnaglyph() const { return m_bAnaglyph; }
    void SetOffset(int dx, int dy) { m_nDx = dx, m_nDy = dy; }
    int OffsetX() const { return m_nDx; }
    int OffsetY() const { return m_nDy; }
    const CRectI& Block() const { return m_rcBlock; }
    int BlockHalf() const { return m_nHalf; }
    const CHalvicImage8* Reference() const { return m_pReference; }
    const CHalvicImage8* SecondView() const { return m_pSecondView; }
    const std::wstring& Folder() const { return m_szFolder; }
    const std::wstring& FileName() const { return m_szFileName; }

private:
    std::unique_ptr<CHalvicImage8> m_pFirst;
    std::unique_ptr<CHalvicImage8> m_pSecond;
    CHalvicImage8* m_pReference = nullptr;
    CHalvicImage8* m_pSecondView = nullptr;
    CRectI m_rcBlock;
    int m_nHalf = MIN_BLOCK_HALF;
    int m_nDx = 0;
    int m_nDy = 0;
    bool m_bAnaglyph = true;
    std::wstring m_szFolder;
    std::wstring m_szFileName;
    std::wstring m_szTemplatePath;
};
