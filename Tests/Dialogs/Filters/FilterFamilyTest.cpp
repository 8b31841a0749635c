// The filter dialog family on the headless window with a hand-stepped worker: the table of members, the record
// each member fills (golden bytes, every unfilled byte 0), OK's one history step that undo takes back and the scheme
// runner replays to the same layer, Cancel after previews and Apply, a failed preview, tiny layers, and the members'
// own cases (brightness/contrast at 0, the film's exposure scale, noise reduction's modes, the threshold methods,
// the sketch's spacing, camera shake's step).
#include "Src/Dialogs/Filters/FilterFamily.h"

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/Filters/AddNoiseDialog.h"
#include "Src/Dialogs/Filters/AntiShakeBlurDlg.h"
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"
#include "Src/Dialogs/Filters/ColorMixerDlg.h"
#include "Src/Dialogs/Filters/DefogDlg.h"
#include "Src/Dialogs/Filters/DescreenDlg.h"
#include "Src/Dialogs/Filters/FilmFilter.h"
#include "Src/Dialogs/Filters/NRDlg.h"
#include "Src/Dialogs/Filters/PurpleFringeDlg.h"
#include "Src/Dialogs/Filters/SketchDlg.h"
#include "Src/Dialogs/Filters/SkinCleanDlg.h"
#include "Src/Dialogs/Filters/ThresholdDlg.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
using BYTES = std::vector<uint8_t>;
using Member = FilterFamilyMember;

// Exact, byte for byte, with no tolerance. The dimensions are compared first because the byte
// count comes from a alone: with a smaller b, memcmp would read past b's pixels.
bool SameImages(const CHalvicImage16& a, const CHalvicImage16& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

// Little-endian record bytes from 32-bit words (the size in the low half of the first).
BYTES Words(std::initializer_list<uint32_t> rg)
{
    // Words({12, 20, 0}) gives the 12 bytes 0C 00 00 00 14 00 00 00 00 00 00 00. Negative values
    // are passed as uint32_t, so -3 becomes FD FF FF FF. Two 16-bit values share a word as low |
    // high << 16, and the low one comes first in the bytes.
    BYTES out;
    for (uint32_t n : rg)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return out;
}

// Null when the layout has no control of this ID or the control is of another type. The tests use
// the result without a check, so the ID must name a slider and the dialog must already have been
// created.
CSliderSprite* Slider(CDialogSprite& dlg, unsigned int nID)
{
    return dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
}

// The same lookup for check boxes, with the same precondition: an existing control of exactly this
// kind.
CSCheckBox* Check(CDialogSprite& dlg, unsigned int nID)
{
    return dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(nID));
}

// ALG run directly on the source with the record.
template <class ALG>
std::unique_ptr<CHalvicImage16> DirectRun(const CHalvicImage16& source, const void* pRecord)
{
    ALG algorithm;
    typename ALG::_PARAM_ record;
    // The bytes are copied into a real record, so the algorithm gets an aligned object it may
    // change without touching the caller's bytes. The caller must supply at least sizeof(record)
    // bytes, as nothing here checks the length.
    std::memcpy(static_cast<void*>(&record), pRecord, sizeof(record));
    auto pOut = std::make_unique<CHalvicImage16>();
    // The output starts as a copy of the source, so it has the right size before the run, and a
    // pixel the algorithm leaves alone counts as unchanged.
    EXPECT_TRUE(pOut->DuplicateFrom(&source));
    // The algorithm's member is a non-const pointer, hence the cast. The tests pass m_pOriginal
    // here and compare against it afterwards, so the source must come out of the run as it went
    // in.
    algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    algorithm.m_pDstImage = pOut.get();
    algorithm.m_pParam = &record;
    EXPECT_TRUE(algorithm.DoAlgorithm());
    return pOut;
}

// One member as the table-driven tests drive it: how it is made, what a user changes first (members that do not
// preview at opening), the record that first preview must carry, and the direct run of its algorithm.
struct MEMBER_CASE
{
    // Also serves as the suffix of the test name and as part of the drawn picture's file name, so
    // it must be unique and made of letters, digits or underscores.
    const char* pszName;
    // Index into the family table, from which the tests take the layout, the record size, the step
    // ID and the history key.
    Member member;
    // A factory rather than a dialog, because the cases are built while tests are being registered
    // and each test needs a fresh dialog of its own.
    std::function<std::unique_ptr<CFilterFamilyDlg>()> make;
    std::function<void(CFilterFamilyDlg&)> change; // null: the member previews at opening
    // Expected bytes of the first preview's record. Empty means that the values depend on the
    // layer; then only the leading size word is compared.
    BYTES golden;
    // Gets the layer as opened and the recorded bytes, and returns the picture that the dialog's
    // OK must have produced.
    std::function<std::unique_ptr<CHalvicImage16>(const CHalvicImage16&, const void*)> direct;
};

// The member's name in test names and messages.
void PrintTo(const MEMBER_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

// Gives each dialog class the same signature, returning a pointer to the common base, so that it
// can be stored in MEMBER_CASE::make.
template <class DLG>
std::unique_ptr<CFilterFamilyDlg> Make()
{
    return std::make_unique<DLG>();
}

// Eleven of the twelve family members. Camera shake is left to its own test, because its record
// size and step ID are 0 and there is nothing to compare or replay. The list is evaluated at test
// registration, when no dialog exists, so everything that touches a dialog is kept in functions to
// be called later.
std::vector<MEMBER_CASE> MemberCases()
{
    // A non-null change belongs to the members whose first preview is None in the family table:
    // BrightnessContrast and AddNoise. If a member starts to preview at opening, its change must
    // go, since the OK test expects no job before it. In SkinClean's golden record the last two
    // words hold the 16-bit values 12000, 18000, 30000 and 65535, in that byte order.
    return {
        {"BrightnessContrast", Member::BrightnessContrast, Make<CBrightnessContrastDlg>,
         [](CFilterFamilyDlg& dlg) { Slider(dlg, CBrightnessContrastDlg::IDC_BRIGHTNESS)->SetValue(20, true); },
         Words({12, 20, 0}), DirectRun<CBrightnessContrast>},
        {"ColorMixer", Member::ColorMixer, Make<CColorMixerDlg>, nullptr,
         Words({72, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 30, 60, 10, 0}), DirectRun<CColorMixer>},
        {"Film", Member::Film, Make<CFilmFilter>, nullptr, Words({28, 0, 0, 0, 0, 0, 0}), DirectRun<CAFilmAdjust>},
        // The strength the algorithm suggests for the layer.
        {"NoiseReduction", Member::NoiseReduction, Make<CNRDlg>, nullptr, BYTES(), DirectRun<CNoiseReductionNLM>},
        {"SkinClean", Member::SkinClean, Make<CSkinCleanDlg>, nullptr,
         Words({40, 4, 50, 0, 0, 0, 0, 0, 12000 | 18000u << 16, 30000 | 65535u << 16}), DirectRun<CSkinClean>},
        {"Threshold", Member::Threshold, Make<CThresholdDlg>, nullptr, Words({20, 0, 30, 0, 5}),
         DirectRun<CThreshold>},
        {"Descreen", Member::Descreen, Make<CDescreenDlg>, nullptr, Words({16, 1, 50, 1}), DirectRun<CDescreen>},
        {"Sketch", Member::Sketch, Make<CSketchDlg>, nullptr, Words({16, 8, 0, 2}), DirectRun<CSketchSim>},
        {"Defog", Member::Defog, Make<CDefogDlg>, nullptr, Words({12, 40, 50}), DirectRun<CDefog>},
        {"PurpleFringe", Member::PurpleFringe, Make<CPurpleFringeDlg>, nullptr,
         Words({24, 0, 0, 0, 40000, 20000 | 65535u << 16}), DirectRun<CPurpleFringe>},
        // Dark corners only: the parts that draw random numbers stay at 0.
        {"AddNoise", Member::AddNoise, Make<CAddNoiseDialog>,
         [](CFilterFamilyDlg& dlg) { Slider(dlg, CAddNoiseDialog::IDC_DARK_CORNER)->SetValue(40, true); },
         Words({32, 0, 0, 0, 0, 40, 50, 50}), DirectRun<CAddSomething>},
    };
}

// Divisible by 4, so the borders used below fall on whole pixels: PickLayer turns transparent at x
// = 48 * 3 / 4 = 36, and the selection test covers the left 24 columns.
constexpr int LAYER_WIDTH = 48;
// With 32 rows the selection test covers the upper 16, and PickLayer's green reaches 31 * 700 =
// 21700, well inside 16 bits.
constexpr int LAYER_HEIGHT = 32;

// Drives a dialog without a window or a background thread. A test opens the document, creates the
// dialog, queues steps in a CModalScript and then calls RunModal, which plays them. Jobs go to the
// stepped worker and stay pending until a step runs or finishes them, so each test decides exactly
// when a preview ends.
class FilterFamilyTest : public ::testing::Test
{
protected:
    // Only the work area is set here. The host gets its document and undo store from OpenDocument,
    // or, in the tiny-layer test, a document alone.
    FilterFamilyTest() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // Leaves one head in the history, step 0, which holds the opened layer. That is why tests
    // ending with OK expect 2 heads, and why Restore(0, true) returns to the opened layer.
    void OpenDocument(uint32_t nWidth = LAYER_WIDTH, uint32_t nHeight = LAYER_HEIGHT)
    {
        m_pOriginal = TestImages::Noise16(nWidth, nHeight, /*nSeed=*/7);
        EXPECT_EQ(1, m_doc.AddImageLayer(m_pOriginal.get(), L"background", -1));
        EXPECT_TRUE(m_history.Create(&m_doc));
        EXPECT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        // The layer as the undo store gives it back (its records keep the layer in its own 16-bit form).
        EXPECT_TRUE(m_history.Restore(0, false));
        // Takes over the decoded layer in place of the generated noise. Without this the
        // comparisons after undo would also measure the loss of the store's 16-bit form, and exact
        // equality could fail though undo worked.
        EXPECT_TRUE(m_pOriginal->DuplicateFrom(m_doc.GetCurImage()));
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
    }

    // Runs every job the dialog starts until none is left (a restart comes one frame after an end).
    CModalScript& RunPreviews(CModalScript& script)
    {
        // Only queues steps; nothing runs before RunModal. One draining loop would miss a job that
        // starts a frame after the previous one ended, so waiting two frames and draining is done
        // three times. That covers a pending preview and up to two later restarts.
        for (int i = 0; i < 3; ++i)
            script.Frames(2).Do("run", [&](CSpriteHarness&, CPopupSprite&) {
                // A loop rather than one call, because the end of a job may leave the worker busy
                // with another.
                while (m_worker.IsBusy())
                    m_worker.RunToEnd();
            });
        return script;
    }

    // Copies the record's bytes out of the job's parameter pointer. The job index is checked by
    // at(): with no jobs, size() - 1 wraps to a huge index and throws. The size is not checked, so
    // pass the member's own record size. The tests call this while the dialog that started the job
    // still exists.
    BYTES JobRecord(size_t nJob, size_t nSize) const
    {
        const auto* p = static_cast<const uint8_t*>(m_worker.Jobs().at(nJob).pParam);
        return BYTES(p, p + nSize);
    }

    // Declaration order matters. The worker is built from this environment's harness and the
    // installer from the worker, so they must follow in this order; on destruction the installer
    // goes first and the environment last.
    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
    // The reference for cancel and undo. Tests that put another picture into the layer later, such
    // as the colour pick tests, must not compare with it.
    std::unique_ptr<CHalvicImage16> m_pOriginal;
};

// ==================================================================== the table

TEST(FilterFamilyTable, EveryMemberHasItsLayoutCommandRecordAndStep)
{
    // The expected values are written out again here instead of being read from the product's
    // table, so an accidental change of an ID or a size there makes this test fail. Step IDs and
    // record layouts are also what stored schemes are replayed from.
    struct ROW
    {
        const wchar_t* pszLayout;
        uint32_t nCommand;
        uint16_t nRecord;
        // The value a history head carries as nParamType and a scheme step as its ID. It is 0 for
        // the member without a replayable step.
        uint16_t nStep;
        // Key of the history step's name, looked up with Str. Null for camera shake, whose step
        // name is checked in its own test.
        const char* pszKey;
        FamilyFirstPreview first;
    };
    using F = FamilyFirstPreview;
    // The rows must stand in the order of the Member enum, since the loop turns the index into the
    // member.
    const ROW rgExpected[] = {
        {L"IDD_DLG_BRICON", 11004, 12, 18, "hisBricon", F::None},
        {L"IDD_DLG_COLORMIX", 12006, 72, 19, "hisColorMix", F::Notification},
        {L"IDD_FILTER_FILM", 11007, 28, 1, "hisFilmAdjust", F::AtOpen},
        {L"IDD_DLG_NR", 13001, 12, 29, "hisNR", F::AtOpen},
        {L"IDD_DLG_SKIN", 13002, 40, 37, "hisSkin", F::AtOpen},
        {L"IDD_DLG_THRESHOLD", 11006, 20, 24, "hisThreshold", F::AtOpen},
        {L"IDD_DLG_DESCREEN", 13018, 16, 32, "hisDescreen", F::AtOpen},
        {L"IDD_DLG_SKETCH", 13032, 16, 40, "hisSketch", F::Notification},
        {L"IDD_DLG_DEFOG", 13016, 12, 30, "hisDefog", F::AtOpen},
        {L"IDD_DLG_ANTISHAKEBLUR", 13020, 0, 0, nullptr, F::AtOpen},
        {L"IDD_DLG_PURPLE", 13017, 24, 34, "hisPurpleFringe", F::AtOpen},
        {L"IDD_DLG_ADDNOICE", 13031, 32, 39, "hisAddNoise", F::None},
    };
    // Fatal, because the loop below casts every index to a Member: with more rows than members it
    // would ask for one that does not exist. A member added to the enum without a row here is
    // reported at this line.
    ASSERT_EQ(static_cast<size_t>(Member::Count), std::size(rgExpected));
    for (size_t i = 0; i < std::size(rgExpected); ++i)
    {
        const FILTER_FAMILY_MEMBER& row = GetFamilyMember(static_cast<Member>(i));
        const ROW& e = rgExpected[i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(e.pszLayout, row.pszLayout);
        EXPECT_EQ(e.nCommand, row.nCommand);
        EXPECT_EQ(e.nRecord, row.nRecordSize);
        EXPECT_EQ(e.nStep, row.nStepID);
        // Compares first whether both keys are present, so a missing key on one side fails here
        // and the text is compared only when both exist.
        EXPECT_EQ(e.pszKey == nullptr, row.pszHistoryKey == nullptr);
        if (e.pszKey && row.pszHistoryKey)
            EXPECT_STREQ(e.pszKey, row.pszHistoryKey);
        EXPECT_EQ(e.first, row.firstPreview);
    }
    // The records' sizes are the algorithms' own.
    EXPECT_EQ(12u, sizeof(CBrightnessContrast::_PARAM_));
    // These sizes tie the two ways of copying a record together: JobRecord copies the table's size
    // and DirectRun copies sizeof the struct. A struct larger than its table row would make
    // DirectRun read beyond the recorded bytes.
    EXPECT_EQ(72u, sizeof(CColorMixer::_PARAM_));
    EXPECT_EQ(28u, sizeof(CAFilmAdjust::_PARAM_));
    EXPECT_EQ(12u, sizeof(CNoiseReductionNLM::_PARAM_));
    EXPECT_EQ(20u, sizeof(CThreshold::_PARAM_));
    EXPECT_EQ(16u, sizeof(CSketchSim::_PARAM_));
    EXPECT_EQ(16u, sizeof(CDescreen::_PARAM_));
    EXPECT_EQ(32u, sizeof(CAddSomething::_PARAM_));
    EXPECT_EQ(40u, sizeof(CSkinClean::_PARAM_));
    EXPECT_EQ(24u, sizeof(CPurpleFringe::_PARAM_));
    EXPECT_EQ(12u, sizeof(CDefog::_PARAM_));
}

TEST(FilterFamilyRecords, PureFunctionsFillEveryFieldAndLeaveTheRestZero)
{
    // Takes the whole object, not field by field, so bytes that belong to no field are compared as
    // well and have to be 0.
    const auto bytes = [](const auto& record) {
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        return BYTES(p, p + sizeof(record));
    };
    // Fractions are cut off towards zero, not rounded: -5.9 is recorded as -5 and 99.7 as 99.
    EXPECT_EQ(Words({12, uint32_t(-5), 99}), bytes(MakeBrightnessContrastRecord(-5.9, 99.7)));
    FILM_VALUES film;
    // Exposure is the one film value that is scaled: it is recorded in tenths, so -0.3 becomes -3.
    // The others go in as they are, for example -70 and 1500.
    film.dExposure = -0.3;
    film.dDynamics = -70;
    film.dTemperature = 1500;
    film.dColorContrast = 12;
    film.dGrain = 40;
    film.dSharpness = -50;
    EXPECT_EQ(Words({28, uint32_t(-3), uint32_t(-70), 1500, 12, 40, uint32_t(-50)}), bytes(MakeFilmRecord(film)));
    // Mode 1 with and without colour noise, mode 2 with both flags on; the bytes after the flags stay 0.
    EXPECT_EQ(Words({12, 40, 0x0001}), bytes(MakeNoiseReductionRecord(40, CNRDlg::MODE_LUMA, true)));
    // The third word holds two flag bytes, at offsets 8 and 9 of the record. In luma mode the
    // first follows the colour noise argument, here false, and the second is 0.
    EXPECT_EQ(Words({12, 40, 0x0000}), bytes(MakeNoiseReductionRecord(40, CNRDlg::MODE_LUMA, false)));
    // In colour mode the false argument has no effect: 0x0101 means that bytes 8 and 9 are both 1.
    EXPECT_EQ(Words({12, 40, 0x0101}), bytes(MakeNoiseReductionRecord(40, CNRDlg::MODE_COLOR, false)));
    EXPECT_EQ(Words({20, 3, 30, 10, 5}), bytes(MakeThresholdRecord(3, 30, 10, 5)));
    // The slider value 75 is turned into the spacing 8, and the two choices are recorded one lower
    // than passed: 2 as 1 and 3 as 2.
    EXPECT_EQ(Words({16, 8, 1, 2}), bytes(MakeSketchRecord(75, 2, 3)));
    // Only the 77 comes from the argument. The 40 before it is filled in by the function and
    // appears in the member's golden record too.
    EXPECT_EQ(Words({12, 40, 77}), bytes(MakeDefogRecord(77)));
}

// The five points lie on 4 * 2^((100 - value) / 25). For 75 that is 4 * 2 = 8, for 0 it is 4 * 16
// = 64, so a higher slider value means closer spacing.
TEST(FilterFamilyRecords, SketchSpacingDoublesEveryQuarter)
{
    const struct
    {
        double dSlider;
        int nSpacing;
    } rgCases[] = {{100, 4}, {75, 8}, {50, 16}, {25, 32}, {0, 64}};
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nSpacing, SketchSpacing(c.dSlider)) << c.dSlider;
}

// ==================================================================== every member

class FilterFamilyMemberTest : public FilterFamilyTest, public ::testing::WithParamInterface<MEMBER_CASE>
{
};

// Follows one record through its whole life: the first preview's job, the history head written by
// OK, a direct run of the algorithm, the scheme replay, and undo. Each stage is compared with the
// one before, so the first failing check shows where the record or the picture was changed.
TEST_P(FilterFamilyMemberTest, OKRecordsOneReplayableStepThatUndoTakesBack)
{
    const MEMBER_CASE& c = GetParam();
    const FILTER_FAMILY_MEMBER& row = GetFamilyMember(c.member);
    OpenDocument();
    auto pDlg = c.make();
    ASSERT_TRUE(pDlg->Create(row.pszLayout, wxRect()));
    // Heads before the dialog opens. The opened layer is therefore step nHeads - 1, the target of
    // the undo at the end.
    const size_t nHeads = m_history.m_rgHeads.size();
    BYTES first;
    CModalScript script;
    script.Do("open", [&](CSpriteHarness&, CPopupSprite&) {
        // Runs before any frame has passed. Members with a change must not have started a job by
        // then; for the others this step does nothing and the opening preview is awaited below.
        if (c.change)
        {
            EXPECT_TRUE(m_worker.Jobs().empty()) << "no preview before the first change";
            c.change(*pDlg);
        }
    });
    script.Frames(2).Do("first preview", [&](CSpriteHarness&, CPopupSprite&) {
        // A failed ASSERT leaves only this lambda, and the script goes on. Here it protects the
        // access to job 0.
        ASSERT_FALSE(m_worker.Jobs().empty());
        EXPECT_EQ(CFilterDialog::PREVIEW_STEP, m_worker.Jobs()[0].nStepID);
        // Copied before the job is run and kept outside the script, because the comparison with
        // the golden bytes is made after the dialog has closed.
        first = JobRecord(0, row.nRecordSize);
    });
    // OK is clicked only after the previews have been drained, so it meets an idle worker and a
    // finished picture.
    RunPreviews(script).Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(*pDlg, script));
    // Without golden bytes, as for noise reduction with its suggested strength, only the first
    // word can be foretold: the record's own size.
    if (!c.golden.empty())
        EXPECT_EQ(c.golden, first);
    else
        EXPECT_EQ(BYTES(first.begin(), first.begin() + 4), Words({row.nRecordSize}));

    // One step with the previewed record, replayable.
    ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
    // The head describes the step OK added: its name, the algorithm's step ID, the record and
    // whether it can be replayed. The reference points into the history's vector, so it must not
    // be used after something adds or removes heads.
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_EQ(std::wstring(Str(row.pszHistoryKey)), head.szName);
    EXPECT_EQ(row.nStepID, head.nParamType);
    ASSERT_EQ(int32_t(row.nRecordSize), head.nParamLen);
    // 1 marks the step as replayable by the scheme runner. Tests below expect 0 after Apply, with
    // a selection, and for camera shake.
    EXPECT_EQ(1, head.bAutomation);
    const BYTES recorded(head.GetParam(), head.GetParam() + head.nParamLen);
    // The step must store the record of the last preview, as that is the one whose result the user
    // saw when clicking OK.
    EXPECT_EQ(JobRecord(m_worker.Jobs().size() - 1, row.nRecordSize), recorded);

    // The layer is the algorithm's direct run with the record, and the scheme runner's replay of the step.
    CHalvicImage16 result;
    // Kept as a copy because the undo at the end changes the document's layer, while the result is
    // still needed for two comparisons.
    ASSERT_TRUE(result.DuplicateFrom(m_doc.GetCurImage()));
    EXPECT_TRUE(SameImages(*c.direct(*m_pOriginal, recorded.data()), result));
    // Held in a variable because the runner gets only a raw pointer; the scheme must live until
    // DoAlgorithm has returned.
    auto pReplay = SchemeTestKit::Scheme({SchemeTestKit::Step(row.nStepID, recorded)});
    CAutomationScheme runner;
    // Starts as an empty picture, unlike the output in DirectRun, so the comparison below also
    // requires the runner to give it the source's size.
    CHalvicImage16 replayed;
    runner.m_pSrcImage = m_pOriginal.get();
    runner.m_pDstImage = &replayed;
    runner.m_pParam = pReplay.get();
    ASSERT_TRUE(runner.DoAlgorithm());
    EXPECT_TRUE(SameImages(result, replayed));

    // Undo gives the layer back bit for bit.
    ASSERT_TRUE(m_history.Restore(static_cast<int>(nHeads) - 1, true));
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// Covers both things Cancel has to take back: the result already applied, and the preview started
// after it. The history must also end with as many heads as before, so Apply leaves no step behind
// once the dialog is cancelled.
TEST_P(FilterFamilyMemberTest, CancelAfterPreviewsAndApplyGivesTheLayerBack)
{
    const MEMBER_CASE& c = GetParam();
    OpenDocument();
    auto pDlg = c.make();
    ASSERT_TRUE(pDlg->Create(GetFamilyMember(c.member).pszLayout, wxRect()));
    const size_t nHeads = m_history.m_rgHeads.size();
    CModalScript script;
    script.Do("change", [&](CSpriteHarness&, CPopupSprite&) {
        if (c.change)
            c.change(*pDlg);
    });
    RunPreviews(script).Do("apply", [&](CSpriteHarness&, CPopupSprite&) {
        pDlg->OnApply();
        EXPECT_TRUE(pDlg->IsApplied());
        // Changes the dialog again after Apply, since Apply may have reset the controls.
        // BrightnessContrast, for example, goes back to 0 and starts no preview by itself, and
        // Cancel would then have only the applied result to undo.
        if (c.change)
            c.change(*pDlg);
    });
    RunPreviews(script).Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(*pDlg, script));
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
}

// The opening previews succeed first, so the failure hits a dialog that already shows a result.
// Afterwards the dialog must still be open, must have shown the error text, and must still give
// the layer back on Cancel.
TEST_P(FilterFamilyMemberTest, AFailedPreviewIsReportedAndTheDialogStays)
{
    const MEMBER_CASE& c = GetParam();
    OpenDocument();
    auto pDlg = c.make();
    ASSERT_TRUE(pDlg->Create(GetFamilyMember(c.member).pszLayout, wxRect()));
    CModalScript script;
    script.Do("change", [&](CSpriteHarness&, CPopupSprite&) {
        if (c.change)
            c.change(*pDlg);
    });
    // The previews of the opening run; the next one fails.
    RunPreviews(script).Do("preview again", [&](CSpriteHarness&, CPopupSprite&) { pDlg->Preview(); });
    // Two frames give the requested preview time to reach the worker; the next step requires it to
    // be busy before ending its job as failed.
    script.Frames(2)
        .Do("fail", [&](CSpriteHarness&, CPopupSprite&) {
            ASSERT_TRUE(m_worker.IsBusy());
            m_worker.Finish(false);
        })
        .Frames(2)
        .Do("still open", [&](CSpriteHarness&, CPopupSprite&) {
            // An end code of 0 means that the dialog has not been closed by the failure.
            EXPECT_EQ(0, pDlg->GetEndCode());
            ASSERT_FALSE(CDialogTestEnv::s_rgShown.empty());
            EXPECT_EQ(std::wstring(Str("algorithmerror")), CDialogTestEnv::s_rgShown[0].szText);
            // A job may have started again after the failure. It is run to its end so that Cancel
            // meets an idle worker.
            while (m_worker.IsBusy())
                m_worker.RunToEnd();
        })
        .Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(*pDlg, script);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// The opened dialog as the window draws it, written for a look (<build>/RenderWindow/filter-family-<member>.png).
TEST_P(FilterFamilyMemberTest, TheOpenedDialogIsDrawn)
{
    // The change is not made here, so BrightnessContrast and AddNoise are drawn as they open,
    // without a preview.
    const MEMBER_CASE& c = GetParam();
    OpenDocument(160, 120);
    auto pDlg = c.make();
    ASSERT_TRUE(pDlg->Create(GetFamilyMember(c.member).pszLayout, wxRect()));
    CModalScript script;
    RunPreviews(script).Do("draw", [&](CSpriteHarness& h, CPopupSprite& popup) {
        auto pPicture = h.RenderNow(popup, CPixel8(40, 40, 40, 255));
        ASSERT_TRUE(pPicture);
        // Checks only that a file was written, which a non-empty path shows. The pixels are not
        // compared, so a change of appearance does not fail the test.
        EXPECT_FALSE(CSpriteHarness::WritePng(*pPicture, std::string("filter-family-") + c.pszName).empty());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(*pDlg, script);
}

// The suffix comes from the case's name in place of a number, so a failing member can be read from
// the test name and picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Members, FilterFamilyMemberTest, ::testing::ValuesIn(MemberCases()),
                         [](const ::testing::TestParamInfo<MEMBER_CASE>& info) { return info.param.pszName; });

// Tiny layers open every member and preview without failure.
class FilterFamilyTinyLayer : public FilterFamilyTest, public ::testing::WithParamInterface<MEMBER_CASE>
{
};

// Builds its own document for each size and never calls OpenDocument, so the host has no undo
// store and OK must work without one. Divisions by a width or height minus one, or blocks larger
// than the layer, are the kind of code these sizes reach.
TEST_P(FilterFamilyTinyLayer, OneByOneAndThreeByTwoOpenAndPreview)
{
    const MEMBER_CASE& c = GetParam();
    for (const wxSize size : {wxSize(1, 1), wxSize(3, 2)})
    {
        SCOPED_TRACE(size.x);
        COVDoc doc;
        auto pLayer = TestImages::Noise16(size.x, size.y, 3);
        ASSERT_EQ(1, doc.AddImageLayer(pLayer.get(), L"background", -1));
        m_host.m_pDoc = &doc;
        // Created after the local document and therefore destroyed before it, so the dialog never
        // outlives the layer it works on.
        auto pDlg = c.make();
        ASSERT_TRUE(pDlg->Create(GetFamilyMember(c.member).pszLayout, wxRect()));
        // The list of shown messages is static and outlives a dialog. It is emptied so that the
        // check below sees only messages of this run.
        CDialogTestEnv::s_rgShown.clear();
        CModalScript script;
        script.Do("change", [&](CSpriteHarness&, CPopupSprite&) {
            if (c.change)
                c.change(*pDlg);
        });
        RunPreviews(script).Click(CDialogSprite::ID_OK);
        EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(*pDlg, script));
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "no algorithm error";
        // The document ends with this pass of the loop, so the host must not keep its address.
        m_host.m_pDoc = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Members, FilterFamilyTinyLayer, ::testing::ValuesIn(MemberCases()),
                         [](const ::testing::TestParamInfo<MEMBER_CASE>& info) { return info.param.pszName; });

// ==================================================================== the members' own cases

TEST_F(FilterFamilyTest, BrightnessAndContrastAtZeroCopyTheLayerAndStillRecordTheirStep)
{
    OpenDocument();
    CBrightnessContrastDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BRICON", wxRect()));
    CModalScript script;
    script.Do("zero", [&](CSpriteHarness&, CPopupSprite&) {
        // The slider already stands at 0; setting it again with notification serves as the user's
        // first change, because this dialog does not preview at opening.
        Slider(dlg, CBrightnessContrastDlg::IDC_CONTRAST)->SetValue(0, true);
    });
    RunPreviews(script).Click(CDialogSprite::ID_OK);
    m_env.m_h.RunModal(dlg, script);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
    // The opened layer and OK's step: a result equal to the source is still recorded and not
    // dropped as a change of nothing.
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_EQ(18, head.nParamType);
    EXPECT_EQ(Words({12, 0, 0}), BYTES(head.GetParam(), head.GetParam() + head.nParamLen));
}

// Apply puts the adjustment into the layer, so the sliders have to start again from 0, or the same
// values would be added a second time. At 0 the picture equals the applied one, and a new preview
// would show nothing new.
TEST_F(FilterFamilyTest, BrightnessApplyReturnsTheSlidersToZeroWithoutAPreview)
{
    OpenDocument();
    CBrightnessContrastDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BRICON", wxRect()));
    CModalScript script;
    script.Do("change", [&](CSpriteHarness&, CPopupSprite&) {
        Slider(dlg, CBrightnessContrastDlg::IDC_BRIGHTNESS)->SetValue(30, true);
        Slider(dlg, CBrightnessContrastDlg::IDC_CONTRAST)->SetValue(-40, true);
    });
    // Declared outside the script because two steps share it: one stores the count, a later one
    // compares it. The steps run inside RunModal, while this variable still exists.
    size_t nJobs = 0;
    RunPreviews(script)
        .Do("apply",
            [&](CSpriteHarness&, CPopupSprite&) {
                // Counted after the previews were drained and just before Apply, so any job added
                // during the next two frames must come from Apply.
                nJobs = m_worker.Jobs().size();
                dlg.OnApply();
                EXPECT_EQ(0, Slider(dlg, CBrightnessContrastDlg::IDC_BRIGHTNESS)->GetRawValue());
                EXPECT_EQ(0, Slider(dlg, CBrightnessContrastDlg::IDC_CONTRAST)->GetRawValue());
            })
        .Frames(2)
        .Do("no preview", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(nJobs, m_worker.Jobs().size()); })
        .Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// Passes text to the slider, as an edit field would. The limits are -100 and 100, so 999 becomes
// 100 and -500 becomes -100, and the preview's record must carry the limited values.
TEST_F(FilterFamilyTest, TypedValuesBeyondASliderAreClamped)
{
    OpenDocument();
    CBrightnessContrastDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BRICON", wxRect()));
    CModalScript script;
    script.Do("type", [&](CSpriteHarness&, CPopupSprite&) {
        Slider(dlg, CBrightnessContrastDlg::IDC_BRIGHTNESS)->SetValue(L"999");
        Slider(dlg, CBrightnessContrastDlg::IDC_CONTRAST)->SetValue(L"-500");
        EXPECT_EQ(100, Slider(dlg, CBrightnessContrastDlg::IDC_BRIGHTNESS)->GetRawValue());
        EXPECT_EQ(-100, Slider(dlg, CBrightnessContrastDlg::IDC_CONTRAST)->GetRawValue());
    });
    script.Frames(2).Do("preview", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_FALSE(m_worker.Jobs().empty());
        EXPECT_EQ(Words({12, 100, uint32_t(-100)}), JobRecord(m_worker.Jobs().size() - 1, 12));
    });
    RunPreviews(script).Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

TEST_F(FilterFamilyTest, FilmExposureShowsOneEvEachWayAndRecordsTenths)
{
    OpenDocument();
    CFilmFilter dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_FILTER_FILM", wxRect()));
    CModalScript script;
    script.Do("exposure", [&](CSpriteHarness&, CPopupSprite&) {
        CSliderSprite* pExposure = Slider(dlg, CFilmFilter::IDC_EXPOSURE);
        EXPECT_EQ(-10, pExposure->GetMin());
        EXPECT_EQ(10, pExposure->GetMax());
        EXPECT_DOUBLE_EQ(0.0, pExposure->GetValue());
        pExposure->SetValue(-1.0, true);
        EXPECT_EQ(0, Slider(dlg, CFilmFilter::IDC_GRAIN)->GetMin()) << "grain keeps the slider's own range";
        EXPECT_EQ(100, Slider(dlg, CFilmFilter::IDC_GRAIN)->GetMax());
    });
    RunPreviews(script).Do("record", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(Words({28, uint32_t(-10), 0, 0, 0, 0, 0}), JobRecord(m_worker.Jobs().size() - 1, 28));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

TEST_F(FilterFamilyTest, NoiseReductionOpensWithTheSuggestedStrengthAndModeTwoDisablesItsControls)
{
    OpenDocument();
    // The suggestion is worked out on a copy, so m_pOriginal stays untouched as the reference.
    CHalvicImage16 copy;
    ASSERT_TRUE(copy.DuplicateFrom(m_pOriginal.get()));
    // Computed by the test itself from the same layer, so the expected strength follows the
    // algorithm if its estimate changes.
    const int nSuggested = CNoiseReductionNLM().AutoGetAmount(&copy);
    CNRDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_NR", wxRect()));
    CModalScript script;
    script.Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_EQ(1u, m_worker.Jobs().size()) << "previewed at opening";
        // The strength is held within 1 to 100: a suggestion of 0 opens as 1, one of 130 as 100.
        // The last word says that colour noise is on and the mode is luma.
        EXPECT_EQ(Words({12, uint32_t(std::max(1, std::min(100, nSuggested))), 0x0001}), JobRecord(0, 12));
        EXPECT_TRUE(Check(dlg, CNRDlg::IDC_MODE_LUMA)->IsCheck());
        EXPECT_TRUE(Check(dlg, CNRDlg::IDC_CLEAN_COLOR)->IsCheck());
        m_worker.RunToEnd();
        // Sends the dialog the message a click on the box would cause, without changing the box.
        // The check marks tested in the next step are therefore set by the dialog, which treats
        // the two modes as alternatives.
        dlg.PostMessage(MSG_CHECK_CHANGED, CNRDlg::IDC_MODE_COLOR, 1, Check(dlg, CNRDlg::IDC_MODE_COLOR));
    });
    script.Frames(2).Do("mode 2", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(CNRDlg::MODE_COLOR, dlg.GetMode());
        EXPECT_FALSE(Slider(dlg, CNRDlg::IDC_AMOUNT)->IsEnable());
        EXPECT_FALSE(Check(dlg, CNRDlg::IDC_CLEAN_COLOR)->IsEnable());
        EXPECT_FALSE(Check(dlg, CNRDlg::IDC_MODE_LUMA)->IsCheck());
        EXPECT_TRUE(Check(dlg, CNRDlg::IDC_MODE_COLOR)->IsCheck());
        ASSERT_EQ(2u, m_worker.Jobs().size());
        const BYTES record = JobRecord(1, 12);
        // Bytes 8 and 9 are the two flags after the size and the strength; both are 1 in this
        // mode.
        EXPECT_EQ(1, record[8]);
        EXPECT_EQ(1, record[9]);
    });
    RunPreviews(script).Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

TEST_F(FilterFamilyTest, ThresholdMethodsTwoAndThreeDisableTheSlidersAndKeepTheirValues)
{
    OpenDocument();
    CThresholdDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_THRESHOLD", wxRect()));
    // For each method, which controls are usable: bThreshold stands for the threshold and level
    // sliders together, bSize for the size slider. The list starts with 1 because the dialog opens
    // with 0, and it ends with 0 to show that the disabled sliders come back.
    struct
    {
        int nMethod;
        bool bThreshold;
        bool bSize;
    } const rgCases[] = {{1, true, true}, {2, false, false}, {3, false, false}, {0, true, false}};
    CModalScript script;
    script.Do("values", [&](CSpriteHarness&, CPopupSprite&) {
        // Set without notification, so these values start no preview of their own; they first
        // appear in the record when a method is chosen.
        Slider(dlg, CThresholdDlg::IDC_THRESHOLD)->SetValue(44, false);
        Slider(dlg, CThresholdDlg::IDC_LEVEL)->SetValue(12, false);
    });
    // The loop only queues steps that RunModal plays after it has finished, so each lambda takes
    // its own copy of c.
    for (const auto& c : rgCases)
    {
        RunPreviews(script).Do("method", [&, c](CSpriteHarness&, CPopupSprite&) {
            // Menu commands are numbered from COMMAND_FIRST_METHOD, so the offset is the method
            // itself.
            dlg.PostMessage(MSG_MENU_COMMAND, CThresholdDlg::COMMAND_FIRST_METHOD + c.nMethod, 0,
                            &dlg.GetMethodMenu());
        });
        script.Frames(2).Do("check", [&, c](CSpriteHarness&, CPopupSprite&) {
            SCOPED_TRACE(c.nMethod);
            EXPECT_EQ(c.nMethod, dlg.GetMethod());
            EXPECT_EQ(c.bThreshold, Slider(dlg, CThresholdDlg::IDC_THRESHOLD)->IsEnable());
            EXPECT_EQ(c.bThreshold, Slider(dlg, CThresholdDlg::IDC_LEVEL)->IsEnable());
            EXPECT_EQ(c.bSize, Slider(dlg, CThresholdDlg::IDC_SIZE)->IsEnable());
            // 44, 12 and 5 must be in the record for each method, including those that disable the
            // sliders: disabling must neither clear nor replace a value.
            EXPECT_EQ(Words({20, uint32_t(c.nMethod), 44, 12, 5}), JobRecord(m_worker.Jobs().size() - 1, 20));
        });
    }
    RunPreviews(script).Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

// ==================================================================== the channel mixer's output menu

TEST_F(FilterFamilyTest, MixerOutputMenuSwitchesRowAndMixingTogether)
{
    OpenDocument();
    CColorMixerDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_COLORMIX", wxRect()));
    // Reads the four sliders, which always show the row of the chosen output: red, green, blue and
    // the constant.
    const auto sliders = [&] {
        return std::vector<int>{Slider(dlg, CColorMixerDlg::IDC_RED)->GetRawValue(),
                                Slider(dlg, CColorMixerDlg::IDC_GREEN)->GetRawValue(),
                                Slider(dlg, CColorMixerDlg::IDC_BLUE)->GetRawValue(),
                                Slider(dlg, CColorMixerDlg::IDC_CONSTANT)->GetRawValue()};
    };
    // Makes a script step that posts one menu command. The number is captured by value, because
    // the parameter is gone by the time the step runs.
    const auto command = [&](uint32_t nCommand) {
        return [&, nCommand](CSpriteHarness&, CPopupSprite&) {
            dlg.PostMessage(MSG_MENU_COMMAND, nCommand, 0, &dlg.GetOutputMenu());
        };
    };
    size_t nJobs = 0;
    CModalScript script;
    RunPreviews(script).Do("menu", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(std::vector<int>({100, 0, 0, 0}), sliders()) << "the red row";
        // Builds and opens the menu, so the check marks can be read. The Escape key in the next
        // step closes it before a command is posted.
        dlg.OnOutput();
        const CSMenu& menu = dlg.GetOutputMenu();
        ASSERT_EQ(7u, menu.GetItemCount());
        EXPECT_TRUE(menu.GetItem(0).bChecked) << "RGB mixing";
        EXPECT_FALSE(menu.GetItem(1).bChecked);
        EXPECT_TRUE(menu.GetItem(3).bChecked) << "the red output";
    });
    script.Key(WXK_ESCAPE).Frames(2).Do("dlgY", command(CColorMixerDlg::COMMAND_FIRST_OUTPUT + 3));
    RunPreviews(script).Do("luminance", [&](CSpriteHarness&, CPopupSprite&) {
        // Output 3 is luminance. Choosing it also switches the record to mode 1 and the sliders to
        // the luminance row 30, 60, 10, 0.
        EXPECT_EQ(3, dlg.GetOutput());
        EXPECT_EQ(1, dlg.GetRecord().nMode);
        EXPECT_EQ(std::vector<int>({30, 60, 10, 0}), sliders());
        EXPECT_EQ(1u, JobRecord(m_worker.Jobs().size() - 1, 72)[4]) << "previewed with luminance mixing";
        nJobs = m_worker.Jobs().size();
    });
    // Chooses what is already chosen, first by output and then by mixing. Neither may switch
    // anything back.
    script.Do("dlgY again", command(CColorMixerDlg::COMMAND_FIRST_OUTPUT + 3)).Frames(2);
    script.Do("YUV again", command(CColorMixerDlg::COMMAND_YUV)).Frames(2);
    // A mask from the framework's menu leaves output and mixing alone.
    script.Do("mask", [&](CSpriteHarness&, CPopupSprite&) {
        dlg.PostMessage(MSG_MENU_COMMAND, CFilterDialog::MASK_WHOLE_LAYER, 0, &dlg.GetMaskMenu());
    });
    RunPreviews(script).Do("unchanged", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(3, dlg.GetOutput());
        EXPECT_EQ(1, dlg.GetRecord().nMode);
        nJobs = m_worker.Jobs().size();
        // Edits the luminance row just before leaving it, to show later that switching outputs
        // keeps each row's values.
        Slider(dlg, CColorMixerDlg::IDC_GREEN)->SetValue(80, true);
    });
    RunPreviews(script).Do("dlgRed", command(CColorMixerDlg::COMMAND_FIRST_OUTPUT));
    RunPreviews(script).Do("red", [&](CSpriteHarness&, CPopupSprite&) {
        // Going back to the red output returns the mixing to mode 0 as well, so output and mode
        // change together in both directions.
        EXPECT_EQ(0, dlg.GetOutput());
        EXPECT_EQ(0, dlg.GetRecord().nMode);
        EXPECT_EQ(std::vector<int>({100, 0, 0, 0}), sliders());
        EXPECT_EQ(80, dlg.GetRecord().luminance.nGreen) << "the luminance row keeps its edit";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

// Red output and RGB mixing are what the dialog opens with. Posting both commands again must not
// start a job, so the count is taken right before and compared after three frames.
TEST_F(FilterFamilyTest, MixerSameOutputChangesNothingAndPreviewsNothing)
{
    OpenDocument();
    CColorMixerDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_COLORMIX", wxRect()));
    size_t nJobs = 0;
    CModalScript script;
    RunPreviews(script).Do("red again", [&](CSpriteHarness&, CPopupSprite&) {
        nJobs = m_worker.Jobs().size();
        dlg.PostMessage(MSG_MENU_COMMAND, CColorMixerDlg::COMMAND_FIRST_OUTPUT, 0, &dlg.GetOutputMenu());
        dlg.PostMessage(MSG_MENU_COMMAND, CColorMixerDlg::COMMAND_RGB, 0, &dlg.GetOutputMenu());
    });
    script.Frames(3).Do("nothing", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(nJobs, m_worker.Jobs().size());
        EXPECT_FALSE(m_worker.IsBusy());
        EXPECT_EQ(0, dlg.GetOutput());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

TEST_F(FilterFamilyTest, MixerApplyResetsTheRowsAndKeepsTheOutputWithItsMixing)
{
    OpenDocument();
    CColorMixerDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_COLORMIX", wxRect()));
    CModalScript script;
    RunPreviews(script).Do("luminance", [&](CSpriteHarness&, CPopupSprite&) {
        // Only the mixing command is sent; the checks at the end show that it also selects output
        // 3, the counterpart of choosing the output in the menu.
        dlg.PostMessage(MSG_MENU_COMMAND, CColorMixerDlg::COMMAND_YUV, 0, &dlg.GetOutputMenu());
    });
    RunPreviews(script).Do("edit", [&](CSpriteHarness&, CPopupSprite&) {
        // Apply has to discard this edit: 120 is in the applied picture, and the slider goes back
        // to the default 30.
        Slider(dlg, CColorMixerDlg::IDC_RED)->SetValue(120, true);
    });
    RunPreviews(script).Do("apply", [&](CSpriteHarness&, CPopupSprite&) { dlg.OnApply(); });
    RunPreviews(script).Do("after", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(3, dlg.GetOutput());
        EXPECT_EQ(1, dlg.GetRecord().nMode);
        EXPECT_EQ(30, dlg.GetRecord().luminance.nRed);
        EXPECT_EQ(30, Slider(dlg, CColorMixerDlg::IDC_RED)->GetRawValue());
    });
    script.Click(CDialogSprite::ID_OK);
    m_env.m_h.RunModal(dlg, script);
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    // The layer now holds two runs, the applied one and the one with the reset rows. A single
    // record could not produce it again from the original, so the step must not be replayed.
    EXPECT_EQ(0, m_history.m_rgHeads.back().bAutomation) << "not replayable after Apply";
}

TEST_F(FilterFamilyTest, DescreenSizesActAsRadioItems)
{
    OpenDocument();
    CDescreenDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_DESCREEN", wxRect()));
    // Reads the three items' marks in order, so that a single comparison shows that exactly one of
    // them is set.
    const auto checked = [&] {
        std::vector<bool> rg;
        for (uint32_t n = 0; n < 3; ++n)
            rg.push_back(dlg.GetPanel().GetItem(CDescreenDlg::ID_FIRST_SIZE + n)->bChecked.load());
        return rg;
    };
    CModalScript script;
    RunPreviews(script).Do("panel", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_EQ(3, dlg.GetPanel().GetItemCount());
        // Three items side by side over control 1121, a third of its width each.
        const wxRect& rcArea = dlg.GetDlgItem(CDescreenDlg::IDC_PANEL_AREA)->m_rectInParent;
        EXPECT_EQ(rcArea, dlg.GetPanel().m_rectInParent);
        // The width is divided before it is multiplied, so up to two pixels are left over at the
        // right. In an area 100 wide each item is 33 wide and the third begins at 66.
        EXPECT_EQ(wxRect(2 * (rcArea.width / 3), 0, rcArea.width / 3, rcArea.height),
                  dlg.GetPanel().GetItem(9002)->rect);
        EXPECT_EQ(std::vector<bool>({false, true, false}), checked());
        dlg.PostMessage(MSG_PANEL_CLICKED, 9002, 0, &dlg.GetPanel());
    });
    RunPreviews(script).Do("big", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(2, dlg.GetScreenSize());
        EXPECT_EQ(std::vector<bool>({false, false, true}), checked());
        EXPECT_EQ(Words({16, 2, 50, 1}), JobRecord(m_worker.Jobs().size() - 1, 16));
        // Setting the box does not tell the dialog, so the message a click would send is posted as
        // well. The record's last word then changes from 1 to 0.
        Check(dlg, CDescreenDlg::IDC_YUV)->SetCheck(false);
        dlg.PostMessage(MSG_CHECK_CHANGED, CDescreenDlg::IDC_YUV, 0, Check(dlg, CDescreenDlg::IDC_YUV));
    });
    RunPreviews(script).Do("rgb", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(Words({16, 2, 50, 0}), JobRecord(m_worker.Jobs().size() - 1, 16));
        dlg.PostMessage(MSG_PANEL_CLICKED, 9000, 0, &dlg.GetPanel());
    });
    RunPreviews(script).Do("small", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(std::vector<bool>({true, false, false}), checked());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

// ==================================================================== the old photo's dark-corner picture

TEST(AddNoiseDialog, ThePictureFitsThePhotoAndClicksGivePercentsOfIt)
{
    // Wide photos lose height, tall ones width, in integer halves.
    EXPECT_EQ(wxRect(10, 70, 240, 120), FitDarkCornerPicture(wxRect(10, 40, 240, 180), 2000, 1000));
    // The height fills the 180 available, so the width is 180 * 1000 / 2000 = 90, and the left
    // edge is 10 + (240 - 90) / 2 = 85.
    EXPECT_EQ(wxRect(85, 40, 90, 180), FitDarkCornerPicture(wxRect(10, 40, 240, 180), 1000, 2000));
    // A 4 to 3 photo has the proportions of the 240 by 180 area and fills it without a margin.
    EXPECT_EQ(wxRect(10, 40, 240, 180), FitDarkCornerPicture(wxRect(10, 40, 240, 180), 4, 3));
    const wxRect rc(10, 70, 240, 120);
    // The percentage is cut off, not rounded: column 249 gives (249 - 10) * 100 / 240 = 99, so a
    // click never yields 100. The right and bottom edges are exclusive: 250 = 10 + 240 and 190 =
    // 70 + 120 are already outside.
    const struct
    {
        wxPoint pt;
        bool bInside;
        int nX, nY;
    } rgCases[] = {
        {{10, 70}, true, 0, 0},     // the left and top edges
        {{249, 189}, true, 99, 99}, // the last column and row
        {{130, 130}, true, 50, 50},
        {{9, 100}, false, 0, 0},    // outside: nothing
        {{250, 100}, false, 0, 0},
        {{100, 190}, false, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        // Compared only for points inside; for the others just the return value counts.
        int nX = -1, nY = -1;
        EXPECT_EQ(c.bInside, DarkCornerCenterAt(rc, c.pt, &nX, &nY)) << c.pt.x << "," << c.pt.y;
        if (c.bInside)
            EXPECT_EQ(wxPoint(c.nX, c.nY), wxPoint(nX, nY));
    }
    // The marker's corner lies 5 pixels left of and above the centre.
    EXPECT_EQ(wxPoint(10 + 120 - 5, 70 + 60 - 5), DarkCornerMarker(rc, 50, 50));
    // At 0 percent the marker begins outside the picture, at (10 - 5, 70 - 5), and is not pushed
    // back inside.
    EXPECT_EQ(wxPoint(5, 65), DarkCornerMarker(rc, 0, 0));
}

TEST_F(FilterFamilyTest, AddNoiseShowsTheLayerUntilAChangeAndAPictureClickMovesTheCentre)
{
    // A layer twice as wide as high, so the picture may not fill its control and the fitted
    // rectangle has to be used for the clicks.
    OpenDocument(200, 100);
    CAddNoiseDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_ADDNOICE", wxRect()));
    // Filled by the first step, once the dialog is laid out, and used by the later steps for their
    // click positions.
    wxRect rcPicture;
    CModalScript script;
    script.Frames(3).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.Jobs().empty()) << "no preview before a change";
        EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
        EXPECT_FALSE(dlg.IsFilmLook());
        EXPECT_TRUE(Check(dlg, CAddNoiseDialog::IDC_PHOTO)->IsCheck());
        EXPECT_FALSE(Check(dlg, CAddNoiseDialog::IDC_FILM)->IsCheck());
        const wxRect& rcArea = dlg.GetDlgItem(CAddNoiseDialog::IDC_PICTURE)->m_rectInParent;
        rcPicture = dlg.GetPictureRect();
        EXPECT_EQ(FitDarkCornerPicture(rcArea, 200, 100), rcPicture);
        dlg.PostMessage(MSG_CHECK_CHANGED, CAddNoiseDialog::IDC_FILM, 1, Check(dlg, CAddNoiseDialog::IDC_FILM));
    });
    RunPreviews(script).Do("film", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(dlg.IsFilmLook());
        EXPECT_FALSE(Check(dlg, CAddNoiseDialog::IDC_PHOTO)->IsCheck());
        ASSERT_EQ(1u, m_worker.Jobs().size());
        // Byte 12 is the low byte of the fourth word, which says whether the film look is chosen.
        EXPECT_EQ(1, JobRecord(0, 32)[12]);
    });
    script.Do("click outside", [&](CSpriteHarness& h, CPopupSprite& popup) {
        // One pixel left of the picture. The centre must stay at its initial 50, 50, and no job
        // may start.
        h.Click(popup, wxPoint(rcPicture.x - 1, rcPicture.y + 5));
    });
    script.Frames(2).Do("nothing", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(wxPoint(50, 50), dlg.GetCenter());
        EXPECT_EQ(1u, m_worker.Jobs().size());
    });
    script.Do("click the top-left corner", [&](CSpriteHarness& h, CPopupSprite& popup) {
        h.Click(popup, rcPicture.GetTopLeft());
    });
    RunPreviews(script).Do("corner", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(wxPoint(0, 0), dlg.GetCenter());
        ASSERT_EQ(2u, m_worker.Jobs().size());
        // The last two words are the centre in percent, now 0 and 0 in place of 50 and 50. The
        // fourth word still holds the film look chosen before.
        EXPECT_EQ(Words({32, 0, 0, 1, 0, 0, 0, 0}), JobRecord(1, 32));
    });
    script.Do("click the last column", [&](CSpriteHarness& h, CPopupSprite& popup) {
        // GetRight is the last column inside the rectangle, x + width - 1, so this is still a hit
        // and gives 99 percent.
        h.Click(popup, wxPoint(rcPicture.GetRight(), rcPicture.y + rcPicture.height / 2));
    });
    RunPreviews(script).Do("right", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(wxPoint(99, 50), dlg.GetCenter());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// ==================================================================== the colour pickers

// A layer whose left half is a colour ramp and whose right quarter is fully transparent.
std::unique_ptr<CHalvicImage16> PickLayer(uint32_t nWidth, uint32_t nHeight)
{
    auto p = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(p->Create(nWidth, nHeight));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            // The factors keep the test's layer within 16 bits: at x = 47 red is 47000 and blue
            // 34100. Neighbouring pixels differ, so a pick at a wrong position or with a wrong
            // radius shows in the result.
            CPixel16& px = p->m_pBits[y * nWidth + x];
            px.r = static_cast<uint16_t>(x * 1000);
            px.g = static_cast<uint16_t>(y * 700);
            px.b = static_cast<uint16_t>(20000 + x * 300);
            // At width 48 the columns from 36 on are transparent but keep their ramp colours.
            // Black picked there therefore comes from the alpha of 0 and not from black stored in
            // the pixels.
            px.a = x >= nWidth * 3 / 4 ? 0 : 65535;
        }
    return p;
}

// Packs a picture position as the view's click message carries it, x in the low 16 bits and y
// above: (10, 12) gives 10 + 65536 * 12 = 786442. Both must be non-negative and x below 65536.
uint64_t ImagePoint(int x, int y)
{
    return static_cast<uint64_t>(x) + 65536u * static_cast<uint64_t>(y);
}

TEST_F(FilterFamilyTest, SkinPickTakesTheRadiusFiveMeanShowsTheSwatchAndPreviews)
{
    OpenDocument();
    // The layer as opened, replaced by the ramp with its transparent quarter.
    auto pRamp = PickLayer(LAYER_WIDTH, LAYER_HEIGHT);
    // Replaces the layer after its step was recorded, so the undo store and m_pOriginal still hold
    // the noise. This test compares only with pRamp.
    ASSERT_TRUE(m_doc.GetCurImage()->DuplicateFrom(pRamp.get()));
    CSkinCleanDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SKIN", wxRect()));
    CFilterColorPicker& picker = dlg.GetPicker();
    CHalvicImage8 iconBefore;
    int nModeBefore = -1;
    CModalScript script;
    RunPreviews(script).Do("press", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(DefaultSkinColour(), picker.GetColour());
        // Picking switches to the view of the unfiltered layer; the mode stored here must be back
        // once a colour has been taken.
        nModeBefore = dlg.GetViewMode();
        dlg.PostMessage(MSG_PANEL_CLICKED, CSkinCleanDlg::ITEM_PICK, 0, &picker.GetPanel());
    });
    script.Frames(2).Do("picking", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(picker.IsPicking());
        EXPECT_TRUE(picker.GetPanel().GetItem(CSkinCleanDlg::ITEM_PICK)->bChecked);
        EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
        ASSERT_TRUE(iconBefore.DuplicateFrom(&picker.GetPanel().GetItem(CSkinCleanDlg::ITEM_PICK)->imgIcon));
        dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, CSPicView::PICVIEW_CLICKED, ImagePoint(10, 12),
                        &dlg.GetBeforeView());
    });
    RunPreviews(script).Do("picked", [&](CSpriteHarness&, CPopupSprite&) {
        // Sampled from pRamp, since the document's layer may hold a filtered preview by now. The
        // pick has to read the unfiltered pixels.
        const CPixel16 expected = GetSample(*pRamp, wxPoint(10, 12), 5);
        EXPECT_EQ(expected, picker.GetColour());
        EXPECT_FALSE(picker.IsPicking());
        EXPECT_FALSE(picker.GetPanel().GetItem(CSkinCleanDlg::ITEM_PICK)->bChecked);
        EXPECT_EQ(nModeBefore, dlg.GetViewMode());
        // The swatch: the icon's top-left corner in the colour.
        CPixel8 swatch;
        CColorSpace::PixelToSRGB8(&expected, &swatch, 1);
        const CHalvicImage8& icon = picker.GetPanel().GetItem(CSkinCleanDlg::ITEM_PICK)->imgIcon;
        EXPECT_EQ(swatch.r, icon.GetPixel(3, 3).r);
        EXPECT_EQ(255, icon.GetPixel(7, 7).a);
        const BYTES record = JobRecord(m_worker.Jobs().size() - 1, 40);
        // The colour is the last 8 bytes of the 40-byte record, four 16-bit components from offset
        // 32.
        EXPECT_EQ(0, std::memcmp(record.data() + 32, &expected, 8)) << "previewed with the picked colour";
        // A pick on the transparent quarter gives transparent black and leaves the swatch.
        ASSERT_TRUE(iconBefore.DuplicateFrom(&icon));
        // Both messages are posted in one step and handled in this order: the first starts the
        // pick, the second delivers the point. The other way round the click would find no pick in
        // progress.
        dlg.PostMessage(MSG_PANEL_CLICKED, CSkinCleanDlg::ITEM_PICK, 0, &picker.GetPanel());
        dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, CSPicView::PICVIEW_CLICKED,
                        ImagePoint(LAYER_WIDTH - 3, 5), &dlg.GetBeforeView());
    });
    RunPreviews(script).Do("transparent", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(CPixel16(), picker.GetColour());
        const CHalvicImage8& icon = picker.GetPanel().GetItem(CSkinCleanDlg::ITEM_PICK)->imgIcon;
        EXPECT_EQ(0, std::memcmp(iconBefore.m_pBits, icon.m_pBits, icon.m_nbyteSize)) << "the swatch stays";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

// Checks Apply for a member that previews again after its reset, unlike brightness and contrast.
// The default amount of 50 changes the picture, so the view would be out of date without a new
// run.
TEST_F(FilterFamilyTest, SkinApplyPutsRosinessLightAndAmountBackWithAPreview)
{
    OpenDocument();
    CSkinCleanDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SKIN", wxRect()));
    size_t nJobs = 0;
    CModalScript script;
    RunPreviews(script).Do("change", [&](CSpriteHarness&, CPopupSprite&) {
        Slider(dlg, CSkinCleanDlg::IDC_PINK)->SetValue(30, true);
        Slider(dlg, CSkinCleanDlg::IDC_AMOUNT)->SetValue(80, true);
    });
    RunPreviews(script).Do("apply", [&](CSpriteHarness&, CPopupSprite&) {
        nJobs = m_worker.Jobs().size();
        dlg.OnApply();
    });
    RunPreviews(script).Do("after", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(0, Slider(dlg, CSkinCleanDlg::IDC_PINK)->GetRawValue());
        EXPECT_EQ(50, Slider(dlg, CSkinCleanDlg::IDC_AMOUNT)->GetRawValue());
        // Asks for more jobs, not for an exact number, as the reset may lead to more than one run.
        EXPECT_GT(m_worker.Jobs().size(), nJobs) << "previewed again";
        const BYTES record = JobRecord(m_worker.Jobs().size() - 1, 40);
        // The first five words only, that is the size, 4, the amount 50 and two zeros; the colours
        // after them are not part of this check.
        EXPECT_EQ(Words({40, 4, 50, 0, 0}), BYTES(record.begin(), record.begin() + 20));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(FilterFamilyTest, FringePickTakesOnePixelAndModeOneDisablesTheItemWithoutEndingAPick)
{
    OpenDocument();
    auto pRamp = PickLayer(LAYER_WIDTH, LAYER_HEIGHT);
    ASSERT_TRUE(m_doc.GetCurImage()->DuplicateFrom(pRamp.get()));
    CPurpleFringeDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_PURPLE", wxRect()));
    CFilterColorPicker& picker = dlg.GetPicker();
    // Looks the item up anew on each call, so each step sees its current state.
    const auto item = [&] { return picker.GetPanel().GetItem(CPurpleFringeDlg::ITEM_PICK); };
    int nModeBefore = -1;
    CModalScript script;
    RunPreviews(script).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(wxRect(0, 0, 40, 40), item()->rect);
        EXPECT_TRUE(item()->bEnabled);
        EXPECT_FALSE(Slider(dlg, CPurpleFringeDlg::IDC_RED)->IsEnable());
        EXPECT_TRUE(Check(dlg, CPurpleFringeDlg::IDC_MODE_REMOVE)->IsCheck());
        // A mode other than the one picking switches to, so the later check can tell whether the
        // earlier view was really restored.
        dlg.SetViewMode(CFilterDialog::VIEW_SIDE_BY_SIDE);
        nModeBefore = dlg.GetViewMode();
        dlg.PostMessage(MSG_PANEL_CLICKED, CPurpleFringeDlg::ITEM_PICK, 0, &picker.GetPanel());
        // Arrives while the pick started just before is in progress. The change of mode disables
        // the item for new picks but must leave the running one alone.
        dlg.PostMessage(MSG_CHECK_CHANGED, CPurpleFringeDlg::IDC_MODE_SHIFT, 1,
                        Check(dlg, CPurpleFringeDlg::IDC_MODE_SHIFT));
    });
    RunPreviews(script).Do("mode 1 while picking", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(CPurpleFringeDlg::MODE_SHIFT, dlg.GetMode());
        EXPECT_FALSE(item()->bEnabled);
        EXPECT_TRUE(picker.IsPicking()) << "the pick in progress goes on";
        EXPECT_TRUE(Slider(dlg, CPurpleFringeDlg::IDC_RED)->IsEnable());
        EXPECT_TRUE(Slider(dlg, CPurpleFringeDlg::IDC_BLUE)->IsEnable());
        dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, CSPicView::PICVIEW_CLICKED, ImagePoint(7, 9),
                        &dlg.GetBeforeView());
    });
    RunPreviews(script).Do("picked", [&](CSpriteHarness&, CPopupSprite&) {
        // Exactly the ramp's value at (7, 9), red 7000 and green 6300, where the skin dialog takes
        // a mean of the surroundings.
        EXPECT_EQ(pRamp->GetPixel(7, 9), picker.GetColour()) << "the one pixel under the pointer";
        EXPECT_FALSE(picker.IsPicking());
        EXPECT_FALSE(item()->bChecked);
        EXPECT_EQ(nModeBefore, dlg.GetViewMode());
        const BYTES record = JobRecord(m_worker.Jobs().size() - 1, 24);
        EXPECT_EQ(1, record[4]) << "mode 1";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

TEST_F(FilterFamilyTest, CameraShakePreviewsOnceAndOKRecordsAStepUndoTakesBack)
{
    OpenDocument();
    CAntiShakeBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_ANTISHAKEBLUR", wxRect()));
    CModalScript script;
    script.Do("opened", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(1u, m_worker.Jobs().size()); });
    RunPreviews(script).Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script));
    // Still the single job from opening: OK uses the finished preview and does not run the
    // algorithm again.
    EXPECT_EQ(1u, m_worker.Jobs().size());
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_EQ(std::wstring(Str("hisDeblur")), head.szName);
    // No step ID, no record and no replay mark: the step can be undone, but a scheme has nothing
    // to run it from.
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
    EXPECT_EQ(0, head.bAutomation);
    // Step 0 is the opened layer, so this undoes the one step OK recorded.
    ASSERT_TRUE(m_history.Restore(0, true));
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(FilterFamilyTest, ALayerWithASelectionPreviewsInsideItAndItsStepIsNotReplayable)
{
    OpenDocument();
    CChannel8& selection = m_doc.m_chSelection;
    ASSERT_TRUE(selection.Create(LAYER_WIDTH, LAYER_HEIGHT));
    // Selects the upper left quarter, 24 by 16 pixels, at full strength and leaves the rest at 0.
    for (int y = 0; y < LAYER_HEIGHT; ++y)
        for (int x = 0; x < LAYER_WIDTH; ++x)
            selection.Set(x, y, x < LAYER_WIDTH / 2 && y < LAYER_HEIGHT / 2 ? 255 : 0);
    CDefogDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_DEFOG", wxRect()));
    CModalScript script;
    RunPreviews(script).Click(CDialogSprite::ID_OK);
    m_env.m_h.RunModal(dlg, script);
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    // The record holds only the filter's values and not the selection, so replaying it would
    // change the whole picture. The step is therefore not marked as replayable.
    EXPECT_EQ(0, m_history.m_rgHeads.back().bAutomation);
    const CHalvicImage16& layer = *m_doc.GetCurImage();
    // The far corner (47, 31), well away from the selected quarter.
    const int x = LAYER_WIDTH - 1, y = LAYER_HEIGHT - 1;
    EXPECT_EQ(m_pOriginal->GetPixel(x, y), layer.GetPixel(x, y)) << "outside the selection the layer stays";
}

TEST_F(FilterFamilyTest, ALayoutWithoutARequiredControlDoesNotOpen)
{
    OpenDocument();
    // The brightness layout has no 1163: the haze dialog refuses it.
    CDefogDlg dlg;
    // Creating succeeds with the foreign layout. The refusal comes only when the dialog is run:
    // RunModal returns 0 without playing a script, and no preview job is started.
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BRICON", wxRect()));
    EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript()));
    EXPECT_TRUE(m_worker.Jobs().empty());
}
} // namespace
