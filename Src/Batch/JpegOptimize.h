// CJpegOptimize: writes one 8-bit image as a JPEG under the export rules of a JPEG_OPTIMIZE_PARAM record: a pixel-size
// limit, a soft pre-blur, denoising of faint luminance detail, a luminance table derived from the image, no chroma
// subsampling for pictures with fine colour detail, and a file-size target met by lowering the quality or by
// shrinking the picture. Trial encodings stay in memory; only the final write touches the disk, through a temp file
// and a rename, so a failed run never leaves a damaged file. An algorithm of the worker (or called directly); the
// caller keeps the record and its images untouched until the run ends. Without wx or sprites: the saving dialogs and
// the batch use it, and its tests need no display.
#pragma once

#include <cstdint>
#include <memory>

#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Batch/JpegPreset.h"

class CHalvicImage8;

// The JPEG standard luminance quantisation table (ISO/IEC 10918-1 Annex K, Table K.1), natural order.
extern const uint32_t std_luminance_quant_tbl[64];

// File-size control of nPolicy.
constexpr uint8_t JPEG_POLICY_NONE = 0;
constexpr uint8_t JPEG_POLICY_SHRINK = 1;
constexpr uint8_t JPEG_POLICY_QUALITY = 2;

class CJpegOptimize : public CAlgorithm
{
public:
    // The record of a run.
    using _PARAM_ = JPEG_OPTIMIZE_PARAM;

    // Rounds of the shrinking search before it gives up, and the short side below which it stops shrinking.
    static constexpr int SHRINK_MAX_ROUNDS = 24;
    static constexpr int SHRINK_MIN_SIDE = 16;
    // Smallest side the pixel-count limit leaves (unless the picture is already smaller).
    static constexpr int PIXEL_LIMIT_MIN_SIDE = 10;

    CJpegOptimize();
    ~CJpegOptimize() override;

    // m_pParam points to a JPEG_OPTIMIZE_PARAM, copied whole at the start. False, with no file written, when a step
    // fails; true after an abort before the encoding (nothing written) and after a run that wrote or measured.
    bool DoAlgorithm() override;

    // True when the picture has fine colour detail that chroma subsampling would smear (or is under 4 pixels on a
    // side).
    static bool NeedHighQualityColor(const CHalvicImage8& image);
    // The size the pixel-size limit (kind 1 width, 2 height, 3 long side, 4 pixel count) gives a w x h picture; any
    // other kind or a limit of 0 or less leaves it.
    static void LimitedSize(int nKind, int nLimit, int w, int h, int& rWidth, int& rHeight);
    // Shrinks the 63 AC coefficients (zigzag order) of one luminance block towards zero, more in dark and bright
    // blocks; the DC and zero coefficients stay, no magnitude grows.
    static void QuantBlock(int16_t* pCoefficients);
    // The luminance table (natural order) from the mean |coefficient| of each zigzag position (position 0 unused):
    // the standard entry scaled by the largest mean over this position's mean and its frequency radius, 1..255.
    static void GetOptQTable(const uint32_t* pAverages, uint32_t* pTable);

    // Whether trial encodings are decoded into the work image (the default), so that it shows what the file will look
    // like. A caller that only wants the file (the batch) turns this off: the work image then keeps the prepared
    // picture, while the sizes, the choices and the written file stay the same.
    void SetDecodeTrials(bool bDecode) { m_bDecodeTrials = bDecode; }

    // Byte size of the last trial encoding (the expected file size).
    uint32_t GetTrialSize() const { return m_nTrialSize; }
    // The quality the search chose (0: the record's quality was used).
    int GetChosenQuality() const { return m_nChosenQuality; }
    // True when the last encoding used the encoder's standard tables rather than the adaptive table.
    bool UsesStandardTable() const { return m_bStdTable != 0; }
    const uint32_t* GetAdaptiveTable() const { return m_rgOptTable; }

protected:
    // Encodes image in memory at nQuality (above 100: without chroma subsampling) with or without the adaptive table;
    // the bytes (delete[]) into *ppBytes and their count, 0 on failure. Virtual so tests can count or fail trials.
    virtual uint32_t EncodeInMemory(const CHalvicImage8& image, int nQuality, bool bAdaptive, uint8_t** ppBytes);
    // Writes image to the record's path at nQuality (the kept trial bytes when they are that encoding); virtual so
    // tests can fail the write.
    virtual bool WriteFile(const CHalvicImage8& image, int nQuality, bool bAdaptive);

private:
    bool CheckSize();
    bool Blur();
    void DynamicQuant();
    bool TestJpegSave();
    bool QualiySizeControl(CHalvicImage8& image);
    bool ImageSizeControl(CHalvicImage8& image);
    bool FinalSave(const CHalvicImage8& image);
    // Encodes src at nQuality (with or without the adaptive table) and decodes the bytes into dst (which may be src:
    // what the file will look like) when trials are decoded; the byte count, 0 on failure. pBytes (may be null)
    // receives the bytes.
    uint32_t TestSave(const CHalvicImage8& src, CHalvicImage8& dst, int nQuality, bool bAdaptive,
                      std::unique_ptr<uint8_t[]>* pBytes = nullptr);
    // Keeps the bytes of the trial that encoded the picture the write will store, at nQuality with or without the
    // adaptive table, so the write need not encode it again.
    void KeepFileBytes(std::unique_ptr<uint8_t[]> pBytes, uint32_t nSize, int nQuality, bool bAdaptive);
    // Encodes image at nQuality and keeps the bytes in pBytes; their count, 0 on failure.
    uint32_t EncodeTrial(const CHalvicImage8& image, int nQuality, bool bAdaptive, std::unique_ptr<uint8_t[]>& pBytes);
    int EncoderQuality(int nQuality) const;
    // The 16-bit source resized to nWidth x nHeight by the advanced reduction and dithered into out.
    bool ResizeSource(const CHalvicImage16& source, int nWidth, int nHeight, CHalvicImage8& out) const;

    JPEG_OPTIMIZE_PARAM m_Param;
    uint8_t m_bStdTable = 0;
    uint32_t m_nTrialSize = 0;
    int32_t m_nChosenQuality = 0;
    uint32_t m_rgOptTable[64];
    bool m_bDecodeTrials = true;
    // The kept trial: its bytes, their count, the encoder quality and the table they were made with.
    std::unique_ptr<uint8_t[]> m_pFileBytes;
    uint32_t m_nFileBytes = 0;
    int m_nFileBytesQuality = 0;
    bool m_bFileBytesAdaptive = false;
};
