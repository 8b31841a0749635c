// The step table's rows and the length rules of stored step records.
#include "Src/Algorithm/Framework/SchemeStepTable.h"

#include <cstring>

namespace
{
// Checks stored step bytes against the rule of their id and keeps one row for each step id. The
// constructor copies the fixed rules into the rows, SetAlgorithm adds the creating functions, and
// Find and StepIDs give out just the rows that can run. SchemeRecordFits works from its arguments
// alone and needs no table.
uint16_t StoredSizeField(const uint8_t* pStored, size_t nStored)
{
    return nStored >= sizeof(uint16_t) ? ParamRecordSize(pStored) : 0;
}

// Whole 4-byte characters with a null character among them.
bool HoldsTerminatedPath(const uint8_t* pStored, size_t nStored)
{
    if (nStored < 4 || nStored % 4 != 0)
        return false;
    for (size_t i = 0; i < nStored; i += 4)
    {
        uint32_t nChar;
        // Copied out because the stored bytes need not be aligned for a 32-bit read.
        std::memcpy(&nChar, pStored + i, sizeof(nChar));
        if (nChar == 0)
            return true;
    }
    return false;
}
} // namespace

bool SchemeRecordFits(const SCHEME_STEP_RULE& rule, const uint8_t* pStored, size_t nStored)
{
    // A null pointer with length 0 goes on to the rule: TRANSFORM accepts it, SIZE_FIELD refuses
    // it.
    if (pStored == nullptr && nStored > 0)
        return false;
    switch (rule.nRecord)
    {
    case SCHEME_RECORD::NO_OPERATION: return false;
    case SCHEME_RECORD::TRANSFORM:
    case SCHEME_RECORD::AUTO_WHITE_BALANCE: return true;
    case SCHEME_RECORD::AUTO_LEVEL: return nStored >= 1;
    case SCHEME_RECORD::FIXED:
    case SCHEME_RECORD::DOUBLE:
    case SCHEME_RECORD::IMAGE_SIZE:
    case SCHEME_RECORD::HSB_CURVE: return nStored == rule.nBytes;
    case SCHEME_RECORD::SIZE_FIELD:
    {
        const uint16_t nSize = StoredSizeField(pStored, nStored);
        // Surplus bytes are allowed: size 16 in 20 stored bytes fits, size 24 does not. Fewer than
        // 2 bytes read as size 0 and fail.
        return nSize >= PARAM_RECORD_MIN_SIZE && nSize <= nStored;
    }
    case SCHEME_RECORD::CURVE:
    {
        if (nStored < 1 || pStored[0] > SCHEME_CURVE_KIND_MAX)
            return false;
        const int nKind = pStored[0];
        const size_t nBlocks = nKind == 0 || nKind == SCHEME_CURVE_KIND_MAX ? 1 : 3;
        // Kinds 0 and 4 need 1 + 264 = 265 bytes, kinds 1 to 3 need 1 + 3 * 264 = 793.
        return nStored == 1 + nBlocks * SCHEME_CURVE_BLOCK_BYTES;
    }
    case SCHEME_RECORD::SHARPEN:
    {
        const uint16_t nSize = StoredSizeField(pStored, nStored);
        // The curve block starts where the size field ends the record, so size 40 needs 304 stored
        // bytes and size 24 needs 288.
        return nSize >= PARAM_RECORD_MIN_SIZE && nSize <= rule.nBytes &&
               size_t(nSize) + SCHEME_CURVE_BLOCK_BYTES <= nStored;
    }
    case SCHEME_RECORD::NESTED_SCHEME: return HoldsTerminatedPath(pStored, nStored);
    }
    return false;
}

CSchemeStepTable::CSchemeStepTable()
{
    for (uint16_t nStepID = 0; nStepID <= SCHEME_STEP_MAX; ++nStepID)
    {
        m_rgRows[nStepID].nStepID = nStepID;
        m_rgRows[nStepID].rule = SCHEME_STEP_RULES[nStepID];
    }
}

CSchemeStepTable& CSchemeStepTable::Global()
{
    // Built on the first call, so registrations in other source files find it ready whatever order
    // their initialisers run in.
    static CSchemeStepTable s_table;
    return s_table;
}

bool CSchemeStepTable::SetAlgorithm(uint16_t nStepID, SchemeAlgorithmFactory pfnCreate,
                                    SchemeRecordMaker pfnMakeRecord, size_t nRecordSize)
{
    const SCHEME_STEP_RULE rule = SchemeStepRule(nStepID);
    // Ids above SCHEME_STEP_MAX get a NO_OPERATION rule and stop here, which also keeps the row
    // index below in range.
    if (!SchemeRuleTakesAlgorithm(rule.nRecord) || pfnCreate == nullptr)
        return false;
    const bool bRecord = rule.nRecord == SCHEME_RECORD::FIXED || rule.nRecord == SCHEME_RECORD::SIZE_FIELD ||
                         rule.nRecord == SCHEME_RECORD::IMAGE_SIZE || rule.nRecord == SCHEME_RECORD::SHARPEN;
    if (bRecord && (pfnMakeRecord == nullptr || nRecordSize < sizeof(uint16_t)))
        return false;
    SCHEME_STEP_ROW& row = m_rgRows[nStepID];
    row.pfnCreate = pfnCreate;
    // A maker passed for a rule without a record, such as DOUBLE or CURVE, is dropped.
    row.pfnMakeRecord = bRecord ? pfnMakeRecord : nullptr;
    row.nRecordSize = bRecord ? nRecordSize : 0;
    return true;
}

const SCHEME_STEP_ROW* CSchemeStepTable::Find(uint32_t nStepID) const
{
    if (nStepID > SCHEME_STEP_MAX)
        return nullptr;
    const SCHEME_STEP_ROW& row = m_rgRows[nStepID];
    if (row.rule.nRecord == SCHEME_RECORD::NO_OPERATION)
        return nullptr;
    if (SchemeRuleTakesAlgorithm(row.rule.nRecord) && row.pfnCreate == nullptr)
        return nullptr;
    return &row;
}

std::vector<uint16_t> CSchemeStepTable::StepIDs() const
{
    std::vector<uint16_t> rgIDs;
    for (uint16_t nStepID = 0; nStepID <= SCHEME_STEP_MAX; ++nStepID)
        if (Find(nStepID) != nullptr)
            rgIDs.push_back(nStepID);
    return rgIDs;
}
