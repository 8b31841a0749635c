// Saving a 16-bit image as a PNG with its alpha on the algorithm worker, behind the progress box: dithering and
// encoding a photo of tens of megapixels takes a second or more, which the user watches in the box and may cancel.
// The file is written only when the save was not cancelled by the end of the encoding, and then whole through a temp
// file, so a cancelled or failed save leaves a file of that name as it was.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "Src/Algorithm/Framework/Algorithm.h"

class CHalvicImage16;

enum class PngSaveResult
{
    Saved,
    Cancelled,
    ConvertFailed, // the 8-bit copy could not be made, or the job never ran
    WriteFailed    // encoding or writing the file failed
};

class CPngSaveJob : public CAlgorithm
{
public:
    // Progress: the dither runs up to DITHER_END percent, the encoding up to ENCODE_END, the write to 100.
    static constexpr int DITHER_END = 25;
    static constexpr int ENCODE_END = 95;

    // pLock (may be null) is held while the source is read.
    CPngSaveJob(std::wstring szPath, std::recursive_mutex* pLock);

    // Saves the source image the worker hands the job.
    bool DoAlgorithm() override;
    // The whole save of source on the calling thread. True when the file was written.
    bool Save(const CHalvicImage16& source);
    PngSaveResult Result() const { return m_nResult; }

private:
    std::wstring m_szPath;
    std::recursive_mutex* m_pLock;
    std::atomic<PngSaveResult> m_nResult{PngSaveResult::ConvertFailed};
};

// Saves source as the PNG szPath: behind the progress box titled pszTitle when the program has an algorithm worker,
// on this thread otherwise (tools and tests without one). pLock as above. Main thread.
PngSaveResult SavePngWithProgress(const CHalvicImage16& source, const std::wstring& szPath, const wchar_t* pszTitle,
                                  std::recursive_mutex* pLock);
