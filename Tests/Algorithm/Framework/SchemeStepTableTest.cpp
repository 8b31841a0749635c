// The step table: its fixed rules (weights, length rules), registration, and the rows the program's algorithms
// registered for themselves.
#include "Src/Algorithm/Framework/SchemeStepTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Src/Algorithm/Framework/Algorithm.h"

namespace
{
// Two bytes of size plus ten bytes of rest give 12 with no padding, the stored length that step 18
// accepts in the length cases below. That lets the type stand in for step 18's record when the
// registry test hands SetAlgorithm a record maker and a sizeof.
struct TWELVE_BYTE_RECORD
{
    uint16_t nSize = sizeof(TWELVE_BYTE_RECORD);
    uint8_t rgRest[10] = {};
};

// Serves as a creation function whose address can be compared with the pfnCreate of a row; the
// registry test never runs it.
std::unique_ptr<CAlgorithm> MakePlainAlgorithm()
{
    return std::make_unique<CAlgorithm>();
}

// The real length and the length the record claims are set apart from one another, so a case can
// make them disagree: RecordOfSize(16, 17) is 16 bytes long and says 17. The rest is 0x5A filler.
// Under two bytes there is no room for the field and nSizeField is dropped.
std::vector<uint8_t> RecordOfSize(size_t nBytes, uint16_t nSizeField)
{
    std::vector<uint8_t> rg(nBytes, 0x5A);
    if (nBytes >= 2)
        std::memcpy(rg.data(), &nSizeField, sizeof(nSizeField));
    return rg;
}
} // namespace

// Weight and kind of operation are checked separately because weight 0 does not mean that a step
// does nothing: 36, 38 and 40 have a rule and weigh 0. Ids without an operation, up to 65535,
// still have to return a rule that can be read, with NO_OPERATION and 0.
TEST(SchemeStepTableRules, WeightsAndOperationsOfTheStepIds)
{
    struct CASE
    {
        uint32_t nStepID;
        SCHEME_RECORD nRecord;
        int nWeight;
    };
    const CASE rgCases[] = {
        {0, SCHEME_RECORD::NO_OPERATION, 0},   {1, SCHEME_RECORD::FIXED, 8},
        {2, SCHEME_RECORD::TRANSFORM, 2},      {5, SCHEME_RECORD::TRANSFORM, 2},
        {6, SCHEME_RECORD::NO_OPERATION, 0},   {7, SCHEME_RECORD::NO_OPERATION, 0},
        {9, SCHEME_RECORD::NO_OPERATION, 0},   {11, SCHEME_RECORD::NO_OPERATION, 0},
        {12, SCHEME_RECORD::IMAGE_SIZE, 15},   {13, SCHEME_RECORD::AUTO_LEVEL, 5},
        {15, SCHEME_RECORD::AUTO_WHITE_BALANCE, 15},
        {16, SCHEME_RECORD::NO_OPERATION, 0},  {17, SCHEME_RECORD::NO_OPERATION, 0},
        {22, SCHEME_RECORD::CURVE, 5},         {23, SCHEME_RECORD::HSB_CURVE, 5},
        {25, SCHEME_RECORD::SHARPEN, 35},      {27, SCHEME_RECORD::DOUBLE, 35},
        {29, SCHEME_RECORD::FIXED, 80},        {32, SCHEME_RECORD::FIXED, 120},
        {33, SCHEME_RECORD::NO_OPERATION, 0},  {36, SCHEME_RECORD::NESTED_SCHEME, 0},
        {38, SCHEME_RECORD::FIXED, 0},         {40, SCHEME_RECORD::SIZE_FIELD, 0},
        {41, SCHEME_RECORD::NO_OPERATION, 0},  {65535, SCHEME_RECORD::NO_OPERATION, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nStepID);
        EXPECT_EQ(SchemeStepRule(c.nStepID).nRecord, c.nRecord);
        EXPECT_EQ(SchemeStepRule(c.nStepID).nWeight, c.nWeight);
    }
}

TEST(SchemeStepTableRules, StoredLengthsThatFitTheirRule)
{
    // Read as 4-byte little-endian characters, these 12 bytes are '/' followed by two nulls, so
    // the path ends inside its bytes. The 8 bytes of 'a' below are whole characters with no null
    // among them. The case of 6 zero bytes fails although it holds zeros, because 6 is not a whole
    // number of such characters.
    std::vector<uint8_t> rgPath(12, 0);
    rgPath[0] = '/';
    std::vector<uint8_t> rgUnterminated(8, 'a');
    struct CASE
    {
        const char* szName;
        uint32_t nStepID;
        std::vector<uint8_t> rgStored;
        bool bFits;
    };
    // The curve lengths are built from blocks of 264 bytes. Step 22 puts a kind byte in front: 1 +
    // 264 = 265 for kinds 0 and 4, 1 + 3 * 264 = 793 for kind 2. Step 23 has no kind byte: 3 * 264
    // = 792. Step 25 adds one block to its size field: 40 + 264 = 304 and 24 + 264 = 288. Size
    // field 41 fails although 41 + 264 = 305 agrees with the length, so the field has an upper
    // limit too. A size field of 1 cannot even cover its own two bytes.
    const CASE rgCases[] = {
        {"fixed record of its length", 18, RecordOfSize(12, 12), true},
        {"fixed record one byte short", 18, RecordOfSize(11, 12), false},
        {"fixed record one byte long", 18, RecordOfSize(13, 12), false},
        {"double of 8 bytes", 27, RecordOfSize(8, 0), true},
        {"double of 7 bytes", 27, RecordOfSize(7, 0), false},
        {"image size of 48 bytes", 12, RecordOfSize(48, 48), true},
        {"image size of 47 bytes", 12, RecordOfSize(47, 48), false},
        {"auto level with one byte", 13, {1}, true},
        {"auto level without a byte", 13, {}, false},
        {"rotation ignores its bytes", 2, RecordOfSize(3, 0), true},
        {"white balance ignores its bytes", 15, RecordOfSize(8, 0), true},
        {"curve kind 0, one block", 22, std::vector<uint8_t>(265, 0), true},
        {"curve kind 0, three blocks", 22, std::vector<uint8_t>(793, 0), false},
        {"curve kind 2, three blocks", 22, [] { std::vector<uint8_t> rg(793, 0); rg[0] = 2; return rg; }(), true},
        {"curve kind 2, one block", 22, [] { std::vector<uint8_t> rg(265, 0); rg[0] = 2; return rg; }(), false},
        {"curve kind 4, one block", 22, [] { std::vector<uint8_t> rg(265, 0); rg[0] = 4; return rg; }(), true},
        {"curve kind 5", 22, [] { std::vector<uint8_t> rg(265, 0); rg[0] = 5; return rg; }(), false},
        {"curve without a byte", 22, {}, false},
        {"hsb curves of 792 bytes", 23, std::vector<uint8_t>(792, 0), true},
        {"hsb curves of 791 bytes", 23, std::vector<uint8_t>(791, 0), false},
        {"sharpen 40 + curve", 25, RecordOfSize(304, 40), true},
        {"sharpen 40 + curve, one byte short", 25, RecordOfSize(303, 40), false},
        {"sharpen size field 41", 25, RecordOfSize(305, 41), false},
        {"sharpen size field 24 + curve", 25, RecordOfSize(288, 24), true},
        {"sharpen size field 1", 25, RecordOfSize(304, 1), false},
        {"sized record as long as its field", 40, RecordOfSize(16, 16), true},
        {"sized record shorter than its field", 40, RecordOfSize(16, 17), false},
        {"sized record longer than its field", 40, RecordOfSize(20, 16), true},
        {"sized record with field 1", 40, RecordOfSize(16, 1), false},
        {"path with its null", 36, rgPath, true},
        {"path without a null", 36, rgUnterminated, false},
        {"path cut inside a character", 36, std::vector<uint8_t>(6, 0), false},
        {"no operation", 6, {}, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // For the cases with {} data() may be null, so the answer has to come from the length 0
        // before a byte is read.
        EXPECT_EQ(SchemeRecordFits(SchemeStepRule(c.nStepID), c.rgStored.data(), c.rgStored.size()), c.bFits);
    }
}

TEST(SchemeStepTableRegistry, RowsWithoutAnAlgorithmAndRegistration)
{
    // A local table, so the registrations below do not reach the one that Global() returns.
    CSchemeStepTable table;
    // The rules that run on their own have rows from the start; algorithm rules wait for their algorithm.
    EXPECT_NE(table.Find(2), nullptr);
    EXPECT_NE(table.Find(14), nullptr);
    EXPECT_NE(table.Find(36), nullptr);
    EXPECT_EQ(table.Find(27), nullptr);
    EXPECT_EQ(table.Find(6), nullptr);
    EXPECT_EQ(table.Find(41), nullptr);

    // Step 27 stores a plain double, so the creation function is enough and no record maker is
    // asked for.
    EXPECT_TRUE(table.SetAlgorithm(27, &MakePlainAlgorithm));
    ASSERT_NE(table.Find(27), nullptr);
    EXPECT_EQ(table.Find(27)->pfnCreate, &MakePlainAlgorithm);
    // The weight was not passed to SetAlgorithm; the row takes it from the fixed rule of the step.
    EXPECT_EQ(table.Find(27)->rule.nWeight, 35);

    // A record rule needs its record maker; ids that run no algorithm take none.
    EXPECT_FALSE(table.SetAlgorithm(18, &MakePlainAlgorithm));
    // Same id as the refused call above, so a refusal must not block a later, complete
    // registration.
    EXPECT_TRUE(table.SetAlgorithm(18, &MakePlainAlgorithm, &MakeSchemeRecord<TWELVE_BYTE_RECORD>,
                                   sizeof(TWELVE_BYTE_RECORD)));
    EXPECT_FALSE(table.SetAlgorithm(6, &MakePlainAlgorithm));
    EXPECT_FALSE(table.SetAlgorithm(2, &MakePlainAlgorithm));
    EXPECT_FALSE(table.SetAlgorithm(36, &MakePlainAlgorithm));
    EXPECT_FALSE(table.SetAlgorithm(41, &MakePlainAlgorithm));
    // Step 27 already has its algorithm here. A null creation function is refused, and 27 must
    // still be listed below.
    EXPECT_FALSE(table.SetAlgorithm(27, nullptr));

    const std::vector<uint16_t> rgIDs = table.StepIDs();
    // In rising order: 18 and 27 come from the two accepted calls, the other seven ids were there
    // from the start. The refused ids 6 and 41 must not show up.
    const std::vector<uint16_t> rgExpected = {2, 3, 4, 5, 13, 14, 18, 27, 36};
    EXPECT_EQ(rgIDs, rgExpected);
}

TEST(SchemeStepTableRegistry, RecordMakerCopiesAtMostWhatTheStoredBytesHold)
{
    // Laid out without hidden padding: size at 0, pad at 2, nFirst at 4, nSecond at 8, 12 bytes in
    // total. The defaults 11 and 22 differ from the stored 5 and 6, so a value tells whether it
    // was copied or left alone.
    struct RECORD
    {
        uint16_t nSize = sizeof(RECORD);
        uint8_t rgPad[2] = {};
        int32_t nFirst = 11;
        int32_t nSecond = 22;
    };
    const int32_t nStoredFirst = 5, nStoredSecond = 6;
    std::vector<uint8_t> rgStored(12, 0);
    std::memcpy(rgStored.data() + 4, &nStoredFirst, 4);
    std::memcpy(rgStored.data() + 8, &nStoredSecond, 4);

    struct CASE
    {
        const char* szName;
        uint16_t nSizeField;
        size_t nAvailable;
        bool bMade;
        int32_t nFirst;
        int32_t nSecond;
    };
    // The number of bytes copied is the smallest of the size field, the bytes available and the
    // size of the type. Field 8 with 12 available copies 8, which reaches nFirst but not nSecond,
    // so 5 and 22 come out. Field 0xFFFF is cut to 12. Field 1 makes no record.
    const CASE rgCases[] = {
        {"whole record", 12, 12, true, 5, 6},
        {"size field says 8: the rest keeps its default", 8, 12, true, 5, 22},
        {"size field above the type", 0xFFFF, 12, true, 5, 6},
        {"fewer bytes than the size field says", 12, 8, true, 5, 22},
        {"size field 1", 1, 12, false, 0, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        std::memcpy(rgStored.data(), &c.nSizeField, 2);
        std::shared_ptr<void> pMade = MakeSchemeRecord<RECORD>(rgStored.data(), c.nAvailable);
        ASSERT_EQ(pMade != nullptr, c.bMade);
        if (!pMade)
            continue;
        const RECORD& made = *static_cast<const RECORD*>(pMade.get());
        // Holds for the stored fields 8 and 0xFFFF as well: the made record states its real size,
        // not the one it was read with.
        EXPECT_EQ(made.nSize, sizeof(RECORD));
        EXPECT_EQ(made.nFirst, c.nFirst);
        EXPECT_EQ(made.nSecond, c.nSecond);
    }
}

TEST(SchemeStepTableRegistry, ProgramTableHoldsTheRegisteredAlgorithms)
{
    const CSchemeStepTable& table = CSchemeStepTable::Global();
    // The algorithms of the program register themselves from their own files.
    for (uint32_t nStepID : {8u, 10u, 12u, 18u, 19u, 22u, 23u, 24u, 27u, 29u, 34u, 38u, 39u, 40u})
    {
        SCOPED_TRACE(nStepID);
        const SCHEME_STEP_ROW* pRow = table.Find(nStepID);
        ASSERT_NE(pRow, nullptr);
        EXPECT_NE(pRow->pfnCreate, nullptr);
        std::unique_ptr<CAlgorithm> pAlgorithm = pRow->pfnCreate();
        EXPECT_NE(pAlgorithm, nullptr);
    }
    // Goes over whatever is registered, not just the ids listed above, so a newly registered step
    // is checked without an edit here. Find is used without a null check because the ids come from
    // StepIDs of the same table.
    for (uint16_t nStepID : table.StepIDs())
    {
        SCOPED_TRACE(nStepID);
        EXPECT_NE(SchemeStepRule(nStepID).nRecord, SCHEME_RECORD::NO_OPERATION);
        const SCHEME_STEP_ROW* pRow = table.Find(nStepID);
        // The maker's record type is as long as the step stores it.
        if (pRow->pfnMakeRecord != nullptr && pRow->rule.nRecord != SCHEME_RECORD::SIZE_FIELD)
        {
            // SIZE_FIELD steps are left out because their stored length follows the field inside
            // the record, so there is no fixed length to compare with.
            EXPECT_EQ(pRow->nRecordSize, pRow->rule.nBytes);
        }
    }
}
