// The typed job: an algorithm is started only with the record of its own type (another type does not compile), an
// algorithm without a record only without one, and the worker hands the algorithm the very record it was given.
#include "Src/Algorithm/Framework/AlgorithmJob.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "Src/Algorithm/Adjust/GraphicMaker.h"
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Tests/Common/TestAlgorithmWorker.h"

namespace
{
// An algorithm whose record is an int: it doubles the value it is handed.
class CDoubler : public CAlgorithm
{
public:
    using _PARAM_ = int;
    bool DoAlgorithm() override
    {
        if (!m_pParam)
            return false;
        *static_cast<int*>(m_pParam) *= 2;
        return true;
    }
};
} // namespace

// What compiles is the contract: these are the mistakes the typed form turns into build errors.
static_assert(std::is_constructible_v<CAlgorithmJob, CGraphicMaker&, CGraphicMaker::_PARAM_&>);
static_assert(!std::is_constructible_v<CAlgorithmJob, CGraphicMaker&, CSimpleShadowMaker::_PARAM_&>,
              "another algorithm's record");
static_assert(!std::is_constructible_v<CAlgorithmJob, CDoubler&, double&>, "a record of another type");
static_assert(!std::is_constructible_v<CAlgorithmJob, CGraphicMaker&, const CGraphicMaker::_PARAM_*>,
              "a pointer in place of the record");
static_assert(std::is_constructible_v<CAlgorithmJob, CFunctionJob&>, "an algorithm without a record");
static_assert(HasParamRecord<CGraphicMaker>::value && !HasParamRecord<CFunctionJob>::value);

TEST(AlgorithmJob, TheWorkerHandsTheAlgorithmItsOwnRecord)
{
    CTestAlgorithmWorker worker(0);
    CDoubler doubler;
    int nValue = 21;
    const CAlgorithmJob job(doubler, nValue);
    EXPECT_EQ(&doubler, job.GetAlgorithm());
    EXPECT_FALSE(job.IsEmpty());
    ASSERT_TRUE(worker.Run(*job.GetAlgorithm(), nullptr, nullptr, job.GetRecord()));
    EXPECT_EQ(42, nValue);
}

TEST(AlgorithmJob, AnAlgorithmWithoutRecordAndTheEmptyJob)
{
    CFunctionJob fn([] { return true; });
    const CAlgorithmJob job(fn);
    EXPECT_EQ(&fn, job.GetAlgorithm());
    EXPECT_EQ(nullptr, job.GetRecord());
    const CAlgorithmJob none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(nullptr, none.GetAlgorithm());
}
