// The step table: what every history step id (1..40) does when a scheme replays it. Each id has a fixed rule (how
// its stored record is checked and turned into the parameter of its operation, its progress weight and the
// string-table key of its name), written once below; an algorithm that a step runs registers itself for its id.
//
// How a row is added: the algorithm's own .cpp names its step id once, at namespace scope,
//     SCHEME_STEP_ALGORITHM(27, CGaussBlur);
// The rule of the id says the rest. A FIXED or SIZE_FIELD rule hands the algorithm a fresh ALG::_PARAM_ (its
// defaults) over which at most min(size field, stored length, sizeof) stored bytes were copied, so the record type
// must be plain and must hold no pointer a stored record could fill (such a step needs a rule of its own). The
// registrations run before main; the Algorithm library is linked whole, so no registering file is left out.
//
// Stored records are outside input (scheme files travel between users): every rule checks the stored length P
// before a byte is read, and no pointer field is ever taken from storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Src/Algorithm/Framework/ParamRecord.h"

class CAlgorithm;

// Highest step id a scheme can hold an operation for.
constexpr uint16_t SCHEME_STEP_MAX = 40;

// How a step's stored bytes become its operation's parameter.
enum class SCHEME_RECORD : uint8_t
{
    NO_OPERATION,       // no operation: the step fails the run (ids 0, 6, 7, 9, 11, 16, 17, 33, above 40)
    TRANSFORM,          // 2..5: a rotation or flip of the current result; the stored bytes are ignored
    AUTO_LEVEL,         // 13, 14: at least one byte; the first chooses the 16-bit variant when not 0
    AUTO_WHITE_BALANCE, // 15: the stored bytes are ignored; the algorithm gets the colour (0, 0, 0, 0)
    FIXED,              // the algorithm's own record, exactly nBytes long
    SIZE_FIELD,         // the algorithm's own record, as long as its size field (2..P) says
    DOUBLE,             // one double, exactly 8 bytes
    IMAGE_SIZE,         // 12: the 48-byte resize record, sized by the image-size rule
    CURVE,              // 22: the curve kind byte, then one curve block (kinds 0, 4) or three (kinds 1..3)
    HSB_CURVE,          // 23: three curve blocks
    SHARPEN,            // 25: the sharpen record (size field 2..40), then one curve block right behind it
    NESTED_SCHEME,      // 36: the path of a scheme file, 4-byte wide characters ending in a null character
};

struct SCHEME_STEP_RULE
{
    SCHEME_RECORD nRecord = SCHEME_RECORD::NO_OPERATION;
    uint16_t nBytes = 0;             // FIXED, IMAGE_SIZE, HSB_CURVE, SHARPEN, DOUBLE: the stored length it asks
    uint16_t nWeight = 0;            // progress weight of the step
    const char* pszNameKey = nullptr; // string-table key of the step's name (null: none)
};

// The rule of every step id; ids without an operation have NO_OPERATION and weight 0.
constexpr SCHEME_STEP_RULE SCHEME_STEP_RULES[SCHEME_STEP_MAX + 1] = {
    /* 0 */ {},
    /* 1 */ {SCHEME_RECORD::FIXED, 28, 8, "hisFilmAdjust"},
    /* 2 */ {SCHEME_RECORD::TRANSFORM, 0, 2, "hisRR"},
    /* 3 */ {SCHEME_RECORD::TRANSFORM, 0, 2, "hisRL"},
    /* 4 */ {SCHEME_RECORD::TRANSFORM, 0, 2, "hisFH"},
    /* 5 */ {SCHEME_RECORD::TRANSFORM, 0, 2, "hisFV"},
    /* 6 */ {},
    /* 7 */ {},
    /* 8 */ {SCHEME_RECORD::FIXED, 24, 15, "hisRotate"},
    /* 9 */ {},
    /* 10 */ {SCHEME_RECORD::FIXED, 24, 15, "hisBarrel"},
    /* 11 */ {},
    /* 12 */ {SCHEME_RECORD::IMAGE_SIZE, 48, 15, "hisIS"},
    /* 13 */ {SCHEME_RECORD::AUTO_LEVEL, 1, 5, "hisAutoLevel"},
    /* 14 */ {SCHEME_RECORD::AUTO_LEVEL, 1, 5, "hisAutoContrast"},
    /* 15 */ {SCHEME_RECORD::AUTO_WHITE_BALANCE, 0, 15, "menuColorAuto"},
    /* 16 */ {},
    /* 17 */ {},
    /* 18 */ {SCHEME_RECORD::FIXED, 12, 5, "hisBricon"},
    /* 19 */ {SCHEME_RECORD::FIXED, 72, 8, "hisColorMix"},
    /* 20 */ {SCHEME_RECORD::FIXED, 56, 15, "hisAdjColor"},
    /* 21 */ {SCHEME_RECORD::FIXED, 48, 15, "hisToneMaker"},
    /* 22 */ {SCHEME_RECORD::CURVE, 0, 5, "hisCurve"},
    /* 23 */ {SCHEME_RECORD::HSB_CURVE, 3 * 264, 5, "hisHSBCurve"},
    /* 24 */ {SCHEME_RECORD::FIXED, 20, 25, "hisThreshold"},
    /* 25 */ {SCHEME_RECORD::SHARPEN, 40, 35, "hisSharpen"},
    /* 26 */ {SCHEME_RECORD::DOUBLE, 8, 35, "hisEdgeShrink"},
    /* 27 */ {SCHEME_RECORD::DOUBLE, 8, 35, "menuBlur"},
    /* 28 */ {SCHEME_RECORD::FIXED, 32, 40, "hisDiffuse"},
    /* 29 */ {SCHEME_RECORD::FIXED, 12, 80, "hisNR"},
    /* 30 */ {SCHEME_RECORD::FIXED, 12, 40, "hisDefog"},
    /* 31 */ {SCHEME_RECORD::FIXED, 48, 15, "hisGradient"},
    /* 32 */ {SCHEME_RECORD::FIXED, 16, 120, "hisDescreen"},
    /* 33 */ {},
    /* 34 */ {SCHEME_RECORD::FIXED, 24, 25, "hisPurpleFringe"},
    /* 35 */ {SCHEME_RECORD::FIXED, 40, 40, "hisEnhanceDynamic"},
    /* 36 */ {SCHEME_RECORD::NESTED_SCHEME, 0, 0, nullptr},
    /* 37 */ {SCHEME_RECORD::FIXED, 40, 0, "hisSkin"},
    /* 38 */ {SCHEME_RECORD::FIXED, 360, 0, nullptr},
    /* 39 */ {SCHEME_RECORD::FIXED, 32, 0, "hisAddNoise"},
    /* 40 */ {SCHEME_RECORD::SIZE_FIELD, 16, 0, "hisSketch"},
};

// The rule of a step id (NO_OPERATION above SCHEME_STEP_MAX).
constexpr SCHEME_STEP_RULE SchemeStepRule(uint32_t nStepID)
{
    return nStepID <= SCHEME_STEP_MAX ? SCHEME_STEP_RULES[nStepID] : SCHEME_STEP_RULE{};
}

// True when the rule's operation is an algorithm that registers itself (the other rules run on their own).
constexpr bool SchemeRuleTakesAlgorithm(SCHEME_RECORD nRecord)
{
    return nRecord != SCHEME_RECORD::NO_OPERATION && nRecord != SCHEME_RECORD::TRANSFORM &&
           nRecord != SCHEME_RECORD::AUTO_LEVEL && nRecord != SCHEME_RECORD::NESTED_SCHEME;
}

// Bytes of one stored curve block (132 samples), and the kinds of the tone-curve step.
constexpr size_t SCHEME_CURVE_BLOCK_BYTES = 264;
constexpr int SCHEME_CURVE_KIND_MAX = 4;

// True when P stored bytes at pStored hold together under the rule (nothing outside them is read): the lengths of
// SCHEME_RECORD's comments, and for NESTED_SCHEME a whole number of 4-byte characters with a null among them.
bool SchemeRecordFits(const SCHEME_STEP_RULE& rule, const uint8_t* pStored, size_t nStored);

// A new algorithm of a step.
using SchemeAlgorithmFactory = std::unique_ptr<CAlgorithm> (*)();
// A fresh in-memory record of the step's type (its defaults) with the stored bytes copied over it, bounded by the
// size field, the stored length and the type; null when the size field is below 2 or memory runs out.
using SchemeRecordMaker = std::shared_ptr<void> (*)(const uint8_t* pStored, size_t nStored);

// One row: the id's rule and, for an algorithm rule, the registered algorithm.
struct SCHEME_STEP_ROW
{
    uint16_t nStepID = 0;
    SCHEME_STEP_RULE rule;
    SchemeAlgorithmFactory pfnCreate = nullptr;
    SchemeRecordMaker pfnMakeRecord = nullptr; // FIXED, SIZE_FIELD, IMAGE_SIZE and SHARPEN rows
    size_t nRecordSize = 0;                    // sizeof the record pfnMakeRecord makes
};

class CSchemeStepTable
{
public:
    // A table with the rows that need no algorithm (transforms, auto levels, nested schemes).
    CSchemeStepTable();

    // The program's table, filled by the SCHEME_STEP_ALGORITHM lines before main; read-only afterwards.
    static CSchemeStepTable& Global();

    // Registers the algorithm of step nStepID (replacing an earlier one). False, with nothing changed, when the id's
    // rule takes no algorithm, or when a record rule gets no record maker.
    bool SetAlgorithm(uint16_t nStepID, SchemeAlgorithmFactory pfnCreate, SchemeRecordMaker pfnMakeRecord = nullptr,
                      size_t nRecordSize = 0);
    // The row of a step, or null when the step has no operation: no rule, or an algorithm rule without a registered
    // algorithm. Such a step fails the run.
    const SCHEME_STEP_ROW* Find(uint32_t nStepID) const;
    // The ids that have a row, ascending.
    std::vector<uint16_t> StepIDs() const;

private:
    SCHEME_STEP_ROW m_rgRows[SCHEME_STEP_MAX + 1];
};

// --- Registration (SCHEME_STEP_ALGORITHM) ---

template <class ALG>
std::unique_ptr<CAlgorithm> CreateSchemeAlgorithm()
{
    return std::unique_ptr<CAlgorithm>(new ALG);
}

template <class T>
std::shared_ptr<void> MakeSchemeRecord(const uint8_t* pStored, size_t nStored)
{
    std::shared_ptr<T> pRecord = std::make_shared<T>();
    if (!CopyParamRecord(*pRecord, pStored, nStored))
        return nullptr;
    return pRecord;
}

template <class ALG, uint16_t STEP_ID>
bool RegisterSchemeStep()
{
    constexpr SCHEME_STEP_RULE rule = SchemeStepRule(STEP_ID);
    static_assert(SchemeRuleTakesAlgorithm(rule.nRecord), "this step id runs no registered algorithm");
    if constexpr (rule.nRecord == SCHEME_RECORD::FIXED || rule.nRecord == SCHEME_RECORD::SIZE_FIELD ||
                  rule.nRecord == SCHEME_RECORD::IMAGE_SIZE || rule.nRecord == SCHEME_RECORD::SHARPEN)
    {
        using RECORD = typename ALG::_PARAM_;
        static_assert(rule.nRecord == SCHEME_RECORD::SIZE_FIELD || sizeof(RECORD) == rule.nBytes,
                      "the record is not as long as the step stores it");
        return CSchemeStepTable::Global().SetAlgorithm(STEP_ID, &CreateSchemeAlgorithm<ALG>, &MakeSchemeRecord<RECORD>,
                                                       sizeof(RECORD));
    }
    else
    {
        return CSchemeStepTable::Global().SetAlgorithm(STEP_ID, &CreateSchemeAlgorithm<ALG>);
    }
}

// Registers ALG as the algorithm of history step STEP_ID in the program's table (one line in ALG's .cpp).
#define SCHEME_STEP_ALGORITHM(STEP_ID, ALG)                                                                        \
    [[maybe_unused]] static const bool s_bSchemeStep##STEP_ID = RegisterSchemeStep<ALG, STEP_ID>()
