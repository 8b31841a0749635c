// The parameter-record rule: stored records shorter, longer or broken against today's type.
#include "Src/Algorithm/Framework/ParamRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct _TEST_PARAM_
{
    uint16_t nSize;   // bytes of the record
    uint16_t nRadius; // default 5
    int32_t nAmount;  // default 50
    double dSigma;    // default 1.5

    _TEST_PARAM_()
    {
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        nSize = sizeof(_TEST_PARAM_);
        nRadius = 5;
        nAmount = 50;
        dSigma = 1.5;
    }
};

// A stored record as the bytes of a fresh _TEST_PARAM_ with every field changed and the given size field, padded
// to nBytes (as long as the file's record).
std::vector<uint8_t> StoredRecord(uint16_t nSizeField, size_t nBytes)
{
    _TEST_PARAM_ rec;
    rec.nRadius = 9;
    rec.nAmount = 77;
    rec.dSigma = 3.0;
    std::vector<uint8_t> rgBytes(std::max(nBytes, sizeof(rec)), 0xAB);
    std::memcpy(rgBytes.data(), &rec, sizeof(rec));
    std::memcpy(rgBytes.data(), &nSizeField, sizeof(nSizeField));
    rgBytes.resize(nBytes);
    return rgBytes;
}
} // namespace

TEST(ParamRecord, SizeFieldDecidesHowManyFieldsAreTaken)
{
    struct Case
    {
        const char* szName;
        uint16_t nSizeField;
        size_t nBytes;
        bool bOk;
        uint16_t nRadius;
        int32_t nAmount;
        double dSigma;
    };
    const Case rgCases[] = {
        {"whole record", sizeof(_TEST_PARAM_), sizeof(_TEST_PARAM_), true, 9, 77, 3.0},
        {"short record keeps later defaults", 4, 4, true, 9, 50, 1.5},
        {"cut inside a field takes its leading bytes only", 3, 3, true, /*low byte 9 from the record, high byte 0 of the default 5*/ 9, 50, 1.5},
        {"size field only", 2, 2, true, 5, 50, 1.5},
        {"oversize record is cut to today's size", 1000, 1000, true, 9, 77, 3.0},
        {"size 1 is refused", 1, 8, false, 5, 50, 1.5},
        {"size 0 is refused", 0, 8, false, 5, 50, 1.5},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        const std::vector<uint8_t> rgStored = StoredRecord(c.nSizeField, c.nBytes);
        _TEST_PARAM_ param;
        EXPECT_EQ(CopyParamRecord(param, rgStored.data()), c.bOk);
        EXPECT_EQ(param.nSize, sizeof(_TEST_PARAM_));
        EXPECT_EQ(param.nRadius, c.nRadius);
        EXPECT_EQ(param.nAmount, c.nAmount);
        EXPECT_EQ(param.dSigma, c.dSigma);
    }
}

TEST(ParamRecord, NullRecordIsRefused)
{
    _TEST_PARAM_ param;
    EXPECT_FALSE(CopyParamRecord(param, nullptr));
    EXPECT_EQ(param.nRadius, 5);
}

TEST(ParamRecord, OversizeRecordWritesNothingBeyondTheType)
{
    struct Guarded
    {
        _TEST_PARAM_ param;
        uint64_t nGuard = 0x1122334455667788ull;
    } guarded;
    const std::vector<uint8_t> rgStored = StoredRecord(4000, 4000);
    EXPECT_TRUE(CopyParamRecord(guarded.param, rgStored.data()));
    EXPECT_EQ(guarded.nGuard, 0x1122334455667788ull);
}

TEST(ParamRecord, RecordWithSharedPointersUsesItsCopy)
{
    struct _SHARED_PARAM_
    {
        uint16_t nSize = sizeof(_SHARED_PARAM_);
        std::shared_ptr<int> pMask;
        int nPasses = 2;
    };
    _SHARED_PARAM_ caller;
    caller.pMask = std::make_shared<int>(42);
    caller.nPasses = 7;
    {
        _SHARED_PARAM_ param;
        EXPECT_TRUE(CopyParamRecord(param, &caller));
        EXPECT_EQ(param.pMask, caller.pMask);
        EXPECT_EQ(caller.pMask.use_count(), 2); // counted, not duplicated byte by byte
        EXPECT_EQ(param.nPasses, 7);
    }
    EXPECT_EQ(caller.pMask.use_count(), 1);
}

TEST(ParamRecord, AvailableLengthBoundsAStoredRecord)
{
    // A stored record's bytes end where its container says, whatever its size field claims.
    struct Case
    {
        const char* szName;
        uint16_t nSizeField;
        size_t nAvailable;
        bool bOk;
        uint16_t nRadius;
        int32_t nAmount;
        double dSigma;
    };
    const Case rgCases[] = {
        {"whole record", sizeof(_TEST_PARAM_), sizeof(_TEST_PARAM_), true, 9, 77, 3.0},
        {"size field above the bytes there are", 0xFFFF, 8, true, 9, 77, 1.5},
        {"size field above the type, more bytes", 0xFFFF, 64, true, 9, 77, 3.0},
        {"fewer bytes than the size field, inside a field", sizeof(_TEST_PARAM_), 6, true, 9, /*low half from the record, high half 0 of the default*/ 77, 1.5},
        {"size field only", 16, 2, true, 5, 50, 1.5},
        {"one byte", 16, 1, false, 5, 50, 1.5},
        {"nothing", 16, 0, false, 5, 50, 1.5},
        {"size field 1", 1, 16, false, 5, 50, 1.5},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // The stored bytes live in a block of exactly nAvailable bytes, so a read past them is caught by ASan.
        const std::vector<uint8_t> rgFull = StoredRecord(c.nSizeField, std::max<size_t>(c.nAvailable, 2));
        std::unique_ptr<uint8_t[]> pExact(new uint8_t[std::max<size_t>(c.nAvailable, 1)]);
        std::memcpy(pExact.get(), rgFull.data(), c.nAvailable);
        _TEST_PARAM_ param;
        EXPECT_EQ(CopyParamRecord(param, pExact.get(), c.nAvailable), c.bOk);
        EXPECT_EQ(param.nSize, sizeof(_TEST_PARAM_));
        EXPECT_EQ(param.nRadius, c.nRadius);
        EXPECT_EQ(param.nAmount, c.nAmount);
        EXPECT_EQ(param.dSigma, c.dSigma);
    }
    _TEST_PARAM_ param;
    EXPECT_FALSE(CopyParamRecord(param, nullptr, 16));
}
