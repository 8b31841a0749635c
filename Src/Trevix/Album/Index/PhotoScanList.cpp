// The scan pass's folder listings: the helpers, the order they list in, and the reading of one folder.
#include "Src/Trevix/Album/Index/PhotoScanList.h"

#include <memory>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"

namespace
{
// Closes a folder listing when it goes.
struct DIR_CLOSER
{
    void operator()(DIR* p) const { closedir(p); }
};
using DIR_PTR = std::unique_ptr<DIR, DIR_CLOSER>;

// A sub-folder's entry, before the folder has its ticket.
CScanLister::ENTRY FolderEntry()
{
    CScanLister::ENTRY entry;
    entry.nFolder = 0;
    return entry;
}
} // namespace

CScanLister::CScanLister(const std::vector<std::string>& rgTopFolders, int nHelpers, std::function<bool()> fnStop)
    : m_fnStop(std::move(fnStop))
{
    for (const std::string& szFolder : rgTopFolders)
        m_rgJobs.push_back({szFolder, STATE::QUEUED, {}});
    for (size_t i = m_rgJobs.size(); i-- > 0;)
        m_rgStack.push_back(int(i));
    for (int i = 0; i < nHelpers; ++i)
    {
        try
        {
            m_rgHelpers.emplace_back([this] { HelperLoop(); });
        }
        catch (const std::system_error&)
        {
            break; // fewer helpers: the pass lists what none has taken itself
        }
    }
}

CScanLister::~CScanLister()
{
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bEnd = true;
    }
    m_cvWork.notify_all();
    for (std::thread& helper : m_rgHelpers)
        helper.join();
}

void CScanLister::HelperLoop()
{
    std::unique_lock<std::mutex> lock(m_cs);
    for (;;)
    {
        m_cvWork.wait(lock, [this] { return m_bEnd || (!m_rgStack.empty() && m_nReady < LOOKAHEAD); });
        if (m_bEnd)
            return;
        const int nTicket = m_rgStack.back();
        m_rgStack.pop_back();
        // A ticket the pass listed itself stays on the stack until it comes up.
        if (m_rgJobs[size_t(nTicket)].state == STATE::QUEUED)
            ListJob(lock, nTicket);
    }
}

void CScanLister::Take(int nTicket, LISTING& listing)
{
    std::unique_lock<std::mutex> lock(m_cs);
    if (nTicket < 0 || size_t(nTicket) >= m_rgJobs.size() || m_rgJobs[size_t(nTicket)].state == STATE::TAKEN)
    {
        listing = LISTING();
        return;
    }
    if (m_rgJobs[size_t(nTicket)].state == STATE::QUEUED)
        ListJob(lock, nTicket);
    m_cvReady.wait(lock, [&] { return m_rgJobs[size_t(nTicket)].state == STATE::READY; });
    JOB& job = m_rgJobs[size_t(nTicket)];
    listing = std::move(job.listing);
    job.listing = LISTING();
    job.state = STATE::TAKEN;
    --m_nReady;
    m_cvWork.notify_one();
}

void CScanLister::ListJob(std::unique_lock<std::mutex>& lock, int nTicket)
{
    m_rgJobs[size_t(nTicket)].state = STATE::LISTING;
    const std::string szFolder = m_rgJobs[size_t(nTicket)].szFolder;
    lock.unlock();
    LISTING listing;
    std::vector<std::string> rgFolders;
    ListFolder(szFolder, listing, rgFolders);
    lock.lock();
    // The sub-folders get their tickets in order and go on the stack with the first on top, so the helpers list
    // them in the order the pass enters them.
    size_t nFolder = 0;
    for (ENTRY& entry : listing.rgEntries)
    {
        if (entry.nFolder < 0)
            continue;
        entry.nFolder = int(m_rgJobs.size());
        m_rgJobs.push_back({szFolder + "/" + rgFolders[nFolder++], STATE::QUEUED, {}});
    }
    for (size_t i = listing.rgEntries.size(); i-- > 0;)
        if (listing.rgEntries[i].nFolder >= 0)
            m_rgStack.push_back(listing.rgEntries[i].nFolder);
    JOB& job = m_rgJobs[size_t(nTicket)];
    job.listing = std::move(listing);
    job.state = STATE::READY;
    ++m_nReady;
    m_cvReady.notify_all();
    if (nFolder != 0)
        m_cvWork.notify_all();
}

void CScanLister::ListFolder(const std::string& szFolder, LISTING& listing, std::vector<std::string>& rgFolders) const
{
    DIR_PTR pDir(opendir(szFolder.empty() ? "/" : szFolder.c_str()));
    if (!pDir || !MultiByteToWide(szFolder.c_str(), listing.szFolder))
        return;
    listing.bOpened = true;
    const int fdDir = dirfd(pDir.get());
    std::wstring szName;
    while (const dirent* pEntry = readdir(pDir.get()))
    {
        if (m_fnStop && m_fnStop())
            return;
        // Hidden entries, and the folder itself and its parent.
        if (pEntry->d_name[0] == '.')
            continue;
        const unsigned char byType = pEntry->d_type;
        // A folder named as one is no link: entered without asking. Other kinds the listing names are passed over.
        if (byType == DT_DIR)
        {
            rgFolders.emplace_back(pEntry->d_name);
            listing.rgEntries.push_back(FolderEntry());
            continue;
        }
        if (byType != DT_REG && byType != DT_LNK && byType != DT_UNKNOWN)
            continue;
        // A file, or a link to one, counts as a file when its name is a photo's; a linked folder is not entered.
        const bool bPhotoName = MultiByteToWide(pEntry->d_name, szName) &&
                                GetImageFileType(szName.c_str()) != IMAGE_TYPE_NONE;
        if (byType == DT_REG && !bPhotoName)
            continue;
        struct stat st;
        if (fstatat(fdDir, pEntry->d_name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode) && bPhotoName)
        {
            listing.rgEntries.push_back({listing.szNames.size(), szName.size(), int64_t(st.st_mtime), -1});
            listing.szNames += szName;
        }
        else if (S_ISDIR(st.st_mode) && byType == DT_UNKNOWN)
        {
            struct stat stLink;
            if (fstatat(fdDir, pEntry->d_name, &stLink, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(stLink.st_mode))
            {
                rgFolders.emplace_back(pEntry->d_name);
                listing.rgEntries.push_back(FolderEntry());
            }
        }
    }
}
