// The colour-key page's way into the batch: the batch button (enabled only after a successful run, its click putting
// the tool down), the one colour-key step it hands the batch dialog, byte for byte (the page's own run record with the
// batch flag and the level table of its curve), the current-photo row (the text of "CurrentPhoto" fitted to the row's
// name field, the document's photo path, the keyed working image, no second key), and a dialog that cannot be made
// leaving the page as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Mask/Pages/BatchChromakey.h"
#include "Src/Mask/Pages/BatchChromakeyDlg.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Mask/Pages/BlueMaskPageFixture.h"

using namespace BlueMaskPageTest;

namespace
{
// Offsets of the colour-key record the batch step changes.
constexpr size_t BATCH_FLAG_OFFSET = 100;
constexpr size_t LEVELS_OFFSET = 104;
constexpr size_t RECORD_SIZE = 360;

// A string-table text replaced for the life of the object.
class CScopedText
{
public:
    CScopedText(const wchar_t* pszKey, const std::wstring& szText)
    {
        for (size_t n = 0; n < g_App.m_StringTab.GetCount() && !m_pItem; ++n)
            if (std::wcscmp(g_App.m_StringTab.GetItem(n)->key.m_pStr, pszKey) == 0)
                m_pItem = g_App.m_StringTab.GetItem(n);
        if (!m_pItem)
            return;
        m_szOld = m_pItem->text.m_pStr;
        m_pItem->text = szText.c_str();
    }
    ~CScopedText()
    {
        if (m_pItem)
            m_pItem->text = m_szOld.c_str();
    }
    bool IsSet() const { return m_pItem != nullptr; }

private:
    STR_ITEM* m_pItem = nullptr;
    std::wstring m_szOld;
};

// The colour-key page on a green screen, keyed once; the presets' folder in a temp folder.
class BlueMaskBatchEntryTest : public CBlueMaskPageFixture
{
protected:
    void SetUp() override
    {
        CBlueMaskPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        Pick(BackdropPoint());
        RunJob();
        ASSERT_TRUE(BatchEnabled());
    }

    // Clicks the batch button; the script's step sees the dialog the page opened, then it is cancelled.
    void OpenBatch(std::function<void(CBatchChromakeyDlg&)> fnLook)
    {
        CModalScript script;
        script.Do("look at the batch", [&](CSpriteHarness&, CPopupSprite& popup) {
            auto* pDlg = dynamic_cast<CBatchChromakeyDlg*>(&popup);
            ASSERT_TRUE(pDlg) << "the batch colour-key dialog";
            fnLook(*pDlg);
        });
        script.Click(CDialogSprite::ID_CANCEL);
        m_h.ExpectModal(std::move(script));
        ClickButton(Page().GetBatchButton());
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the batch dialog ran";
    }

    CTempDir m_configDir;
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_configDir.File("config")};
};
} // namespace

// The step: id 38, 360 bytes, the record the page passed its own run with the batch flag 1 at byte 100 and the level
// table at byte 104 from the curve: the identity curve gives 0, 1, ..., 255, an inverted one 255 - i.
TEST_F(BlueMaskBatchEntryTest, TheStepIsThePagesRunRecordWithTheBatchFlagAndTheCurvesLevels)
{
    const struct
    {
        const char* pszCurve;
        bool bInvert;
        std::vector<std::pair<int, int>> rgPicked; // entry, level
    } rgCases[] = {
        {"identity", false, {{0, 0}, {1, 1}, {100, 100}, {254, 254}, {255, 255}}},
        {"inverted", true, {{0, 255}, {1, 254}, {100, 155}, {200, 55}, {255, 0}}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCurve);
        if (c.bInvert)
        {
            // The user drags the black end to the top and the white end to the bottom.
            CCurveBox& box = Page().GetCurveBox();
            box.m_rgPoints.front().y = 65535;
            box.m_rgPoints.back().y = 0;
            box.UpdateCurve(true);
        }
        ASSERT_FALSE(m_worker.Jobs().empty());
        std::vector<uint8_t> rgRun(RECORD_SIZE);
        std::memcpy(rgRun.data(), m_worker.Jobs()[0].pParam, RECORD_SIZE);
        std::vector<uint8_t> rgStep;
        OpenBatch([&](CBatchChromakeyDlg& dlg) {
            const std::shared_ptr<CAutoSchemeSteps>& pScheme = dlg.GetScheme();
            ASSERT_TRUE(pScheme);
            EXPECT_EQ(std::wstring(Str("batchChromakey")), pScheme->m_szName);
            EXPECT_EQ(0, pScheme->m_szPath[0]);
            ASSERT_EQ(1u, pScheme->m_rgSteps.size());
            const AUTO_STEP& step = *pScheme->m_rgSteps[0];
            EXPECT_EQ(38, step.nStepID);
            ASSERT_EQ(int(RECORD_SIZE), int(step.nLength));
            rgStep.assign(step.GetParam(), step.GetParam() + RECORD_SIZE);
        });
        ASSERT_EQ(RECORD_SIZE, rgStep.size());
        EXPECT_EQ(1, rgStep[BATCH_FLAG_OFFSET]);
        for (size_t i = BATCH_FLAG_OFFSET + 1; i < LEVELS_OFFSET; ++i)
            EXPECT_EQ(0, rgStep[i]) << "the flag is a 32-bit 1";
        for (const auto& [nEntry, nLevel] : c.rgPicked)
            EXPECT_EQ(nLevel, rgStep[LEVELS_OFFSET + size_t(nEntry)]) << "entry " << nEntry;
        if (!c.bInvert)
        {
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(i, rgStep[LEVELS_OFFSET + size_t(i)]) << "entry " << i;
        }
        for (size_t i = 0; i < BATCH_FLAG_OFFSET; ++i)
            EXPECT_EQ(rgRun[i], rgStep[i]) << "byte " << i << " as the page's own run had it";
    }
}

// The current photo's row: named by the text of "CurrentPhoto" (63 characters or more cut to 61 and two dots, 62 kept
// whole), the document's photo path, the keyed working image itself, and no second key.
TEST_F(BlueMaskBatchEntryTest, TheCurrentPhotoRowIsTheKeyedImageUnderThePhotosPath)
{
    const struct
    {
        size_t nLength;
        std::wstring szShown;
    } rgCases[] = {
        {0, std::wstring(Str("CurrentPhoto"))},
        {62, std::wstring(62, L'c')},
        {63, std::wstring(61, L'c') + L".."},
        {80, std::wstring(61, L'c') + L".."},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nLength);
        std::unique_ptr<CScopedText> pText;
        if (c.nLength)
        {
            pText = std::make_unique<CScopedText>(L"CurrentPhoto", std::wstring(c.nLength, L'c'));
            ASSERT_TRUE(pText->IsSet());
        }
        OpenBatch([&](CBatchChromakeyDlg& dlg) {
            ASSERT_EQ(1u, dlg.GetRunner().GetFileCount());
            const BATCH_FILE& row = dlg.GetRunner().GetFile(0);
            EXPECT_EQ(c.szShown, row.szName);
            EXPECT_EQ(std::wstring(L"/photos/photo.jpg"), row.szPath);
            EXPECT_EQ(&m_page.GetDoc().m_imgWork, row.pImage);
            EXPECT_EQ(1, row.bSkipScheme);
        });
    }
}

// Before a successful run the button is disabled; a click puts the tool down. When the dialog cannot be made (its
// layout is missing) the click does nothing else: no dialog, the button still there, and the page keys again.
TEST_F(BlueMaskBatchEntryTest, ADialogThatCannotBeMadeLeavesThePageUsable)
{
    const std::wstring szOldFolder = g_App.m_szResFolder;
    CTempDir empty;
    g_App.m_szResFolder = S2W(empty.Path() + "/");
    ClickButton(Page().GetPickerButton());
    ASSERT_NE(nullptr, m_page.GetView().GetTool());
    ClickButton(Page().GetBatchButton());
    g_App.m_szResFolder = szOldFolder;

    EXPECT_TRUE(m_h.GetModalStack().empty());
    EXPECT_EQ(nullptr, m_page.GetView().GetTool()) << "the tool is put down";
    EXPECT_TRUE(BatchEnabled());
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
    const size_t nJobs = m_worker.Jobs().size();
    Pick(BackdropPoint());
    EXPECT_EQ(nJobs + 1, m_worker.Jobs().size()) << "the page keys again";
}
