// The PNG save job: dither, encode with the encoder's strip progress, write unless cancelled.
#include "Src/Dialogs/Save/PngSaveJob.h"

#include <utility>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/ProgDlg.h"

CPngSaveJob::CPngSaveJob(std::wstring szPath, std::recursive_mutex* pLock)
    : m_szPath(std::move(szPath)), m_pLock(pLock)
{
}

bool CPngSaveJob::DoAlgorithm()
{
    return m_pSrcImage != nullptr && Save(*m_pSrcImage);
}

bool CPngSaveJob::Save(const CHalvicImage16& source)
{
    m_nResult = PngSaveResult::ConvertFailed;
    CHalvicImage8 image;
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (m_pLock)
            lock = std::unique_lock<std::recursive_mutex>(*m_pLock);
        const auto fnDithered = [this](int nDone) { SetProgress(DITHER_END * nDone / 100); };
        if (!source.To8BitWithDither(&image, COLOR_SPACE_SRGB, fnDithered))
            return false;
    }
    if (AssertAbort())
    {
        m_nResult = PngSaveResult::Cancelled;
        return false;
    }
    // The encoder tells the share of its strips done and stops at the first one after a cancel; the file is written
    // once every strip is done.
    bool bCancelled = false;
    const bool bWritten = image.SaveToFile(m_szPath.c_str(), true, [&](int nDone) {
        SetProgress(DITHER_END + (ENCODE_END - DITHER_END) * nDone / 100);
        bCancelled = AssertAbort();
        return !bCancelled;
    });
    if (bCancelled)
    {
        m_nResult = PngSaveResult::Cancelled;
        return false;
    }
    m_nResult = bWritten ? PngSaveResult::Saved : PngSaveResult::WriteFailed;
    if (bWritten)
        SetProgress(100);
    return bWritten;
}

PngSaveResult SavePngWithProgress(const CHalvicImage16& source, const std::wstring& szPath, const wchar_t* pszTitle,
                                  std::recursive_mutex* pLock)
{
    CPngSaveJob job(szPath, pLock);
    if (!CAlgorithmDialog::GetWorker())
    {
        job.Save(source);
        return job.Result();
    }
    // The job's own result tells what became of the file, whatever the box ended with: a cancel that comes after the
    // write leaves it saved. A box that could not be made leaves the job unrun, a failure.
    ProgressBoxReading(CAlgorithmJob(job), pszTitle, &source);
    return job.Result();
}
