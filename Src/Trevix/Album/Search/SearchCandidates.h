// The records a search needs to test: instead of the whole index, the records the index's look-up tables give for
// the most selective part of the search - its shot-date item, its position items, or one of its tag lists. Every
// record that meets the search is among them, so testing them in block order finds what a walk of the whole index
// finds, in the same order.
#pragma once

#include <cstdint>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndexLookup.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"
#include "Src/Trevix/Album/Search/SearchMatch.h"

class CPhotoCache;

namespace SearchCandidates
{
// The values an item can be met by, when the item limits them to one range (equal, range and near comparisons); a
// near comparison with a zero centre limits nothing.
bool ItemRange(const COMP_ITEM& item, CPhotoLookup::RANGE& range);

// Fills rgOffsets with the offsets of the records to test, ascending and each once. False (rgOffsets empty) when
// the tables cannot narrow the search below a quarter of the index's records, or there are no tables: the caller
// then walks the whole index. Hold the index lock from here to the end of the walk of the offsets.
bool Find(CPhotoCache& cache, const SEARCH_CONDITION& cond, const SearchMatch::CTagMatcher& tags,
          std::vector<uint32_t>& rgOffsets);
} // namespace SearchCandidates
