// Shared pieces of the scheme runner tests: schemes built from (id, bytes) steps, scheme files written from them,
// and fake step algorithms whose behaviour the running test sets, registered in a table of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/BrightnessContrast.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"

namespace SchemeTestKit
{
// The sharpen record as steps store it: size 40, the unsharp radius at 8, the amount at 16, the curve at 24.
struct SHARPEN_RECORD
{
    uint16_t nSize = sizeof(SHARPEN_RECORD);
    uint8_t rgPad0[6] = {};
    double dRadius = 1.5; // defaults a short stored record leaves in place
    int32_t nAmount = 7;
    uint8_t rgPad1[4] = {};
    const uint16_t* pCurve = nullptr;
    uint8_t rgReserved[8] = {};
};
static_assert(sizeof(SHARPEN_RECORD) == 40, "the sharpen record is 40 bytes");

// What a fake step does when it runs: set by the test; it gets the step id and the algorithm (images, record and
// progress range filled by the runner). By default the destination becomes the source with red inverted.
using FAKE_BEHAVIOUR = std::function<bool(uint16_t nStepID, CAlgorithm& alg)>;
inline FAKE_BEHAVIOUR& Behaviour()
{
    static FAKE_BEHAVIOUR s_fn;
    return s_fn;
}

inline bool InvertRed(CAlgorithm& alg)
{
    if (!alg.m_pDstImage->DuplicateFrom(alg.m_pSrcImage))
        return false;
    for (uint32_t i = 0; i < alg.m_pDstImage->m_nTotalPixel; ++i)
        alg.m_pDstImage->m_pBits[i].r = uint16_t(65535 - alg.m_pDstImage->m_pBits[i].r);
    return true;
}

template <uint16_t STEP_ID>
class CFakeStep : public CAlgorithm
{
public:
    bool DoAlgorithm() override { return Behaviour() ? Behaviour()(STEP_ID, *this) : InvertRed(*this); }
};

template <uint16_t STEP_ID>
std::unique_ptr<CAlgorithm> MakeFake()
{
    return std::make_unique<CFakeStep<STEP_ID>>();
}

// A table whose algorithm rows are fakes: 12 (image size), 15, 18 (a 12-byte record), 22, 23, 25 (the sharpen record)
// and 27 (a double); the rows that run on their own (2..5, 13, 14, 36) are the real ones.
inline std::unique_ptr<CSchemeStepTable> FakeTable()
{
    auto pTable = std::make_unique<CSchemeStepTable>();
    pTable->SetAlgorithm(12, &MakeFake<12>, &MakeSchemeRecord<CImageSize::_PARAM_>, sizeof(CImageSize::_PARAM_));
    pTable->SetAlgorithm(15, &MakeFake<15>);
    pTable->SetAlgorithm(18, &MakeFake<18>, &MakeSchemeRecord<CBrightnessContrast::_PARAM_>,
                         sizeof(CBrightnessContrast::_PARAM_));
    pTable->SetAlgorithm(22, &MakeFake<22>);
    pTable->SetAlgorithm(23, &MakeFake<23>);
    pTable->SetAlgorithm(25, &MakeFake<25>, &MakeSchemeRecord<SHARPEN_RECORD>, sizeof(SHARPEN_RECORD));
    pTable->SetAlgorithm(27, &MakeFake<27>);
    return pTable;
}

// Clears the fake behaviour when the test ends.
struct CBehaviourScope
{
    explicit CBehaviourScope(FAKE_BEHAVIOUR fn) { Behaviour() = std::move(fn); }
    ~CBehaviourScope() { Behaviour() = nullptr; }
};

inline std::shared_ptr<AUTO_STEP> Step(uint16_t nStepID, const std::vector<uint8_t>& rgParam = {})
{
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = nStepID;
    pStep->nLength = uint32_t(rgParam.size());
    if (rgParam.empty())
        return pStep;
    if (rgParam.size() < AUTO_STEP_INLINE_BYTES)
    {
        std::memcpy(pStep->rgParam, rgParam.data(), rgParam.size());
    }
    else
    {
        pStep->pBlock.reset(new uint8_t[rgParam.size()]);
        std::memcpy(pStep->pBlock.get(), rgParam.data(), rgParam.size());
    }
    return pStep;
}

inline std::unique_ptr<CAutoSchemeSteps> Scheme(std::initializer_list<std::shared_ptr<AUTO_STEP>> rgSteps)
{
    auto pScheme = std::make_unique<CAutoSchemeSteps>();
    pScheme->m_rgSteps.assign(rgSteps.begin(), rgSteps.end());
    return pScheme;
}

template <class T>
std::vector<uint8_t> Bytes(const T& value)
{
    std::vector<uint8_t> rg(sizeof(T));
    std::memcpy(rg.data(), &value, sizeof(T));
    return rg;
}

// The stored path of a nested-scheme step: 4-byte characters and a null one.
inline std::vector<uint8_t> PathBytes(const std::string& szPath)
{
    std::vector<uint8_t> rg((szPath.size() + 1) * 4, 0);
    for (size_t i = 0; i < szPath.size(); ++i)
    {
        const uint32_t nChar = uint8_t(szPath[i]);
        std::memcpy(rg.data() + i * 4, &nChar, 4);
    }
    return rg;
}

// Writes a scheme file of the steps: L, id, P and the bytes of each.
inline void WriteScheme(const std::string& szPath, std::initializer_list<std::shared_ptr<AUTO_STEP>> rgSteps)
{
    std::ofstream out(szPath, std::ios::binary | std::ios::trunc);
    for (const auto& pStep : rgSteps)
    {
        const uint32_t nL = pStep->nLength + SCHEME_RECORD_HEAD;
        const uint16_t nID = pStep->nStepID;
        const int32_t nP = int32_t(pStep->nLength);
        out.write(reinterpret_cast<const char*>(&nL), 4);
        out.write(reinterpret_cast<const char*>(&nID), 2);
        out.write(reinterpret_cast<const char*>(&nP), 4);
        out.write(reinterpret_cast<const char*>(pStep->GetParam()), std::streamsize(pStep->nLength));
    }
}

inline std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end()); // the temp folders' paths are ASCII
}
} // namespace SchemeTestKit
