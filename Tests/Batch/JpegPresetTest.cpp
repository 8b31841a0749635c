// JPEG save presets: the record's bytes where the file puts them, the stored form, when two presets hold the same
// settings, names matched without regard to case, and presets read from damaged or hostile files made safe.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Batch/JpegPreset.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The configuration folder of one test inside a temp folder.
class CPresetFolder
{
public:
    CPresetFolder() : m_env("XDG_CONFIG_HOME", m_dir.File("config")) {}
    // Only builds the path and creates nothing, so a test that writes a file here directly needs
    // the folder to exist first.
    std::string File(const char* pszName) const { return m_dir.File(std::string("config/Halvic Softwares/") + pszName); }

private:
    // Members are built in declaration order, and m_env's value is taken from m_dir, so m_dir must
    // stay declared first.
    CTempDir m_dir;
    CScopedEnv m_env;
};

std::vector<uint8_t> FileBytes(const std::string& szPath)
{
    // Binary mode keeps the bytes untranslated. A file that can't be opened gives an empty vector,
    // which the size check in the calling test then catches.
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A record as the dialog fills it for a run, run-time parts included.
JPEG_OPTIMIZE_PARAM FilledParam()
{
    JPEG_OPTIMIZE_PARAM p;
    p.nQuality = 85;
    p.bHighQualityColor = 2;
    p.nExifMode = 1;
    p.bAdaptiveTable = 1;
    p.bOptimizeMore = 1;
    p.nBlur = 30;
    p.nSizeType = 3;
    p.nSizeValue = 1600;
    p.nPolicy = 2;
    p.nTargetKB = 500;
    // From here on the values belong to one run only. They are all non-zero so that a part the
    // stored form fails to blank shows up in the byte checks.
    p.nFlags = JPEG_FLAG_ENCODE | JPEG_FLAG_MEASURE;
    std::wcscpy(p.szPath, L"/photos/out.jpg");
    // An arbitrary non-zero address, there only to be blanked; it must never be dereferenced.
    p.pSrc = reinterpret_cast<CHalvicImage8*>(uintptr_t(0x1234));
    p.pRef = p.pSrc;
    p.rgPad1[1] = 0x77;
    p.reserved[9] = 0x55;
    return p;
}

TEST(JpegPreset, StoredFormIsWrittenFieldByFieldWithRunTimePartsBlank)
{
    CPresetFolder folder;
    CStructFile<JPEG_SAVE_PRESET> file;
    file.m_rgItems.push_back(MakeStoredPreset(L"Web", FilledParam()));
    ASSERT_TRUE(file.Save(JPEG_PRESET_FILE_NAME));
    const std::vector<uint8_t> rg = FileBytes(folder.File("jpgsave_mac.set"));
    ASSERT_TRUE(Golden::MatchesBytes("Dialogs/jpgsave-web.set", rg));

    // Two bytes of record length, then one record of 4544 bytes.
    ASSERT_EQ(rg.size(), 2 + 4544u);
    EXPECT_EQ(StreamIo::GetU16(rg.data()), 4544);
    const uint8_t* p = rg.data() + 2;
    EXPECT_EQ(StreamIo::GetU32(p + 0), uint32_t('W'));
    // Characters take four bytes each, so the terminator of "Web" is at 3 * 4 = 12.
    EXPECT_EQ(StreamIo::GetU32(p + 12), 0u);
    // Offsets count from the start of the record, after the length prefix. The name fills bytes 0
    // to 127, so the settings begin at 128. Adaptive table and blur went in as 1 and 30 but are
    // stored as 0.
    struct
    {
        size_t nOffset;
        uint32_t uValue;
        int nBytes;
    } const rgFields[] = {
        {128, 2, 1},    {132, 85, 4},  {136, 2, 1},   {137, 1, 1},   {138, 0, 1} /* adaptive table */,
        {139, 1, 1},    {140, 0, 4} /* blur */,        {144, 3, 1},   {148, 1600, 4}, {152, 2, 1},
        {156, 500, 4},  {160, 0, 1} /* flags */,
    };
    for (const auto& f : rgFields)
    {
        SCOPED_TRACE(f.nOffset);
        // One-byte fields are read singly because a four-byte read at 136 would also take in 137
        // to 139, which are fields of their own.
        EXPECT_EQ(f.nBytes == 1 ? uint32_t(p[f.nOffset]) : StreamIo::GetU32(p + f.nOffset), f.uValue);
    }
    // Path, references, padding and reserved bytes are all zero.
    for (size_t i = 161; i < 4544; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    // These gaps follow the one-byte fields at 128, 144 and 152, below the range of the loop
    // above.
    for (size_t i : {129u, 130u, 131u, 145u, 146u, 147u, 153u, 154u, 155u})
        EXPECT_EQ(p[i], 0) << "padding byte " << i;
}

TEST(JpegPreset, SameSettingsSeeEveryFieldButPaddingReferencesReservedAndNames)
{
    // MakeStoredPreset has already emptied the path here. The "path" case depends on that:
    // FilledParam's own path starts with '/', so writing '/' there would otherwise change nothing.
    // It also puts index 500 beyond the terminator.
    const JPEG_SAVE_PRESET base = MakeStoredPreset(L"A", FilledParam());
    struct
    {
        const char* pszWhy;
        void (*change)(JPEG_SAVE_PRESET&);
        bool bSame;
    } const rgCases[] = {
        {"name", [](JPEG_SAVE_PRESET& s) { std::wcscpy(s.szName, L"B"); }, true},
        {"padding", [](JPEG_SAVE_PRESET& s) { s.param.rgPad0[0] = 9; s.param.rgPad4[3] = 9; }, true},
        {"references", [](JPEG_SAVE_PRESET& s) { s.param.pDst = reinterpret_cast<CHalvicImage8*>(&s); }, true},
        {"reserved", [](JPEG_SAVE_PRESET& s) { s.param.reserved[255] = 1; }, true},
        {"bytes after the path's end", [](JPEG_SAVE_PRESET& s) { s.param.szPath[500] = L'x'; }, true},
        {"high quality colour", [](JPEG_SAVE_PRESET& s) { s.param.bHighQualityColor = 1; }, false},
        {"optimise more", [](JPEG_SAVE_PRESET& s) { s.param.bOptimizeMore = 0; }, false},
        {"quality", [](JPEG_SAVE_PRESET& s) { s.param.nQuality = 84; }, false},
        {"size value", [](JPEG_SAVE_PRESET& s) { s.param.nSizeValue = 1601; }, false},
        {"target", [](JPEG_SAVE_PRESET& s) { s.param.nTargetKB = 501; }, false},
        {"exif mode", [](JPEG_SAVE_PRESET& s) { s.param.nExifMode = 2; }, false},
        {"path", [](JPEG_SAVE_PRESET& s) { s.param.szPath[0] = L'/'; }, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        // A fresh copy for each case, so that one change can't hide or cause the result of the
        // next.
        JPEG_SAVE_PRESET other = base;
        c.change(other);
        EXPECT_EQ(HasSameSettings(base.param, other.param), c.bSame);
    }
}

TEST(JpegPreset, NamesMatchWithoutRegardToCase)
{
    CStructFile<JPEG_SAVE_PRESET> file;
    // Two entries differ only in case, so the search has to return the earlier one, at index 1.
    // "Print" stands before them so that simply returning the first item would fail.
    file.m_rgItems = {MakeStoredPreset(L"Print", FilledParam()), MakeStoredPreset(L"WEB", FilledParam()),
                      MakeStoredPreset(L"web", FilledParam())};
    // The probe carries a default record while the list holds filled ones: the name alone has to
    // decide the match.
    const JPEG_SAVE_PRESET probe = MakeStoredPreset(L"Web", JPEG_OPTIMIZE_PARAM());
    EXPECT_EQ(file.FindSame(ComparePreset, &probe), &file.m_rgItems[1]);
    // "Webb" begins with "Web", so a comparison that stopped at the shorter name would wrongly
    // find a match.
    const JPEG_SAVE_PRESET other = MakeStoredPreset(L"Webb", JPEG_OPTIMIZE_PARAM());
    EXPECT_EQ(file.FindSame(ComparePreset, &other), nullptr);
}

TEST(JpegPreset, LoadedPresetsAreMadeSafe)
{
    CPresetFolder folder;
    // The bad values are set after MakeStoredPreset has run, so its blanking can't remove them
    // before they reach the file.
    JPEG_SAVE_PRESET hostile = MakeStoredPreset(L"x", FilledParam());
    // Every element is overwritten, the terminator included. Loading must put one back, which is
    // why the name comes out one character shorter than its array.
    for (wchar_t& c : hostile.szName)
        c = L'n';
    for (wchar_t& c : hostile.param.szPath)
        c = L'p';
    hostile.param.byType = 9;
    hostile.param.nQuality = 0;
    hostile.param.bHighQualityColor = 7;
    hostile.param.nExifMode = 200;
    hostile.param.bAdaptiveTable = 3;
    hostile.param.bOptimizeMore = 5;
    hostile.param.nBlur = 1000;
    hostile.param.nSizeType = 99;
    hostile.param.nSizeValue = -4;
    hostile.param.nPolicy = 3;
    hostile.param.nTargetKB = -1;
    hostile.param.nFlags = 0xFF;
    hostile.param.pSrc = reinterpret_cast<CHalvicImage8*>(uintptr_t(0xDEAD));
    // One record can show only one end of the quality range: the first goes from 0 up to 1, this
    // one from 1000 down to 100.
    JPEG_SAVE_PRESET high = MakeStoredPreset(L"high", FilledParam());
    high.param.nQuality = 1000;
    CStructFile<JPEG_SAVE_PRESET> writer;
    writer.m_rgItems = {hostile, high};
    ASSERT_TRUE(writer.Save(JPEG_PRESET_FILE_NAME));

    CStructFile<JPEG_SAVE_PRESET> file;
    ASSERT_TRUE(LoadJpegPresets(file));
    ASSERT_EQ(file.m_rgItems.size(), 2u);
    const JPEG_OPTIMIZE_PARAM& p = file.m_rgItems[0].param;
    EXPECT_EQ(std::wcslen(file.m_rgItems[0].szName), size_t(JPEG_PRESET_NAME_LEN - 1));
    EXPECT_EQ(p.szPath[0], 0);
    EXPECT_EQ(p.byType, 2);
    EXPECT_EQ(p.nQuality, 1);
    EXPECT_EQ(p.bHighQualityColor, 2);
    EXPECT_EQ(p.nExifMode, 2);
    EXPECT_EQ(p.bAdaptiveTable, 0);
    EXPECT_EQ(p.bOptimizeMore, 1);
    // Blur is cleared, not limited to a maximum, which agrees with the 0 the stored form holds for
    // it.
    EXPECT_EQ(p.nBlur, 0);
    EXPECT_EQ(p.nSizeType, 4);
    EXPECT_EQ(p.nSizeValue, 0);
    EXPECT_EQ(p.nPolicy, 2);
    EXPECT_EQ(p.nTargetKB, 0);
    EXPECT_EQ(p.nFlags, 0);
    EXPECT_EQ(p.pSrc, nullptr);
    EXPECT_EQ(file.m_rgItems[1].param.nQuality, 100);
}

TEST(JpegPreset, OlderShorterRecordsLoadWithTheirTailZero)
{
    CPresetFolder folder;
    // An older layout ending after nTargetKB: name and the first 32 bytes of the optimiser record.
    const size_t nOld = 128 + 32;
    std::vector<uint8_t> rg(2 + nOld, 0);
    StreamIo::PutU16(rg.data(), uint16_t(nOld));
    // Only the first character is set; the zeros after it end the name.
    StreamIo::PutU32(rg.data() + 2, 'O');
    rg[2 + 128] = 2;
    // The 2 skips the length prefix and 132 is the quality's offset in the record. The target
    // below, at 156, fills the last four bytes of the buffer.
    StreamIo::PutU32(rg.data() + 2 + 132, 70);
    StreamIo::PutU32(rg.data() + 2 + 156, 300);
    CStructFile<JPEG_SAVE_PRESET> writer;
    // Called before the raw write because an ofstream can create a file but not a missing folder.
    ASSERT_TRUE(writer.CheckFile(JPEG_PRESET_FILE_NAME));
    {
        // The inner block closes the stream, so all bytes are written out before the load reads
        // them.
        std::ofstream out(folder.File("jpgsave_mac.set"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
    }
    CStructFile<JPEG_SAVE_PRESET> file;
    ASSERT_TRUE(LoadJpegPresets(file));
    ASSERT_EQ(file.m_rgItems.size(), 1u);
    EXPECT_EQ(std::wstring(file.m_rgItems[0].szName), L"O");
    EXPECT_EQ(file.m_rgItems[0].param.nQuality, 70);
    EXPECT_EQ(file.m_rgItems[0].param.nTargetKB, 300);
    // The path lies wholly beyond the 160 bytes in the file, so this value can't have come from
    // there.
    EXPECT_EQ(file.m_rgItems[0].param.szPath[0], 0);
}

TEST(JpegPreset, NewerLongerRecordsAreRefused)
{
    CPresetFolder folder;
    // The buffer holds the full 4600 bytes its prefix announces, so the record is refused for
    // being longer than 4544 and not for being cut short.
    std::vector<uint8_t> rg(2 + 4600, 0);
    StreamIo::PutU16(rg.data(), 4600);
    CStructFile<JPEG_SAVE_PRESET> writer;
    ASSERT_TRUE(writer.CheckFile(JPEG_PRESET_FILE_NAME));
    {
        std::ofstream out(folder.File("jpgsave_mac.set"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
    }
    CStructFile<JPEG_SAVE_PRESET> file;
    // An item already in the list shows that a refused load leaves the caller's presets untouched.
    file.m_rgItems.push_back(MakeStoredPreset(L"kept", FilledParam()));
    EXPECT_FALSE(LoadJpegPresets(file));
    ASSERT_EQ(file.m_rgItems.size(), 1u);
    EXPECT_EQ(std::wstring(file.m_rgItems[0].szName), L"kept");
}
} // namespace
