// Shared set-up of the editor page tests: a recording main window (start mode, scripted answers to the questions,
// the tools reset, the pages shown, the results handed back, the matting pages asked for, the languages it offers), a
// document of a given size, and a page created as a top-level sprite of a headless window.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/SpriteHarness.h"

class CRecordingEditHost : public IEditPageHost
{
public:
    int GetStartMode() const override { return m_nStartMode; }
    // Records "ask:<text>" and answers with the next scripted answer; a question nobody scripted fails the test.
    int AskUser(const wxString& szText, int /*nIcon*/, int nButtons) override
    {
        m_rgCalls.push_back("ask:" + szText.ToStdString());
        if (nButtons == BUTTONS_OK)
            return ANSWER_OK;
        if (m_lstAnswers.empty())
        {
            ADD_FAILURE() << "unscripted question: " << szText.ToStdString();
            return ANSWER_CANCEL;
        }
        const int nAnswer = m_lstAnswers.front();
        m_lstAnswers.pop_front();
        return nAnswer;
    }
    void ResetTool() override { m_rgCalls.push_back("reset-tool"); }
    CSEditPage* GetCurEditingPage() override { return m_pCurEditPage; }
    void ShowPage(CSTabPage* pPage) override
    {
        m_rgCalls.push_back("show");
        if (m_pShown)
            m_pShown->ShowSprite(false);
        m_pShown = pPage;
        pPage->ShowSprite(true);
    }
    void SaveResultToPlugin(const CHalvicImage16& image) override
    {
        m_rgCalls.push_back("hand-back:" + std::to_string(image.m_nWidth) + "x" + std::to_string(image.m_nHeight));
    }
    bool CanMaskImage(int /*nKind*/) const override { return m_bCanMask; }
    // Records "mask:<kind>:<w>x<h>:<path>" (the path "-" when none) and the image's address.
    bool MaskImage(const CHalvicImage16& image, int nKind, MaskingCallback pCallback,
                   const wchar_t* pszSourcePath) override
    {
        m_rgCalls.push_back("mask:" + std::to_string(nKind) + ":" + std::to_string(image.m_nWidth) + "x" +
                            std::to_string(image.m_nHeight) + ":" +
                            (pszSourcePath ? wxString(pszSourcePath).ToStdString() : std::string("-")));
        m_pMaskedImage = &image;
        m_pMaskCallback = pCallback;
        return m_bCanMask;
    }
    const CLocalize* GetLanguages() const override { return m_pLanguages; }
    void RefreshCurDir() override { m_rgCalls.push_back("refresh"); }
    IAfterExtractionUi* GetAfterExtractionUi() override { return m_pAfterUi; }
    void ReturnToPage(CSTabPage* pPage) override
    {
        m_rgCalls.push_back("return");
        ShowPage(pPage);
    }
    // Records "close:<answer of the page's OnClose>"; the page stays the fixture's.
    void ClosePage(CSTabPage* pPage) override
    {
        auto* pEditPage = dynamic_cast<CSEditPage*>(pPage);
        m_rgCalls.push_back(std::string("close:") + (pEditPage && pEditPage->OnClose() ? "1" : "0"));
    }
    void ShowAbout() override { m_rgCalls.push_back("about"); }
    void ShowHelp() override { m_rgCalls.push_back("help"); }
    void OpenSettings() override { m_rgCalls.push_back("settings"); }
    // "skin:<name>", "-" for the default skin.
    void SetSkin(const wchar_t* pszName) override
    {
        m_rgCalls.push_back("skin:" + (pszName ? wxString(pszName).ToStdString() : std::string("-")));
    }
    void SetLanguage(const wchar_t* pszName) override
    {
        m_rgCalls.push_back("language:" + wxString(pszName ? pszName : L"").ToStdString());
    }

    // The calls of one kind (the text before ':'), in order.
    std::vector<std::string> CallsOf(const std::string& szKind) const
    {
        std::vector<std::string> rg;
        for (const std::string& sz : m_rgCalls)
            if (sz.compare(0, szKind.size(), szKind) == 0)
                rg.push_back(sz);
        return rg;
    }

    int m_nStartMode = 0;
    bool m_bCanMask = true;
    const CHalvicImage16* m_pMaskedImage = nullptr;
    MaskingCallback m_pMaskCallback = nullptr;
    const CLocalize* m_pLanguages = nullptr;
    IAfterExtractionUi* m_pAfterUi = nullptr;
    std::deque<int> m_lstAnswers;
    std::vector<std::string> m_rgCalls;
    CSTabPage* m_pShown = nullptr;
    CSEditPage* m_pCurEditPage = nullptr; // the page the palette works on; MakePage sets it
};

class EditPageFixture : public ::testing::Test
{
protected:
    static constexpr unsigned int PAGE_ID = 1000;
    static constexpr int PAGE_Z_ORDER = 2;

    // The menus the page builds ask the clipboard, which without a display is this fixture's (nothing offered
    // unless a test says so).
    EditPageFixture() : m_h(1280, 900)
    {
        SetClipboardFormatQuery([this](wxDataFormatId nFormat) { return nFormat == m_nClipboardOffers; });
    }
    ~EditPageFixture() override { SetClipboardFormatQuery(nullptr); }

    // A page of w x h at (0, 0) whose document has a background of iw x ih (none when either is 0), created on the
    // window; null (the test failed) when the page cannot be made.
    CSEditPage* MakePage(int w, int h, uint32_t iw, uint32_t ih, bool bPlugin = false)
    {
        m_pPage = std::make_unique<CSEditPage>(L"photo.jpg", &m_host);
        m_pPage->m_bPluginPage = bPlugin;
        if (iw > 0 && ih > 0)
        {
            std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(iw, ih);
            EXPECT_EQ(1, m_pPage->GetDoc().AddImageLayer(pImage.get(), L"background", -1));
        }
        if (!m_pPage->Create(nullptr, &m_h, PAGE_ID, wxRect(0, 0, w, h), PAGE_Z_ORDER))
        {
            ADD_FAILURE() << "the page was not created";
            return nullptr;
        }
        m_h.AddTopSprite(m_pPage.get());
        m_pPage->MoveSprite(0, 0, w, h);
        m_host.m_pCurEditPage = m_pPage.get();
        return m_pPage.get();
    }

    void TearDown() override
    {
        if (m_pPage)
            m_pPage->Free(true);
    }

    // Presses and releases a button of the page's command strip (in the panel's coordinates, at the button's
    // middle) and delivers what that posts.
    void ReleaseStripButton(CSEditPage& page, uint32_t nButton)
    {
        CPanelSprite& panel = page.GetAdjustPage().GetPanel();
        const std::shared_ptr<_PANEL_ITEM_> pItem = panel.GetItem(nButton);
        ASSERT_TRUE(pItem) << "no button " << nButton;
        const wxRect& rc = pItem->rect;
        m_h.Click(panel, wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
        m_h.Pump();
    }
    // Lets an open or closing menu's fade end (frames deliver what they post).
    void SettleMenu(CSMenu& menu)
    {
        for (int i = 0; i < 30 && menu.GetAnimationState() != CSMenu::ANIM_NONE; i++)
            m_h.m_driver.Step();
        m_h.m_driver.Step();
        m_h.Pump();
    }
    // Clicks the open menu's item with the command id and lets the choice reach the menu's owner.
    void ChooseItem(CSMenu& menu, uint32_t nCommand)
    {
        SettleMenu(menu);
        const int i = menu.FindItem(nullptr, nCommand);
        ASSERT_GE(i, 0) << "no item " << nCommand;
        const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
        m_h.Click(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
        SettleMenu(menu);
    }

    CSpriteHarness m_h;
    CRecordingEditHost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
    wxDataFormatId m_nClipboardOffers = wxDF_INVALID;
};
