// The search of the album's search page: every record of the photo index is tested against the chosen node's merged
// condition and, when that is met, against the tag lists of the node and its enclosing catalogues; each hit is
// handed to the caller (who adds it to the photo list) until MAX_FOUND hits. Where the index's look-up tables narrow
// the search (a date, a position or tags), only the records they give are tested, in block order, which finds the
// same photos in the same order. The search holds the index lock, so the scan thread's appends wait for it; the
// callbacks run under that lock and must not touch the index.
#pragma once

#include <functional>
#include <string>

class CPhotoCache;
class CSearchNode;

namespace SearchRun
{
// A search adds at most this many photos.
constexpr int MAX_FOUND = 512;

// Receives a hit: the image type of its path and the path.
using HitFn = std::function<void(int nType, const std::wstring& szPath)>;
// Receives the share of the index walked so far, 0..100, each time it changes.
using ProgressFn = std::function<void(int nPercent)>;

// How a search goes over the index: through the look-up tables where they narrow it, or by a walk of every record.
enum class ROUTE
{
    NARROWED,
    WALK,
};

// Searches for the node's photos and sets its m_nFound. False, nothing done, without a node or when the node has no
// condition.
bool Search(CPhotoCache& cache, CSearchNode* pNode, const HitFn& fnHit, const ProgressFn& fnProgress = nullptr,
            ROUTE route = ROUTE::NARROWED);

// The file name of a path without its folder and extension.
std::wstring FileTitle(const std::wstring& szPath);
} // namespace SearchRun
