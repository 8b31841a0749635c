// CAlgorithmJob: an algorithm together with its own record, as the dialogs, pages and the progress box start it on
// the worker. The record's type is the algorithm's declared `_PARAM_`, so handing an algorithm another type's record
// does not compile; an algorithm that declares no `_PARAM_` runs without a record. The job only points: the
// algorithm and its record stay the caller's and must outlive the job's run.
#pragma once

#include <type_traits>

#include "Src/Algorithm/Framework/Algorithm.h"

// True when ALG declares the type of its record as ALG::_PARAM_.
template <class ALG, class = void>
struct HasParamRecord : std::false_type
{
};
template <class ALG>
struct HasParamRecord<ALG, std::void_t<typename ALG::_PARAM_>> : std::true_type
{
};

class CAlgorithmJob
{
public:
    // No job: starting it fails.
    CAlgorithmJob() = default;
    // An algorithm with the record of its own type.
    template <class ALG, class = std::enable_if_t<std::is_base_of_v<CAlgorithm, ALG>>>
    CAlgorithmJob(ALG& algorithm, typename ALG::_PARAM_& param) : m_pAlgorithm(&algorithm), m_pRecord(&param)
    {
    }
    // An algorithm that takes no record.
    template <class ALG, class = std::enable_if_t<std::is_base_of_v<CAlgorithm, ALG>>>
    explicit CAlgorithmJob(ALG& algorithm) : m_pAlgorithm(&algorithm)
    {
        static_assert(!HasParamRecord<ALG>::value, "an algorithm with a record is started with its record");
    }

    CAlgorithm* GetAlgorithm() const { return m_pAlgorithm; }
    // The record as the worker hands it on (null: none); the algorithm reads it back as its own type.
    void* GetRecord() const { return m_pRecord; }
    bool IsEmpty() const { return m_pAlgorithm == nullptr; }

private:
    CAlgorithm* m_pAlgorithm = nullptr;
    void* m_pRecord = nullptr;
};
