// The host filter plug-in's calls, the layer export and the result import.
#include "Plugins/Shared/PlugInApp.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Plugins/Shared/PlugInLaunch.h"
#include "Plugins/Shared/SampleMapping.h"

// Carries each host call through one object: Run stores the record, dispatches the selector and
// turns anything thrown into a result code. The real work hangs on the start selector, where DoUI
// exports the layer, runs the program and brings the result back. These steps share m_szPath,
// m_nWidth, m_nHeight and m_bound, which DumpToFile fills and the later steps read, so the export
// has to come first. The pixels stay in the host's buffers, reached through the stored record.
const PLUGIN_KIND PLUGIN_KIND_EDIT = {"-i0", "plugin.result.tmp", false};
const PLUGIN_KIND PLUGIN_KIND_CHROMA = {"-i1", "plugin.return.tmp", true};
const PLUGIN_KIND PLUGIN_KIND_INOUT = {"-i2", "plugin.result.tmp", true};

namespace
{
const char* const ERR_NO_RECORD = "pFilterRecord == NULL in CMFCPlugInApp::Entry";
const char* const ERR_ADVANCE = "advanceState no go!";
const char* const ERR_FORMAT = "Unexpected data format";
const char* const PSD_SUFFIX = ".24bit.psd";

// The host's error string: one length byte, then the characters.
void PutErrorString(unsigned char* pString, const char* pszText)
{
    // The length byte can count no further than 255, so a longer text is cut; no terminator is
    // written.
    const size_t n = std::min<size_t>(std::strlen(pszText), 255);
    pString[0] = static_cast<unsigned char>(n);
    std::memcpy(pString + 1, pszText, n);
}

bool FileExists(const std::string& szPath)
{
    struct stat st;
    return stat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The running host's executable, which opens a file given to it.
std::string HostExecutable()
{
    char sz[4096];
    const ssize_t n = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    return n > 0 ? std::string(sz, size_t(n)) : std::string();
}
} // namespace

FilterFixed MyFloatToFixed(float f)
{
    const int32_t nInt = int32_t(f);
    if (nInt > 32767)
        return FilterFixed(uint32_t(nInt) << 16);
    // 1.5 gives integer part 1 and fraction 0.5, which becomes 32768, so the result is 65536 +
    // 32768 = 98304.
    const float fFraction = f - float(nInt);
    return FilterFixed(uint32_t(nInt) << 16 | (uint32_t(fFraction * 65536.0f) & 0xFFFF));
}

// Texts are thrown as const char* and so reach the first handler; on success *pResult is left as
// the host set it.
void CMFCPlugInApp::Run(int16_t nSelector, FilterRecord* pRecord, intptr_t* pData, int16_t* pResult)
{
    try
    {
        Entry(pRecord, pData);
        switch (nSelector)
        {
        case FILTER_SELECTOR_ABOUT: About(); break;
        case FILTER_SELECTOR_PARAMETERS: Parameters(); break;
        case FILTER_SELECTOR_PREPARE: Prepare(); break;
        case FILTER_SELECTOR_START: Start(); break;
        case FILTER_SELECTOR_CONTINUE: Continue(); break;
        case FILTER_SELECTOR_FINISH: Finish(); break;
        default: break;
        }
        Exit();
    }
    catch (const char* pszText)
    {
        if (pRecord && pRecord->errorString)
            PutErrorString(pRecord->errorString, pszText);
        if (pResult)
            *pResult = FILTER_ERR_REPORT_STRING;
    }
    catch (...)
    {
        if (pResult)
            *pResult = FILTER_ERR_OTHER;
    }
}

void CMFCPlugInApp::Entry(FilterRecord* pRecord, intptr_t* pData)
{
    if (!pRecord)
        throw ERR_NO_RECORD;
    m_pRecord = pRecord;
    m_pData = pData;
}

void CMFCPlugInApp::Exit()
{
    // Needs the record Entry stored. A null pointer or a zero word means there is nothing to hand
    // back, and the host may leave the release function out.
    if (m_pData && *m_pData != 0 && m_pRecord->handleProcs && m_pRecord->handleProcs->unlockProc)
        m_pRecord->handleProcs->unlockProc(*m_pData);
}

void CMFCPlugInApp::Prepare()
{
    m_pRecord->bufferSpace = 0;
    m_pRecord->maxSpace = 0;
}

void CMFCPlugInApp::Continue()
{
    m_pRecord->inRect = FILTER_RECT();
    m_pRecord->outRect = FILTER_RECT();
    m_pRecord->maskRect = FILTER_RECT();
}

void CMFCPlugInApp::DoUI()
{
    // Every false return, a wholly transparent layer included, reaches the host as this one text.
    if (!DumpToFile())
        throw ERR_FORMAT;
    if (!RunVX())
    {
        // Trevix did not run: the host layer stays as it is, and the export is not left behind.
        unlink(m_szPath.c_str());
        return;
    }
    AskPsToOpenResult();
}

// Reads inData for a layer with 4 planes, so the host must have delivered the whole layer before
// the call.
FILTER_RECT CMFCPlugInApp::FindLayerBound() const
{
    const FilterRecord& r = *m_pRecord;
    const int w = r.imageSize.h, h = r.imageSize.v;
    FILTER_RECT bound;
    if (r.planes == 3)
    {
        bound.bottom = int16_t(h);
        bound.right = int16_t(w);
        return bound;
    }
    // The edges start inside out, so a layer without a visible pixel ends with right 0 and left w,
    // which the caller reads as empty. Set pixels at x 3 and 7 give left 3 and right 8, a width of
    // 5.
    int nTop = h, nLeft = w, nBottom = 0, nRight = 0;
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pRow = static_cast<const uint8_t*>(r.inData) + ptrdiff_t(y) * r.inRowBytes;
        for (int x = 0; x < w; ++x)
        {
            // Transparency is the fourth sample of a pixel; at 16 bits the row is indexed in
            // words, not bytes.
            const bool bSet = r.depth == 8 ? pRow[x * 4 + 3] != 0
                                           : reinterpret_cast<const uint16_t*>(pRow)[x * 4 + 3] != 0;
            if (!bSet)
                continue;
            nLeft = std::min(nLeft, x);
            nRight = std::max(nRight, x + 1);
            nTop = std::min(nTop, y);
            nBottom = std::max(nBottom, y + 1);
        }
    }
    bound.top = int16_t(nTop);
    bound.left = int16_t(nLeft);
    bound.bottom = int16_t(nBottom);
    bound.right = int16_t(nRight);
    return bound;
}

bool CMFCPlugInApp::DumpToFile()
{
    FilterRecord& r = *m_pRecord;
    const int w = r.imageSize.h, h = r.imageSize.v;
    if (w < MIN_SIDE || h < MIN_SIDE || (r.planes != 3 && r.planes != 4) || (r.depth != 8 && r.depth != 16))
        return false;
    FILTER_RECT whole;
    whole.bottom = int16_t(h);
    whole.right = int16_t(w);
    r.inRect = whole;
    r.outRect = whole;
    r.maskRect = whole;
    r.inLoPlane = r.outLoPlane = 0;
    r.inHiPlane = r.outHiPlane = int16_t(r.planes - 1);
    r.inputRate = r.maskRate = MyFloatToFixed(1.0f);
    r.inputPadding = r.outputPadding = r.maskPadding = 0;
    // The request fields above must be set before this call, and inData is read only after it.
    if (!r.advanceState || r.advanceState() != 0)
        throw ERR_ADVANCE;

    const std::string szFolder = GetTempDir();
    if (szFolder.empty())
        return false;
    m_szPath = szFolder + "/" + m_kind.pszFileName;
    const FILTER_RECT bound = FindLayerBound();
    if (bound.right <= bound.left || bound.bottom <= bound.top)
        return false; // nothing but transparency: there is nothing to extract or edit
    m_nWidth = bound.right - bound.left;
    m_nHeight = bound.bottom - bound.top;

    HANDOVER_HEAD head;
    head.nWidth = m_nWidth;
    head.nHeight = m_nHeight;
    head.nPlanes = uint8_t(r.planes);
    unlink(m_szPath.c_str()); // a file of an earlier run; the new one is made exclusively
    const bool bWritten = WriteHandOverFile(m_szPath.c_str(), head, [&](int i, uint16_t* pSamples) {
        // Steps to the bound's first pixel in row i: with top 10, left 5, 400 bytes a row and 4 a
        // pixel, row 0 starts at byte 4020.
        const uint8_t* pSrc = static_cast<const uint8_t*>(r.inData) + ptrdiff_t(bound.top + i) * r.inRowBytes +
                              ptrdiff_t(bound.left) * r.inColumnBytes;
        HostRowToFile(pSrc, r.depth, r.planes, m_nWidth, pSamples);
    });
    if (!bWritten)
        return false;
    m_bound = bound;
    // A PSD left from an earlier run would otherwise be taken for this run's result in
    // AskPsToOpenResult.
    unlink((m_szPath + PSD_SUFFIX).c_str());
    return true;
}

std::string CMFCPlugInApp::GetTempDir()
{
    return PluginTempFolder();
}

std::string CMFCPlugInApp::CheckIfDirExists(const std::string& szPath)
{
    struct stat st;
    return !szPath.empty() && stat(szPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? szPath : std::string();
}

bool CMFCPlugInApp::RunVX()
{
    std::string szProgram;
    const PROGRAM_LOCATION location = ReadProgramLocation(&szProgram);
    if (location == PROGRAM_LOCATION::Missing)
    {
        ShowPlugInNotice("Error", "Trevix has not been started on this computer yet.");
        return false;
    }
    const int nExit = location == PROGRAM_LOCATION::Ok
                          ? LaunchProgram({szProgram, m_kind.pszModeSwitch, m_szPath}, /*bWait=*/true)
                          : -1;
    // 127 is the customary exit status of a child that could not execute its program. Other
    // statuses, non-zero ones too, count as a run, and DoUI goes on to the result.
    if (nExit == -1 || nExit == 127)
    {
        ShowPlugInNotice("Error", "Can't fork a program.");
        return false;
    }
    return true;
}

void CMFCPlugInApp::AskPsToOpenResult()
{
    const FilterRecord& r = *m_pRecord;
    if (m_kind.bExtraction && r.planes == 3)
    {
        if (FileExists(m_szPath + PSD_SUFFIX))
            HandOffPsd();
        unlink(m_szPath.c_str()); // nothing comes back through it; it is not left in the temp folder
        return;
    }
    // A result of another size than the bound (an edit that changed the canvas) is not taken.
    int nFilePlanes = 0;
    // The head's size must equal the exported one because the row callback writes m_nWidth pixels
    // at the bound; the file's plane count is kept from the head for that callback.
    ReadHandOverFile(
        m_szPath.c_str(),
        [&](const HANDOVER_HEAD& head) {
            nFilePlanes = head.nPlanes;
            return head.nWidth == m_nWidth && head.nHeight == m_nHeight;
        },
        [&](int i, const uint16_t* pSamples) {
            uint8_t* pDst = static_cast<uint8_t*>(r.outData) + ptrdiff_t(m_bound.top + i) * r.outRowBytes +
                            ptrdiff_t(m_bound.left) * r.outColumnBytes;
            // The file may have another plane count than the host: with 3 in the file and 4 in the
            // host, the host's fourth sample keeps its value.
            FileRowToHost(pSamples, nFilePlanes, r.depth, r.planes, m_nWidth, pDst);
        });
    unlink(m_szPath.c_str());
}

void CMFCPlugInApp::HandOffPsd()
{
    const std::string szHost = HostExecutable();
    std::vector<std::string> rgArgs;
    if (!szHost.empty())
        rgArgs = {szHost, m_szPath + PSD_SUFFIX};
    else
        rgArgs = {"/usr/bin/xdg-open", m_szPath + PSD_SUFFIX};
    // The arguments are captured by value, since the detached thread can outlive this call and its
    // local vector.
    std::thread([rgArgs] { LaunchProgram(rgArgs, /*bWait=*/false); }).detach();
}
