// The image-size type question on the shipped layout: the recorded size in its five texts (a language text asking
// for other numbers falls back to English), the boxes that act as one choice and write the size type into the record
// at once, OK only with a type, Cancel answering false, records too short to carry the answer refused before any
// dialog opens, and a scheme answered "long side" resizing another photo by its long side.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Batch/AskImageSizeTypeDlg.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
using Dlg = CAskImageSizeTypeDlg;
const unsigned int BOX_IDS[] = {Dlg::IDC_BY_WIDTH, Dlg::IDC_BY_HEIGHT, Dlg::IDC_BY_LONG_SIDE, Dlg::IDC_BY_PIXELS};

// The image-size record of a step recorded at w x h, with the size type given.
std::vector<uint8_t> Record(uint32_t nWidth, uint32_t nHeight, int32_t nType = Dlg::TYPE_NONE)
{
    CImageSize::_PARAM_ record;
    record.m_nNewWidth = nWidth;
    record.m_nNewHeight = nHeight;
    record.m_nMethod = CImageSize::METHOD_BICUBIC;
    record.m_nApplyType = nType;
    std::vector<uint8_t> rgBytes(sizeof(record));
    std::memcpy(rgBytes.data(), &record, sizeof(record));
    return rgBytes;
}

int32_t TypeOf(const std::vector<uint8_t>& rgRecord)
{
    int32_t n = 0;
    std::memcpy(&n, rgRecord.data() + Dlg::TYPE_OFFSET, sizeof(n));
    return n;
}

Dlg& AsDlg(CPopupSprite& p)
{
    return static_cast<Dlg&>(p);
}

CSCheckBox* Box(const Dlg& dlg, unsigned int nID)
{
    return dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(nID));
}

// The ids of the checked boxes.
std::vector<unsigned int> Checked(const Dlg& dlg)
{
    std::vector<unsigned int> rg;
    for (unsigned int nID : BOX_IDS)
        if (Box(dlg, nID) && Box(dlg, nID)->IsCheck())
            rg.push_back(nID);
    return rg;
}

bool OKEnabled(const Dlg& dlg)
{
    return dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable();
}

// Puts a text of the language in place of a key's for the life of the object.
class CScopedText
{
public:
    CScopedText(const wchar_t* pszKey, const wchar_t* pszText)
    {
        for (size_t n = 0; n < g_App.m_StringTab.GetCount() && !m_pItem; n++)
        {
            STR_ITEM* pItem = g_App.m_StringTab.GetItem(n);
            if (pItem->key.m_pStr && std::wstring(pItem->key.m_pStr) == pszKey)
                m_pItem = pItem;
        }
        EXPECT_TRUE(m_pItem) << "the shipped table has the key";
        if (!m_pItem)
            return;
        m_szShipped = m_pItem->text.m_pStr;
        m_pItem->text = pszText;
    }
    ~CScopedText()
    {
        if (m_pItem)
            m_pItem->text = m_szShipped.c_str();
    }

private:
    STR_ITEM* m_pItem = nullptr;
    std::wstring m_szShipped;
};

class AskImageSizeTypeDlgTest : public ::testing::Test
{
protected:
    // Runs the question on the record with the script; the end code.
    int Run(std::vector<uint8_t>& rgRecord, CModalScript script)
    {
        Dlg dlg;
        dlg.SetRecord(rgRecord.data(), int(rgRecord.size()));
        EXPECT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    CDialogTestEnv m_env;
};
} // namespace

TEST_F(AskImageSizeTypeDlgTest, TheTextsCarryTheRecordedSize)
{
    const struct
    {
        uint32_t nWidth, nHeight;
        std::vector<std::wstring> rgNumbers; // in the tip, then in each box in table order
    } rgCases[] = {
        {1024, 768, {L"1024 x 768", L"1024", L"768", L"1024", L"786432"}},
        // A portrait step: its long side is the height.
        {600, 900, {L"600 x 900", L"600", L"900", L"900", L"540000"}},
        // The count of two large sides does not fit 32 bits.
        {70000, 70000, {L"70000 x 70000", L"70000", L"70000", L"70000", L"4900000000"}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nWidth);
        std::vector<uint8_t> rgRecord = Record(c.nWidth, c.nHeight);
        std::vector<std::wstring> rgTexts;
        Run(rgRecord, CModalScript()
                          .Do("texts",
                              [&](CSpriteHarness&, CPopupSprite& p) {
                                  auto* pTip = dynamic_cast<CSStaticText*>(AsDlg(p).GetDlgItem(Dlg::IDC_TIP));
                                  ASSERT_TRUE(pTip);
                                  rgTexts.push_back(pTip->GetText());
                                  for (unsigned int nID : BOX_IDS)
                                      rgTexts.push_back(Box(AsDlg(p), nID)->GetText());
                              })
                          .Click(CDialogSprite::ID_CANCEL));
        ASSERT_EQ(c.rgNumbers.size(), rgTexts.size());
        for (size_t i = 0; i < rgTexts.size(); ++i)
        {
            EXPECT_NE(std::wstring::npos, rgTexts[i].find(c.rgNumbers[i])) << i;
            EXPECT_EQ(std::wstring::npos, rgTexts[i].find(L'%')) << i << ": every specifier is filled";
        }
    }
}

TEST_F(AskImageSizeTypeDlgTest, ALanguageTextAskingForOtherValuesFallsBackToEnglish)
{
    const struct
    {
        const wchar_t* pszKey;
        const wchar_t* pszLanguage;
        std::wstring szShown; // the box's or the tip's text for a 1024 x 768 step
    } rgCases[] = {
        {L"ISResizetolong", L"Lange Seite %s", L"Keep the long side of 1024 pixels"},
        {L"ISResizetopixel", L"%d %d Pixel", L"Keep the pixel count of 786432 pixels"},
        {L"ISTypeTip", L"%n%n",
         L"This step resizes the photo to 1024 x 768 pixels. How should it resize other photos?"},
        // A text that asks for the numbers it is given is used as it stands.
        {L"ISResizetowidth", L"Breite %d", L"Breite 1024"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszKey).ToStdString());
        CScopedText language(c.pszKey, c.pszLanguage);
        const std::wstring szKey(c.pszKey);
        if (szKey == L"ISTypeTip")
            EXPECT_EQ(c.szShown, Dlg::TipText(1024, 768));
        else
        {
            const int nBox = szKey == L"ISResizetowidth" ? 0 : szKey == L"ISResizetolong" ? 2 : 3;
            EXPECT_EQ(c.szShown, Dlg::BoxText(nBox, 1024, 768));
        }
    }
    // A language's text longer than a box can hold is cut.
    CScopedText language(L"ISResizetowidth", std::wstring(400, L'x').c_str());
    EXPECT_EQ(Dlg::MAX_TEXT_CHARS, Dlg::BoxText(0, 1024, 768).size());
}

TEST_F(AskImageSizeTypeDlgTest, AClickStoresItsTypeAtOnceAndTheBoxesActAsOneChoice)
{
    std::vector<uint8_t> rgRecord = Record(1024, 768);
    const std::vector<uint8_t> rgBefore = rgRecord;
    std::vector<int32_t> rgTypes;
    auto note = [&](const char* pszWhat, std::vector<unsigned int> rgChecked, bool bOK) {
        return [&rgRecord, &rgTypes, pszWhat, rgChecked, bOK](CSpriteHarness&, CPopupSprite& p) {
            SCOPED_TRACE(pszWhat);
            rgTypes.push_back(TypeOf(rgRecord));
            EXPECT_EQ(rgChecked, Checked(AsDlg(p)));
            EXPECT_EQ(bOK, OKEnabled(AsDlg(p)));
        };
    };
    const int nEnd = Run(rgRecord, CModalScript()
                                       .Do("opened", note("opened", {}, false))
                                       .Click(Dlg::IDC_BY_LONG_SIDE)
                                       .Do("long side", note("long side", {Dlg::IDC_BY_LONG_SIDE}, true))
                                       .Click(Dlg::IDC_BY_LONG_SIDE)
                                       .Do("again", note("clicked again", {Dlg::IDC_BY_LONG_SIDE}, true))
                                       .Click(Dlg::IDC_BY_HEIGHT)
                                       .Do("height", note("height", {Dlg::IDC_BY_HEIGHT}, true))
                                       .Click(Dlg::IDC_BY_PIXELS)
                                       .Do("pixels", note("pixels", {Dlg::IDC_BY_PIXELS}, true))
                                       .Click(Dlg::IDC_BY_WIDTH)
                                       .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nEnd);
    EXPECT_EQ(std::vector<int32_t>({Dlg::TYPE_NONE, Dlg::TYPE_LONG_SIDE, Dlg::TYPE_LONG_SIDE, Dlg::TYPE_HEIGHT,
                                    Dlg::TYPE_PIXELS}),
              rgTypes);
    EXPECT_EQ(Dlg::TYPE_WIDTH, TypeOf(rgRecord));
    for (size_t i = 0; i < rgRecord.size(); ++i)
        if (i < size_t(Dlg::TYPE_OFFSET) || i >= size_t(Dlg::MIN_RECORD_BYTES))
            EXPECT_EQ(rgBefore[i], rgRecord[i]) << "byte " << i << ": only the size type is written";
}

TEST_F(AskImageSizeTypeDlgTest, ARecordWithATypeOpensWithItsBoxCheckedAndOKEnabled)
{
    std::vector<uint8_t> rgRecord = Record(1024, 768, Dlg::TYPE_HEIGHT);
    const int nEnd = Run(rgRecord, CModalScript()
                                       .Do("opened",
                                           [](CSpriteHarness&, CPopupSprite& p) {
                                               EXPECT_EQ(std::vector<unsigned int>({Dlg::IDC_BY_HEIGHT}),
                                                         Checked(AsDlg(p)));
                                               EXPECT_TRUE(OKEnabled(AsDlg(p)));
                                           })
                                       .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nEnd);
    EXPECT_EQ(Dlg::TYPE_HEIGHT, TypeOf(rgRecord));
}

TEST_F(AskImageSizeTypeDlgTest, TheQuestionAnswersTrueOnlyForOK)
{
    const struct
    {
        const char* pszWhat;
        unsigned int nEnd;
        bool bAnswer;
    } rgCases[] = {
        {"OK", CDialogSprite::ID_OK, true},
        {"Cancel", CDialogSprite::ID_CANCEL, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::vector<uint8_t> rgRecord = Record(1024, 768);
        m_env.m_h.ExpectModal(CModalScript().Click(Dlg::IDC_BY_WIDTH).Click(c.nEnd));
        EXPECT_EQ(c.bAnswer, AskImageSizeTypeInDialog(rgRecord.data(), int(rgRecord.size())));
        EXPECT_EQ(Dlg::TYPE_WIDTH, TypeOf(rgRecord)) << "the record keeps the last click either way";
        EXPECT_EQ(0u, m_env.m_h.GetWaitingScripts());
    }
}

TEST_F(AskImageSizeTypeDlgTest, NoRecordOrOneTooShortForTheAnswerKeepsTheQuestionClosed)
{
    std::vector<uint8_t> rgRecord = Record(1024, 768);
    // No modal loop may start: it would have no script, and the harness fails a loop without one.
    EXPECT_FALSE(AskImageSizeTypeInDialog(nullptr, int(rgRecord.size())));
    EXPECT_FALSE(AskImageSizeTypeInDialog(rgRecord.data(), Dlg::MIN_RECORD_BYTES - 1));
    EXPECT_FALSE(AskImageSizeTypeInDialog(rgRecord.data(), 0));
    EXPECT_EQ(std::vector<uint8_t>(Record(1024, 768)), rgRecord) << "nothing written";

    // The dialog itself refuses to open without a record.
    Dlg dlg;
    dlg.SetRecord(rgRecord.data(), Dlg::MIN_RECORD_BYTES - 1);
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    EXPECT_EQ(0, dlg.DoModal());
}

TEST_F(AskImageSizeTypeDlgTest, ALongSideAnswerResizesAnotherPhotoByItsLongSide)
{
    std::vector<uint8_t> rgRecord = Record(1024, 768);
    m_env.m_h.ExpectModal(CModalScript().Click(Dlg::IDC_BY_LONG_SIDE).Click(CDialogSprite::ID_OK));
    ASSERT_TRUE(AskImageSizeTypeInDialog(rgRecord.data(), int(rgRecord.size())));
    const struct
    {
        uint32_t nWidth, nHeight, nExpectedWidth, nExpectedHeight;
    } rgCases[] = {
        {2000, 1500, 1024, 768},
        // A portrait photo: its long side, the height, becomes 1024.
        {1500, 2000, 768, 1024},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nWidth);
        const auto pPhoto = TestImages::Noise16(c.nWidth, c.nHeight, /*nSeed=*/5);
        auto pScheme = SchemeTestKit::Scheme({SchemeTestKit::Step(SCHEME_STEP_IMAGE_SIZE, rgRecord)});
        CAutomationScheme runner;
        CHalvicImage16 result;
        runner.m_pSrcImage = pPhoto.get();
        runner.m_pDstImage = &result;
        runner.m_pParam = pScheme.get();
        ASSERT_TRUE(runner.DoAlgorithm());
        EXPECT_EQ(c.nExpectedWidth, result.m_nWidth);
        EXPECT_EQ(c.nExpectedHeight, result.m_nHeight);
    }
}
