// Fuzz target: scheme files (".ovscm") from hostile bytes. Every step read must hold exactly its parameter bytes,
// and a scheme written from the steps must read back as the same steps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"

// Turns the steps read into history entries, encodes those and reads the result again, so the
// comparison is between entries and second-pass steps, not between two raw files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20))
        return 0;
    std::vector<std::shared_ptr<AUTO_STEP>> rgSteps;
    ReadSchemeRecords(pData, nSize, rgSteps);
    std::vector<std::unique_ptr<HIS_HEAD>> rgEntries;
    std::vector<const HIS_HEAD*> rgPointers;
    for (const auto& pStep : rgSteps)
    {
        // Nested steps get no entry, so the counts and indexes below follow rgPointers, not
        // rgSteps.
        if (pStep->nStepID == SCHEME_STEP_NESTED)
            continue;
        auto pEntry = std::make_unique<HIS_HEAD>();
        pEntry->bAutomation = 1;
        pEntry->nParamType = pStep->nStepID;
        pEntry->nParamLen = int32_t(pStep->nLength);
        // A length of exactly HIS_PARAM_BYTES still fits inline; one byte more needs the block,
        // and a non-null pParamBlock later tells which holds the bytes.
        if (pStep->nLength > HIS_PARAM_BYTES)
        {
            pEntry->pParamBlock.reset(new uint8_t[pStep->nLength]);
            std::memcpy(pEntry->pParamBlock.get(), pStep->GetParam(), pStep->nLength);
        }
        else
        {
            std::memcpy(pEntry->rgParam, pStep->GetParam(), pStep->nLength);
        }
        // Taken before the move empties pEntry; the entry itself stays put on the heap, even when
        // rgEntries grows.
        rgPointers.push_back(pEntry.get());
        rgEntries.push_back(std::move(pEntry));
    }
    std::vector<uint8_t> rgFile;
    // Encoding must succeed even when no step was kept.
    if (!EncodeSchemeFile(rgPointers.data(), rgPointers.size(), rgFile))
        std::abort();
    std::vector<std::shared_ptr<AUTO_STEP>> rgBack;
    ReadSchemeRecords(rgFile.data(), rgFile.size(), rgBack);
    if (rgBack.size() != rgPointers.size())
        std::abort();
    for (size_t i = 0; i < rgBack.size(); ++i)
    {
        // Lengths are compared first, so memcmp stays within the entry's bytes.
        if (rgBack[i]->nLength != uint32_t(rgPointers[i]->nParamLen) ||
            std::memcmp(rgBack[i]->GetParam(),
                        rgPointers[i]->pParamBlock ? rgPointers[i]->pParamBlock.get() : rgPointers[i]->rgParam,
                        rgBack[i]->nLength) != 0)
            std::abort();
    }
    return 0;
}
