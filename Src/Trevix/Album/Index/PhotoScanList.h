// CScanLister: lists the folders of a photo scan pass on a few helper threads, ahead of the pass. The pass takes
// each folder's listing when it comes to the folder and handles its entries in the order the folder lists them,
// entering a sub-folder where it stands, so records are appended in the order a walk on one thread appends them;
// meanwhile the helpers have listed the folders that come next (the first ones while the index loads), and the
// pass's own work on a photo is its index look-up.
//
// A listing keeps, in the folder's order, the photo files (by extension; followed links to files too) with their
// modification times, and the sub-folders to enter (linked folders left out); hidden entries are left out. A file is
// asked for its time only when its name is a photo's. The helpers stay at most LOOKAHEAD listings ahead, so the
// listings held stay few whatever the tree's size, and they visit folders in the pass's order (depth first).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CScanLister
{
public:
    // Listings the helpers keep ready ahead of the pass.
    static constexpr int LOOKAHEAD = 64;

    struct ENTRY
    {
        size_t nName = 0;      // first character of the name in the listing's names
        size_t nNameChars = 0; // characters of the name
        int64_t tModified = 0; // a photo file's modification time
        int nFolder = -1;      // -1: a photo file; else the sub-folder's ticket
    };
    struct LISTING
    {
        bool bOpened = false;  // the folder could be opened and its path converted
        std::wstring szFolder; // the folder's path as the index stores it
        std::wstring szNames;  // the entries' names back to back
        std::vector<ENTRY> rgEntries;
    };

    // Starts listing the top folders (without a final slash; "" is the root), ticket i for rgTopFolders[i], on
    // nHelpers threads. fnStop is asked between entries; once it says so, listings end early.
    CScanLister(const std::vector<std::string>& rgTopFolders, int nHelpers, std::function<bool()> fnStop);
    // Stops the helpers and waits for them.
    ~CScanLister();
    CScanLister(const CScanLister&) = delete;
    CScanLister& operator=(const CScanLister&) = delete;

    // Hands over the listing of a ticket's folder, once: waits for the helper listing it, or lists it on the
    // calling thread when no helper has taken it yet.
    void Take(int nTicket, LISTING& listing);

private:
    enum class STATE
    {
        QUEUED,
        LISTING,
        READY,
        TAKEN,
    };
    struct JOB
    {
        std::string szFolder;
        STATE state = STATE::QUEUED;
        LISTING listing;
    };

    void HelperLoop();
    // Lists the ticket's folder with the lock released, then files the listing and queues its sub-folders.
    void ListJob(std::unique_lock<std::mutex>& lock, int nTicket);
    // Reads one folder; rgFolders gets the names of the sub-folders to enter, in order.
    void ListFolder(const std::string& szFolder, LISTING& listing, std::vector<std::string>& rgFolders) const;

    std::function<bool()> m_fnStop;
    std::mutex m_cs;
    std::condition_variable m_cvWork;  // helpers: a folder was queued, a listing was taken, or the end
    std::condition_variable m_cvReady; // the pass: a listing is ready
    std::deque<JOB> m_rgJobs;          // by ticket
    std::vector<int> m_rgStack;        // queued tickets, the next to list on top
    int m_nReady = 0;
    bool m_bEnd = false;
    std::vector<std::thread> m_rgHelpers;
};
