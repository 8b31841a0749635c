// What the geometry dialogs' tests share: the byte-for-byte comparison of two layers, an algorithm run alone on a
// picture, and the scheme runner's replay of a recorded step on a picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"

namespace GeometryDlgTestKit
{
using TestImages::SameImages;

// An algorithm run alone on the image with the record.
template <class ALG>
std::unique_ptr<CHalvicImage16> RunAlone(const CHalvicImage16& source, typename ALG::_PARAM_ param)
{
    ALG alg;
    auto pResult = std::make_unique<CHalvicImage16>();
    alg.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    alg.m_pDstImage = pResult.get();
    alg.m_pParam = &param;
    EXPECT_TRUE(alg.DoAlgorithm());
    return pResult;
}

// The step's stored bytes replayed by the scheme runner on the picture; null when the run failed.
inline std::unique_ptr<CHalvicImage16> ReplayStep(const CHalvicImage16& picture, uint16_t nStepID,
                                                  const std::vector<uint8_t>& rgStored)
{
    auto pReplay = SchemeTestKit::Scheme({SchemeTestKit::Step(nStepID, rgStored)});
    CAutomationScheme runner;
    auto pReplayed = std::make_unique<CHalvicImage16>();
    runner.m_pSrcImage = const_cast<CHalvicImage16*>(&picture);
    runner.m_pDstImage = pReplayed.get();
    runner.m_pParam = pReplay.get();
    return runner.DoAlgorithm() ? std::move(pReplayed) : nullptr;
}
} // namespace GeometryDlgTestKit
