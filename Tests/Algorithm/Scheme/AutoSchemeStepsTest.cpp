// Scheme files: the bytes of a written scheme, the reader on well-formed, cut and hostile records, the writer's
// refusals and its all-or-nothing replacement of an existing file, and in-memory schemes made from history
// entries that outlive the history.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

namespace
{
std::vector<uint8_t> FileBytes(const std::string& szPath)
{
    // A file that can't be opened gives an empty vector, so a comparison with expected bytes fails
    // as a plain mismatch.
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    std::ofstream out(szPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end()); // the temp folders' paths are ASCII
}

// A replayable history entry with nLength parameter bytes counting up from nFirst.
std::unique_ptr<HIS_HEAD> Entry(uint16_t nStep, int32_t nLength, uint8_t nFirst = 1)
{
    // Parameters that fit HIS_PARAM_BYTES go into the entry's own array, longer ones into a
    // separate block. The cast to int32_t keeps the comparison signed: with nLength = -1 an
    // unsigned comparison would see a huge length and try to allocate it, whereas here no block is
    // made and the fill loop doesn't run.
    auto pEntry = std::make_unique<HIS_HEAD>();
    pEntry->bAutomation = 1;
    pEntry->nParamType = nStep;
    pEntry->nParamLen = nLength;
    uint8_t* pParam = pEntry->rgParam;
    if (nLength > int32_t(HIS_PARAM_BYTES))
    {
        pEntry->pParamBlock.reset(new uint8_t[size_t(nLength)]);
        pParam = pEntry->pParamBlock.get();
    }
    // The values wrap at 256, so with nFirst = 7 the byte at 2047 is 2054 mod 256 = 6.
    for (int32_t i = 0; i < nLength; ++i)
        pParam[i] = uint8_t(nFirst + i);
    return pEntry;
}

// One record: L, step id, P, then nParamBytes bytes of 0xAB (whatever L says).
std::vector<uint8_t> Record(uint32_t nL, uint16_t nStep, int32_t nP, size_t nParamBytes)
{
    // The header takes 10 bytes: L at 0, the step id at 4 and P at 6. L doesn't count its own four
    // bytes, so a well-formed record has L = 6 + P; 8 parameter bytes give L = 14. The arguments
    // are independent of each other so that a test can make them disagree.
    std::vector<uint8_t> rg(10 + nParamBytes, 0xAB);
    StreamIo::PutU32(rg.data(), nL);
    StreamIo::PutU16(rg.data() + 4, nStep);
    // A negative P is stored as its bit pattern, -1 becoming FF FF FF FF.
    StreamIo::PutU32(rg.data() + 6, uint32_t(nP));
    return rg;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> rgParts)
{
    std::vector<uint8_t> rg;
    for (const auto& part : rgParts)
        rg.insert(rg.end(), part.begin(), part.end());
    return rg;
}

TEST(SchemeFile, RotateAndWhiteBalanceAreTwoTenByteRecords)
{
    CTempDir dir;
    const auto pRotate = Entry(SCHEME_STEP_ROTATE_RIGHT, 0);
    const auto pBalance = Entry(SCHEME_STEP_AUTO_WHITE_BALANCE, 0);
    const HIS_HEAD* rgEntries[] = {pRotate.get(), pBalance.get()};
    const std::string szPath = dir.File("two.ovscm");
    ASSERT_TRUE(WriteSchemeFile(Wide(szPath).c_str(), rgEntries, 2));
    // Both steps have no parameters, so L is 6 (two bytes of id and four of P) and P is 0. The
    // fields are little-endian and the records follow each other without a file header or padding.
    const std::vector<uint8_t> rgExpected = {0x06, 0, 0, 0, 0x02, 0, 0, 0, 0, 0,
                                             0x06, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0};
    EXPECT_EQ(FileBytes(szPath), rgExpected);
}

TEST(SchemeFile, WrittenStepsLoadBackEqual)
{
    CTempDir dir;
    // Each entry starts counting at another value, so parameters that ended up with the wrong step
    // would be noticed.
    const auto pNone = Entry(3, 0);
    const auto pSmall = Entry(27, 8, 10);
    const auto pInlineFull = Entry(22, 1024, 20);
    const auto pLong = Entry(40, 3000, 30);
    const HIS_HEAD* rgEntries[] = {pNone.get(), pSmall.get(), pInlineFull.get(), pLong.get()};
    const std::string szPath = dir.File("Film look.ovscm");
    ASSERT_TRUE(WriteSchemeFile(Wide(szPath).c_str(), rgEntries, 4));

    CAutoSchemeSteps scheme;
    ASSERT_TRUE(scheme.Load(Wide(szPath).c_str()));
    // The name is the file name without folder and extension, and the space in it must survive.
    EXPECT_EQ(std::wstring(scheme.m_szName), L"Film look");
    EXPECT_EQ(std::wstring(scheme.m_szPath), Wide(szPath));
    EXPECT_FALSE(scheme.m_bFolder);
    ASSERT_EQ(scheme.m_rgSteps.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const AUTO_STEP& step = *scheme.m_rgSteps[i];
        EXPECT_EQ(step.nStepID, rgEntries[i]->nParamType);
        // This has to be an ASSERT: the memcmp below reads nLength bytes from both sides and would
        // run past the shorter one if the lengths differed.
        ASSERT_EQ(step.nLength, uint32_t(rgEntries[i]->nParamLen));
        const uint8_t* pExpected = rgEntries[i]->pParamBlock ? rgEntries[i]->pParamBlock.get() : rgEntries[i]->rgParam;
        EXPECT_EQ(std::memcmp(step.GetParam(), pExpected, step.nLength), 0);
    }
    EXPECT_EQ(scheme.m_rgSteps[2]->pBlock != nullptr, true); // 1024 bytes and more are kept apart
    scheme.Free();
    EXPECT_TRUE(scheme.m_rgSteps.empty());
}

TEST(SchemeFile, ReaderTable)
{
    // The cases come in two kinds. A record that reaches past the end of the data, or is longer
    // than the limit of L = 65536, ends the reading and keeps what came before. A record that is
    // complete but inconsistent is skipped by its L, and reading goes on behind it: in the "L
    // below 6" case the four bytes after L = 4 are passed over and step 3 is still read.
    struct
    {
        const char* pszWhy;
        std::vector<uint8_t> rgBytes;
        std::vector<uint32_t> rgLengths; // P of the steps read, in order
    } const rgCases[] = {
        {"empty file", {}, {}},
        {"a length cut short", {6, 0}, {}},
        {"largest record kept", Record(65536, 9, 65530, 65530), {65530}},
        {"record above the limit stops, earlier kept", Join({Record(6, 2, 0, 0), Record(65537, 9, 65531, 65531)}),
         {0}},
        {"file ends inside a record", Join({Record(14, 27, 8, 8), Record(14, 27, 8, 5)}), {8}},
        {"L below 6 is dropped, the next read", Join({{4, 0, 0, 0, 2, 0, 0, 0}, Record(6, 3, 0, 0)}), {0}},
        {"negative P is dropped", Join({Record(10, 2, -1, 4), Record(6, 5, 0, 0)}), {0}},
        {"P beyond the record is dropped", Join({Record(10, 2, 5, 4), Record(7, 13, 1, 1)}), {1}},
        {"P below L - 6 uses the first P bytes", Record(20, 13, 1, 14), {1}},
        {"P = 1023 inline", Record(1029, 22, 1023, 1023), {1023}},
        {"P = 1024 apart", Record(1030, 22, 1024, 1024), {1024}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        std::vector<std::shared_ptr<AUTO_STEP>> rgSteps;
        ReadSchemeRecords(c.rgBytes.data(), c.rgBytes.size(), rgSteps);
        ASSERT_EQ(rgSteps.size(), c.rgLengths.size());
        for (size_t i = 0; i < rgSteps.size(); ++i)
        {
            EXPECT_EQ(rgSteps[i]->nLength, c.rgLengths[i]);
            // The boundary lies between 1023 bytes, kept inside the step, and 1024, kept in a
            // block of their own.
            EXPECT_EQ(rgSteps[i]->pBlock != nullptr, rgSteps[i]->nLength >= 1024);
            // A step without parameters has no first byte to look at.
            if (rgSteps[i]->nLength > 0)
            {
                EXPECT_EQ(rgSteps[i]->GetParam()[0], 0xAB);
            }
        }
    }
}

TEST(SchemeFile, EmptyFileLoadsAsASchemeNamedAfterIt)
{
    CTempDir dir;
    WriteFile(dir.File("Nothing.ovscm"), {});
    CAutoSchemeSteps scheme;
    // An empty file is a valid scheme with no steps, while a missing one makes Load return false.
    ASSERT_TRUE(scheme.Load(Wide(dir.File("Nothing.ovscm")).c_str()));
    EXPECT_TRUE(scheme.m_rgSteps.empty());
    EXPECT_EQ(std::wstring(scheme.m_szName), L"Nothing");
    EXPECT_FALSE(scheme.Load(Wide(dir.File("missing.ovscm")).c_str()));
}

TEST(SchemeFile, WriterRefusesWhatItCannotWriteAndLeavesTheOldFile)
{
    CTempDir dir;
    const std::string szPath = dir.File("kept.ovscm");
    const std::vector<uint8_t> rgOld = Record(6, 2, 0, 0);
    WriteFile(szPath, rgOld);
    // The good entry comes first in each pair, so a writer that put out records before checking
    // them all would already have touched the file when it reached the bad one.
    const auto pRotate = Entry(2, 0);
    const auto pNested = Entry(SCHEME_STEP_NESTED, 8);
    const auto pNegative = Entry(27, -1);
    auto pLost = Entry(40, 2000);
    // nParamLen still says 2000, so the writer has to notice the missing block instead of reading
    // through a null pointer.
    pLost->pParamBlock.reset(); // a long record whose block was not kept
    for (const HIS_HEAD* pBad : {pNested.get(), pNegative.get(), pLost.get()})
    {
        const HIS_HEAD* rgEntries[] = {pRotate.get(), pBad};
        EXPECT_FALSE(WriteSchemeFile(Wide(szPath).c_str(), rgEntries, 2));
        EXPECT_EQ(FileBytes(szPath), rgOld);
    }
}

TEST(SchemeFile, FailedWriteLeavesTheOldSchemeWhole)
{
    CTempDir dir;
    const std::string szPath = dir.File("scheme.ovscm");
    const std::vector<uint8_t> rgOld = Join({Record(6, 2, 0, 0), Record(6, 3, 0, 0)});
    WriteFile(szPath, rgOld);
    // This makes a record of 5010 bytes, well beyond the limit of 1024 set below, so the write has
    // to fail part of the way.
    const auto pLong = Entry(40, 5000);
    const HIS_HEAD* rgEntries[] = {pLong.get()};

    // A full disk: writes beyond 1 KiB fail (SIGXFSZ ignored, so the write returns an error instead).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process, which would take the whole test program
    // down.
    void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    tight.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is kept and checked only after the limit and the handler are restored. Both apply
    // to the whole process, and the old file has to be read and later tests run under normal
    // conditions.
    const bool bWritten = WriteSchemeFile(Wide(szPath).c_str(), rgEntries, 1);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pOldHandler);

    EXPECT_FALSE(bWritten);
    EXPECT_EQ(FileBytes(szPath), rgOld);
    size_t nFiles = 0;
    DIR* pDir = opendir(dir.Path().c_str());
    ASSERT_NE(pDir, nullptr);
    // Names of one or two characters that begin with a dot are left out, which covers "." and
    // "..". A hidden temp file with a longer name is still counted.
    while (const dirent* pEntry = readdir(pDir))
        nFiles += pEntry->d_name[0] != '.' || std::strlen(pEntry->d_name) > 2 ? 1 : 0;
    closedir(pDir);
    EXPECT_EQ(nFiles, 1u) << "no temp file left behind";
}

TEST(SchemeFile, InMemorySchemeOwnsCopiesOfTheHistorysBlocks)
{
    auto pShort = Entry(27, 8, 5);
    auto pLong = Entry(40, 2048, 7);
    const HIS_HEAD* rgEntries[] = {pShort.get(), pLong.get()};
    const std::shared_ptr<CAutoSchemeSteps> pScheme = CreateScheme(rgEntries, 2, L"Temporary scheme");
    ASSERT_NE(pScheme, nullptr);
    pShort.reset();
    pLong.reset(); // the history is freed; the scheme must not point into it
    EXPECT_EQ(std::wstring(pScheme->m_szName), L"Temporary scheme");
    // A scheme made in memory belongs to no file, so its path is empty.
    EXPECT_EQ(pScheme->m_szPath[0], 0);
    ASSERT_EQ(pScheme->m_rgSteps.size(), 2u);
    const AUTO_STEP& first = *pScheme->m_rgSteps[0];
    EXPECT_EQ(first.nStepID, 27);
    EXPECT_EQ(first.nLength, 8u);
    EXPECT_EQ(first.pBlock, nullptr);
    // The eighth byte is 5 + 7 = 12.
    EXPECT_EQ(first.rgParam[7], 12);
    const AUTO_STEP& second = *pScheme->m_rgSteps[1];
    ASSERT_NE(second.pBlock, nullptr);
    EXPECT_EQ(second.nLength, 2048u);
    EXPECT_EQ(second.GetParam()[2047], uint8_t(7 + 2047));
}
} // namespace
