// The batch runner: the file list, the per-file road load -> scheme -> save -> metadata, and the batch's end.
#include "Src/Batch/BatchRunner.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/Pixel/DitherTiles.h"
#include "Lib/ImageCore/PlaneKeeper.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Batch/FolderWatchSwitch.h"

namespace
{
// The message box's Yes button.
constexpr int ANSWER_YES = 5103;
// The list reserves room for this many entries at once.
constexpr size_t INITIAL_CAPACITY = 32;

// Copies at most nField - 1 characters and terminates.
void CopyField(wchar_t* pszField, size_t nField, const std::wstring& sz)
{
    const size_t n = std::min(sz.size(), nField - 1);
    std::wmemcpy(pszField, sz.c_str(), n);
    pszField[n] = 0;
}

// An error about one entry: the text of the key with the entry's name as its argument, icon 3, OK.
void ShowEntryError(const char* pszKey, const wchar_t* pszName)
{
    ShowDialogMessage(FormatWithText(Str(pszKey), pszName), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}
} // namespace

BATCH_FILE::BATCH_FILE() : pThumb(std::make_unique<CHalvicImage8>())
{
}

CBatchRunner::CBatchRunner(IBatchRunnerHost* pHost) : m_pHost(pHost), m_pMeta(std::make_unique<CMetaData>())
{
    m_rgFiles.reserve(INITIAL_CAPACITY);
    // Only the files matter here: nobody looks at the optimiser's picture of what a file will look like.
    m_Jpeg.SetDecodeTrials(false);
}

CBatchRunner::~CBatchRunner() = default;

// --- The list ---

bool CBatchRunner::IsListed(const std::wstring& szPath) const
{
    for (const BATCH_FILE& file : m_rgFiles)
        if (file.szPath[0] && IsSameBatchPath(file.szPath, szPath))
            return true;
    return false;
}

CBatchRunner::ADD_RESULT CBatchRunner::AddFile(const std::wstring& szPath)
{
    if (m_bBusy)
        return ADD_RESULT::BUSY;
    if (szPath.empty() || szPath.size() >= BATCH_ENTRY_PATH_LEN)
        return ADD_RESULT::INVALID;
    if (IsListed(szPath))
        return ADD_RESULT::DUPLICATE;
    if (m_rgFiles.size() >= BATCH_MAX_FILES)
        return ADD_RESULT::FULL;
    const size_t nSlash = szPath.find_last_of(L"/\\");
    BATCH_FILE file;
    CopyField(file.szName, BATCH_ENTRY_NAME_LEN, nSlash == std::wstring::npos ? szPath : szPath.substr(nSlash + 1));
    CopyField(file.szPath, BATCH_ENTRY_PATH_LEN, szPath);
    m_rgFiles.push_back(std::move(file));
    return ADD_RESULT::ADDED;
}

size_t CBatchRunner::AddFiles(const std::vector<std::wstring>& rgPaths)
{
    size_t nAdded = 0;
    bool bFull = false;
    for (const std::wstring& szPath : rgPaths)
    {
        const ADD_RESULT result = AddFile(szPath);
        nAdded += result == ADD_RESULT::ADDED;
        bFull = bFull || result == ADD_RESULT::FULL;
    }
    if (bFull)
        ShowDialogMessage(Str("BatTooManyFiles"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return nAdded;
}

CBatchRunner::ADD_RESULT CBatchRunner::AddEntry(const std::wstring& szName, const std::wstring& szPath,
                                                CHalvicImage16* pImage, bool bSkipScheme)
{
    if (m_bBusy)
        return ADD_RESULT::BUSY;
    if ((szPath.empty() && !pImage) || szPath.size() >= BATCH_ENTRY_PATH_LEN)
        return ADD_RESULT::INVALID;
    if (!szPath.empty() && IsListed(szPath))
        return ADD_RESULT::DUPLICATE;
    if (m_rgFiles.size() >= BATCH_MAX_FILES)
        return ADD_RESULT::FULL;
    BATCH_FILE file;
    // A name too long for the field ends in two dots, so the list shows that it was cut.
    if (szName.size() >= BATCH_ENTRY_NAME_LEN - 1)
        CopyField(file.szName, BATCH_ENTRY_NAME_LEN, szName.substr(0, BATCH_ENTRY_NAME_LEN - 3) + L"..");
    else
        CopyField(file.szName, BATCH_ENTRY_NAME_LEN, szName);
    CopyField(file.szPath, BATCH_ENTRY_PATH_LEN, szPath);
    file.pImage = pImage;
    file.bSkipScheme = bSkipScheme ? 1 : 0;
    m_rgFiles.push_back(std::move(file));
    return ADD_RESULT::ADDED;
}

bool CBatchRunner::RemoveFile(size_t nIndex)
{
    if (m_bBusy || nIndex >= m_rgFiles.size())
        return false;
    m_rgFiles.erase(m_rgFiles.begin() + static_cast<ptrdiff_t>(nIndex));
    return true;
}

int CBatchRunner::GetOverallPercent() const
{
    if (m_rgFiles.empty())
        return 0;
    return static_cast<int>((m_nCurrent * 100 + static_cast<size_t>(m_nCurrentPercent)) / m_rgFiles.size());
}

// --- Start, cancel, end ---

bool CBatchRunner::Start()
{
    if (m_bBusy)
        return false;
    // The affix becomes part of every file name: one that climbs out of the folder or names another folder would
    // write where the user never chose.
    if (!IsSafeBatchAffix(m_Settings.szAffix))
    {
        ShowDialogMessage(Str("BatBadAffix"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return false;
    }
    m_bBusy = true;
    m_nCurrent = 0;
    m_nCurrentPercent = 0;
    m_bOverwriteAsked = false;
    m_bCancelRequested = false;
    m_nReadAhead = NO_ENTRY;
    m_pPlaneKeeper = std::make_unique<CPlaneKeeper>();
    if (!m_pScheme)
        for (BATCH_FILE& file : m_rgFiles)
            file.bSkipScheme = 1;
    if (IFolderWatchSwitch* pSwitch = GetFolderWatchSwitch())
    {
        m_szSavedWatchDir = pSwitch->RemoveWatchDir();
        m_bWatcherTaken = true;
    }
    ProcessImage(0);
    return true;
}

bool CBatchRunner::Cancel()
{
    if (!m_bBusy)
        return false;
    m_bCancelRequested = true;
    return true;
}

void CBatchRunner::GiveBackWatcher()
{
    if (!m_bWatcherTaken)
        return;
    m_bWatcherTaken = false;
    if (IFolderWatchSwitch* pSwitch = GetFolderWatchSwitch())
    {
        pSwitch->ChangeWatchDir(m_szSavedWatchDir);
        pSwitch->RefreshCurDir();
    }
    m_szSavedWatchDir.clear();
}

void CBatchRunner::EndBatch(bool bCompleted)
{
    m_bBusy = false;
    m_pPlaneKeeper.reset();
    GiveBackWatcher();
    if (m_pHost)
        m_pHost->OnBatchEnd(bCompleted);
}

void CBatchRunner::StopBatch()
{
    m_bBusy = false;
    m_pPlaneKeeper.reset();
    m_nCurrentPercent = 0;
    // The files written so far are new in the watched folder: the album hears of them once, now.
    GiveBackWatcher();
    if (m_pHost)
        m_pHost->OnBatchStopped();
}

// --- One file ---

void CBatchRunner::SetStatus(size_t nIndex, int32_t nStatus)
{
    m_rgFiles[nIndex].nStatus = nStatus;
    if (m_pHost)
        m_pHost->OnFileChanged(nIndex);
}

void CBatchRunner::FinishFile(size_t nIndex, int32_t nStatus)
{
    BATCH_FILE& file = m_rgFiles[nIndex];
    // The working image holds the next file soon: the entry no longer refers to it.
    if (file.pImage == &m_Work)
        file.pImage = nullptr;
    SetStatus(nIndex, nStatus);
}

void CBatchRunner::FailFile(size_t nIndex, const char* pszKey)
{
    ShowEntryError(pszKey, m_rgFiles[nIndex].szName);
    FinishFile(nIndex, BATCH_STATUS_FAILED);
}

void CBatchRunner::ProcessImage(size_t nIndex)
{
    // Files that need no job (failed loads, skipped entries, PNG and BMP saves) go on in this loop rather than by
    // recursion, so a long list of them cannot deepen the stack.
    for (size_t i = nIndex;; ++i)
    {
        m_nCurrentPercent = 0;
        m_nCurrent = i;
        if (i >= m_rgFiles.size())
        {
            EndBatch(true);
            return;
        }
        if (m_bCancelRequested)
        {
            EndBatch(false);
            return;
        }
        if (m_rgFiles[i].nStatus != BATCH_STATUS_WAITING && m_rgFiles[i].nStatus != BATCH_STATUS_BUSY)
            continue;
        if (StartFile(i) == NEXT::WAIT)
            return;
    }
}

CBatchRunner::NEXT CBatchRunner::StartFile(size_t i)
{
    SetStatus(i, BATCH_STATUS_BUSY);
    m_szOutputPath.clear();
    BATCH_FILE& file = m_rgFiles[i];
    if (!file.pImage)
    {
        bool bLoaded = false;
        if (m_nReadAhead == i)
        {
            SwapPlanes(m_Work, m_Next);
            m_pMeta = std::move(m_pNextMeta);
            bLoaded = m_bReadAheadLoaded;
            m_nReadAhead = NO_ENTRY;
            m_nCurrentPercent = BATCH_LOADED_PERCENT;
        }
        else
            bLoaded = LoadFile(file.szPath);
        if (!bLoaded)
        {
            FailFile(i, "ErrOpeninbat");
            return NEXT::NEXT_FILE;
        }
        file.pImage = &m_Work;
        if (m_pHost)
            m_pHost->OnFileChanged(i);
    }
    else
    {
        // An entry that came with its image takes the metadata of its own source, never that of the file loaded
        // before it.
        ReadMetaData(file.szPath);
    }

    if (m_pScheme && !file.bSkipScheme)
    {
        m_Scheme.m_nBlendPercent = 100;
        m_Scheme.SetProgressInfo(nullptr, BATCH_LOADED_PERCENT, BATCH_SCHEME_END_PERCENT);
        m_pSaveSource = &m_Result;
        if (!m_pHost || !m_pHost->StartJob({m_Scheme, *m_pScheme}, file.pImage, &m_Result,
                                           BATCH_STEP_SCHEME + static_cast<int>(i)))
        {
            FailFile(i, "Errinbat");
            return NEXT::NEXT_FILE;
        }
        return NEXT::WAIT;
    }
    // Saved as it is: the save reads the entry's own image, no copy is made.
    m_pSaveSource = file.pImage;
    if (m_pHost)
    {
        m_pHost->PostStepEnd(BATCH_STEP_SCHEME + static_cast<int>(i));
        return NEXT::WAIT;
    }
    return SaveFile(i);
}

bool CBatchRunner::LoadFile(const wchar_t* pszPath)
{
    const bool bLoaded = LoadInto(pszPath, m_nCurrent, m_Work, m_pMeta);
    m_nCurrentPercent = BATCH_LOADED_PERCENT;
    return bLoaded;
}

bool CBatchRunner::LoadInto(const wchar_t* pszPath, size_t nIndex, CHalvicImage16& image,
                            std::unique_ptr<CMetaData>& pMeta)
{
    pMeta = std::make_unique<CMetaData>();
    // Through the runner's 8-bit load image: a photo of the last one's size reuses both planes.
    const bool bLoaded = LoadFlatPicture(pszPath, &image, &m_Load8) != FLAT_LOAD_FAILED && image.m_pBits != nullptr;
    if (bLoaded)
        pMeta = MetaDataFor(pszPath, nIndex);
    return bLoaded;
}

void CBatchRunner::ReadAhead(size_t nIndex)
{
    m_nReadAhead = NO_ENTRY;
    size_t k = nIndex + 1;
    while (k < m_rgFiles.size() && m_rgFiles[k].nStatus != BATCH_STATUS_WAITING &&
           m_rgFiles[k].nStatus != BATCH_STATUS_BUSY)
        ++k;
    if (k >= m_rgFiles.size() || m_bCancelRequested)
        return;
    const BATCH_FILE& file = m_rgFiles[k];
    if (file.pImage || !file.szPath[0] || IsSameBatchPath(file.szPath, m_szOutputPath))
        return;
    m_bReadAheadLoaded = LoadInto(file.szPath, k, m_Next, m_pNextMeta);
    m_nReadAhead = k;
}

void CBatchRunner::ReadMetaData(const wchar_t* pszPath)
{
    m_pMeta = MetaDataFor(pszPath, m_nCurrent);
}

std::unique_ptr<CMetaData> CBatchRunner::MetaDataFor(const wchar_t* pszPath, size_t nIndex) const
{
    auto pMeta = std::make_unique<CMetaData>();
    if (!*pszPath)
        return pMeta;
    // The preset's "no metadata" is about the JPEGs the batch writes: a JPEG source that becomes a JPEG needs none
    // then. Any other output takes all the source's metadata (AddExif), so it is read for it.
    BATCH_OUTPUT output;
    const bool bJpegOutput = !BuildBatchOutput(m_Settings, pszPath, nIndex, output) || output.nType == IMAGE_TYPE_JPEG;
    if (GetImageFileType(pszPath) == IMAGE_TYPE_JPEG && bJpegOutput && m_JpegParam.nExifMode == META_KIND_NONE)
        return pMeta;
    pMeta->FromFile(pszPath);
    return pMeta;
}

void CBatchRunner::OnProgress(int nPercent)
{
    if (m_bBusy)
        m_nCurrentPercent = std::clamp(nPercent, 0, 100);
}

void CBatchRunner::OnStepEnd(int nStepID, int nOk)
{
    if (!m_bBusy || nStepID < BATCH_STEP_SCHEME || nStepID >= BATCH_STEP_SAVE + static_cast<int>(BATCH_MAX_FILES))
        return;
    const size_t nIndex = static_cast<size_t>(nStepID % BATCH_STEP_SCHEME);
    if (nIndex != m_nCurrent || nIndex >= m_rgFiles.size())
        return;
    const bool bSave = nStepID >= BATCH_STEP_SAVE;
    if (!nOk)
    {
        // A JPEG that could not be written is a failed save like a PNG or BMP one.
        FailFile(nIndex, bSave ? "ErrBatSave" : "Errinbat");
        ProcessImage(nIndex + 1);
        return;
    }
    if (!bSave)
    {
        ProcessSave(nIndex);
        return;
    }
    AddExif(m_szOutputPath.c_str());
    FinishFile(nIndex, BATCH_STATUS_DONE);
    ProcessImage(nIndex + 1);
}

bool CBatchRunner::ProcessSave(size_t nIndex)
{
    if (nIndex >= m_rgFiles.size())
        return false;
    switch (SaveFile(nIndex))
    {
    case NEXT::NEXT_FILE:
        ProcessImage(nIndex + 1);
        return true;
    case NEXT::WAIT:
        break;
    }
    return false;
}

bool CBatchRunner::OverwritesListedSource(size_t nIndex, const std::wstring& szOutput) const
{
    for (size_t k = 0; k < m_rgFiles.size(); ++k)
    {
        const BATCH_FILE& file = m_rgFiles[k];
        if (!file.szPath[0] || !IsSameBatchPath(file.szPath, szOutput))
            continue;
        // Writing a source over itself is what overwrite-sources asks for.
        if (k == nIndex && m_Settings.bOverwriteSources)
            continue;
        return true;
    }
    return false;
}

CBatchRunner::NEXT CBatchRunner::SaveFile(size_t i)
{
    BATCH_FILE& file = m_rgFiles[i];
    if (!file.szPath[0])
    {
        FailFile(i, "IgnoreNoFileinbat");
        return NEXT::NEXT_FILE;
    }
    BATCH_OUTPUT output;
    if (!BuildBatchOutput(m_Settings, file.szPath, i, output))
    {
        FailFile(i, "ErrBatSave");
        return NEXT::NEXT_FILE;
    }
    m_szOutputPath = output.szPath;
    m_nOutputType = output.nType;

    if (!m_bOverwriteAsked && OverwritesListedSource(i, m_szOutputPath))
    {
        // Any answer but Yes (No, or no box at all) keeps the user's files.
        if (ShowDialogMessage(Str("Askoverwrite"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) != ANSWER_YES)
        {
            if (file.pImage == &m_Work)
                file.pImage = nullptr;
            SetStatus(i, BATCH_STATUS_WAITING);
            StopBatch();
            return NEXT::WAIT;
        }
        m_bOverwriteAsked = true;
    }

    if (!m_pSaveSource || !To8BitWithDitherInTiles(*m_pSaveSource, &m_Save8, COLOR_SPACE_SRGB))
    {
        FailFile(i, "ErrBatSave");
        return NEXT::NEXT_FILE;
    }
    if (m_nOutputType == IMAGE_TYPE_PNG || m_nOutputType == IMAGE_TYPE_BMP)
    {
        const bool bPng = m_nOutputType == IMAGE_TYPE_PNG;
        if (!m_Save8.SaveToFile(m_szOutputPath.c_str(), bPng))
        {
            FailFile(i, "ErrBatSave");
            return NEXT::NEXT_FILE;
        }
        if (bPng)
            AddExif(m_szOutputPath.c_str());
        FinishFile(i, BATCH_STATUS_DONE);
        return NEXT::NEXT_FILE;
    }

    m_JpegRun = m_JpegParam;
    m_JpegRun.nFlags = JPEG_FLAG_ENCODE;
    std::memset(m_JpegRun.szPath, 0, sizeof(m_JpegRun.szPath));
    CopyField(m_JpegRun.szPath, JPEG_PATH_LEN, m_szOutputPath);
    m_JpegRun.pSrc = &m_Save8;
    m_JpegRun.pDst = &m_Work8;
    m_JpegRun.pRef = &m_Save8;
    m_Jpeg.SetProgressInfo(nullptr, BATCH_SCHEME_END_PERCENT, 100);
    if (!m_pHost || !m_pHost->StartJob({m_Jpeg, m_JpegRun}, nullptr, nullptr, BATCH_STEP_SAVE + static_cast<int>(i)))
    {
        FailFile(i, "ErrBatSave");
        return NEXT::NEXT_FILE;
    }
    // The write reads only its own images: the next photo loads meanwhile.
    ReadAhead(i);
    return NEXT::WAIT;
}

bool CBatchRunner::AddExif(const wchar_t* pszPath)
{
    if (GetImageFileType(pszPath) == IMAGE_TYPE_JPEG)
    {
        switch (m_JpegParam.nExifMode)
        {
        case META_KIND_SUMMARY:
            return CMetaData::SaveExifToFile(pszPath, &m_pMeta->m_Info);
        case META_KIND_ALL:
            return m_pMeta->SaveAllMetaToFile(pszPath);
        default:
            return true;
        }
    }
    return m_pMeta->SaveAllMetaToFile(pszPath);
}
