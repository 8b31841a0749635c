// Checks every filter's tests share: a run without a record, without pixels, without a destination or with a size
// field of 0 is refused; records that must be refused leave the destination alone.
#pragma once

#include <gtest/gtest.h>

#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/TestImages.h"

namespace FilterTestKit
{
// ALG asking the worker to abort as each of its row strips ends, so the first strip to end stops the job.
template <class ALG>
class CAbortAfterStrip : public ALG
{
public:
    bool ProcessRows(int nFrom, int nTo) override
    {
        const bool bOk = ALG::ProcessRows(nFrom, nTo);
        g_AThread.load()->Abort();
        return bOk;
    }
};

// ALG's DoAlgorithm refuses a null record, an empty source, a null destination and a record whose size field is 0.
template <class ALG>
void ExpectRefusesMissingPicturesAndRecords()
{
    auto src = TestImages::Noise16(10, 10, 1);
    CHalvicImage16 dst, empty;
    ALG alg;
    const typename ALG::_PARAM_ rec;
    EXPECT_FALSE(AdjustTestKit::RunDirect(alg, src.get(), &dst, nullptr));
    EXPECT_FALSE(AdjustTestKit::RunDirect(alg, &empty, &dst, &rec));
    EXPECT_FALSE(AdjustTestKit::RunDirect(alg, src.get(), nullptr, &rec));
    typename ALG::_PARAM_ zeroSize;
    zeroSize.nSize = 0;
    EXPECT_FALSE(AdjustTestKit::RunDirect(alg, src.get(), &dst, &zeroSize));
}

// ALG's DoAlgorithm refuses every case's record (fields szName and rec) on src and leaves a marker destination as
// it was.
template <class ALG, class CASES>
void ExpectRecordsRefused(CHalvicImage16& src, const CASES& rgCases)
{
    for (const auto& c : rgCases)
    {
        auto dst = AdjustTestKit::Marker(src.m_nWidth, src.m_nHeight);
        auto marker = AdjustTestKit::Marker(src.m_nWidth, src.m_nHeight);
        ALG alg;
        EXPECT_FALSE(AdjustTestKit::RunDirect(alg, &src, dst.get(), &c.rec)) << c.szName;
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0)) << c.szName;
    }
}
} // namespace FilterTestKit
