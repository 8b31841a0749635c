// Fuzz target: hostile bytes as the photo index file PhotoScan.db. The index loads them (keeping the well-formed
// records up to the first damage), and then every operation the album runs on a loaded index must hold: the walk
// covers exactly the used length, look-ups of every walked path find a record of that path, use counts, the valid
// bits, appends (one of them larger than the block), compaction, and a save that loads back to the same records.
// The block never exceeds the file plus the load headroom. Never a crash, hang or unbounded allocation.
#include "Src/Trevix/Album/Index/PhotoIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


#include "Lib/ImageCore/FileIo.h"
#include "Tests/Fuzz/Driver/FuzzFolder.h"

namespace
{
constexpr size_t FUZZ_MAX_BYTES = size_t(4) << 20;

// Ends the run when an expectation of the index fails: the fuzzer reports the input.
void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

// Walks the index: the paths in block order; the walk must end exactly at the used length.
std::vector<std::wstring> Walk(CPhotoCache& cache)
{
    std::vector<std::wstring> rgPaths;
    cache.Lock(true);
    std::wstring szPath, szTags;
    size_t nWalked = 0;
    for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, &szPath, &szTags)) != nullptr;
         p += RecordSize(p))
    {
        nWalked += RecordSize(p);
        rgPaths.push_back(szPath);
        CPhotoCache::_TAG_ rgTags[16];
        Check(CPhotoCache::ParseTags(szTags.c_str(), rgTags, 16) <= 16);
    }
    Check(nWalked == cache.GetBufLen());
    cache.Lock(false);
    return rgPaths;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const CFuzzFolder s_folder("indexfuzz", "PhotoScan.db");
    if (!s_folder.IsReady() || nSize > FUZZ_MAX_BYTES ||
        !WriteFileReplacing(s_folder.File().c_str(), pData, nSize))
        return 0;
    CPhotoCache cache;
    Check(cache.LoadFromFile(std::wstring(s_folder.WideFile())));
    Check(cache.GetCapacity() <= (nSize ? nSize - 1 : 0) + CPhotoCache::LOAD_HEADROOM ||
          cache.GetCapacity() == CPhotoCache::EMPTY_CAPACITY);
    const std::vector<std::wstring> rgPaths = Walk(cache);
    // The search's look-up tables over whatever the records hold (any tag text, any coordinates), kept up to date
    // by the changes below.
    const CPhotoLookup* pLookup = cache.GetLookup();
    Check(pLookup != nullptr && pLookup->Count() == rgPaths.size());
    for (const std::wstring& szPath : rgPaths)
    {
        PHOTO_DATA head;
        std::wstring szTags;
        // A record whose stored path code is not its path's (damaged, or written with other case tables) is seen
        // by walks only; the scan replaces it with a fresh one.
        if (!cache.GetPhotoData(szPath.c_str(), head, &szTags))
            continue;
        Check(head.wPathLen == 4 * szPath.size());
        Check(head.dwPathCode == CPhotoCache::GetPathVerifyCode(szPath.c_str()));
        cache.AddImportance(szPath.c_str(), 2);
        cache.ConfirmUnchanged(szPath.c_str(), head.tModified);
    }
    // Appends: a rewritten record of the first photo, a new one, and one larger than the doubled block.
    std::vector<uint8_t> rgRecord;
    PHOTO_DATA d;
    d.bValid = true;
    const std::wstring szNew = L"/fuzz/new.jpg";
    d.dwPathCode = CPhotoCache::GetPathVerifyCode(szNew.c_str());
    Check(BuildPhotoRecord(d, szNew.c_str(), szNew.size(), L"a b", 3, rgRecord));
    Check(cache.PushBack(rgRecord));
    if (!rgPaths.empty())
    {
        d.dwPathCode = CPhotoCache::GetPathVerifyCode(rgPaths[0].c_str());
        Check(BuildPhotoRecord(d, rgPaths[0].c_str(), rgPaths[0].size(), nullptr, 0, rgRecord));
        Check(cache.StoreScanned(rgRecord));
    }
    const std::wstring szBig(4000, L'b');
    d.dwPathCode = CPhotoCache::GetPathVerifyCode(szBig.c_str());
    Check(BuildPhotoRecord(d, szBig.c_str(), szBig.size(), nullptr, 0, rgRecord));
    Check(cache.PushBack(rgRecord));
    Walk(cache);
    // Half of the records confirmed, the rest dropped; the result saves and loads back the same.
    cache.ResetValid(false);
    for (size_t i = 0; i < rgPaths.size(); i += 2)
        cache.ForPhotoData(rgPaths[i].c_str(), [](uint8_t* p) { SetRecordValid(p, true); });
    Check(cache.Maintance());
    const std::vector<std::wstring> rgKept = Walk(cache);
    pLookup = cache.GetLookup();
    Check(pLookup != nullptr && pLookup->Count() == rgKept.size());
    // An index without records is a complete one and saves too (the file is emptied).
    Check(cache.SaveToFile());
    CPhotoCache reloaded;
    Check(reloaded.LoadFromFile(std::wstring(s_folder.WideFile())));
    Check(reloaded.GetBufLen() == cache.GetBufLen());
    Check(cache.GetBufLen() == 0 || std::memcmp(reloaded.GetData(), cache.GetData(), cache.GetBufLen()) == 0);
    return 0;
}
