// What the benchmarks that move files to the trash share: a temp folder whose data folder holds the trash, with HOME
// and XDG_DATA_HOME pointing into it for the whole run (GLib reads them once, and a peer such as "gio trash"
// inherits them, so both sides fill the same temp trash); fresh files to trash, the trash's count, the yes answer to
// the delete question, and the alternating timing of one side against its peer. Header-only: its users link GLib
// through the album's folder model.
#pragma once

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TrashBench
{
// The temp folder (removed at the end) with its data folder; empty Dir() when it could not be made.
class CTrashHome
{
public:
    explicit CTrashHome(const char* pszPrefix)
    {
        const char* pszTmp = std::getenv("TMPDIR");
        std::string szTemplate = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/" + pszPrefix + "-XXXXXX";
        if (!mkdtemp(&szTemplate[0]))
            return;
        std::error_code ec;
        std::filesystem::create_directories(szTemplate + "/data", ec);
        if (ec)
            return;
        m_szDir = szTemplate;
        setenv("HOME", m_szDir.c_str(), 1);
        setenv("XDG_DATA_HOME", Data().c_str(), 1);
        g_get_home_dir();
        g_get_user_data_dir();
    }
    ~CTrashHome()
    {
        std::error_code ec;
        if (!m_szDir.empty())
            std::filesystem::remove_all(m_szDir, ec);
    }
    CTrashHome(const CTrashHome&) = delete;
    CTrashHome& operator=(const CTrashHome&) = delete;

    const std::string& Dir() const { return m_szDir; }
    std::string Data() const { return m_szDir + "/data"; }

    // Empties the trash of earlier runs and makes nCount one-byte files "photo <i>.jpg" in szFolder; empty when one
    // could not be made.
    std::vector<std::string> FreshFiles(const std::string& szFolder, int nCount) const
    {
        std::error_code ec;
        std::filesystem::remove_all(Data() + "/Trash", ec);
        std::filesystem::create_directories(szFolder, ec);
        std::vector<std::string> rgFiles;
        for (int i = 0; i < nCount; i++)
        {
            rgFiles.push_back(szFolder + "/photo " + std::to_string(i) + ".jpg");
            FILE* pFile = std::fopen(rgFiles.back().c_str(), "wb");
            if (!pFile)
                return {};
            const bool bWritten = std::fputc('x', pFile) != EOF;
            if (std::fclose(pFile) != 0 || !bWritten)
                return {};
        }
        return rgFiles;
    }
    // The entries in the trash now.
    size_t TrashedCount() const
    {
        std::error_code ec;
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(Data() + "/Trash/files", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            n++;
        return n;
    }

private:
    std::string m_szDir;
};

// The delete question's answer in a benchmark: Yes.
inline int AnswerYes(const std::wstring&, int, int, bool)
{
    return 5103;
}

inline double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The best of nRepeats rounds of each side (fnOnce(true) ours, fnOnce(false) the peer, each returning its time or -1
// when it failed), the two taking turns so a busy machine slows both alike; a first round warms up and is not
// counted. A side that failed once, or a missing peer (bPeer false), gives -1.
inline void TimeAlternating(const std::function<double(bool bOurs)>& fnOnce, bool bPeer, int nRepeats, double* pOurs,
                            double* pPeer)
{
    *pOurs = *pPeer = -1;
    bool bOursFailed = false, bPeerFailed = !bPeer;
    for (int r = 0; r <= nRepeats; r++)
    {
        const double dOurs = bOursFailed ? -1 : fnOnce(true);
        const double dPeer = bPeerFailed ? -1 : fnOnce(false);
        bOursFailed = bOursFailed || dOurs < 0;
        bPeerFailed = bPeerFailed || dPeer < 0;
        if (r == 0)
            continue;
        if (!bOursFailed && (*pOurs < 0 || dOurs < *pOurs))
            *pOurs = dOurs;
        if (!bPeerFailed && (*pPeer < 0 || dPeer < *pPeer))
            *pPeer = dPeer;
    }
    if (bOursFailed)
        *pOurs = -1;
    if (bPeerFailed)
        *pPeer = -1;
}
} // namespace TrashBench
