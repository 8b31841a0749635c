// Shared set-up of the saved-masks and selection command tests: an editor page on the headless window whose
// dialogs (the name and radius prompts, the message boxes) run from scripts, with helpers that set the selection,
// list the saved masks and answer the prompts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Tests/Support/ModalScript.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"
#include "Tests/Trevix/Edit/TestSelections.h"

class MaskPanelFixture : public EditPageFixture
{
protected:
    void SetUp() override { CDialogSprite::SetDialogWindow(&m_h); }
    void TearDown() override
    {
        CDialogSprite::SetDialogWindow(nullptr);
        EditPageFixture::TearDown();
    }

    // A page whose document is one layer of w x h (the canvas).
    CSEditPage& Page(uint32_t w = 40, uint32_t h = 30)
    {
        CSEditPage* pPage = MakePage(1200, 800, w, h);
        EXPECT_TRUE(pPage);
        m_h.Pump();
        return *pPage;
    }
    COVDoc& Doc() { return m_pPage->GetDoc(); }
    CSMaskPage& Masks() { return m_pPage->GetMaskPage(); }

    // The selection: a canvas-size plane with v(x, y) (0 where the function gives 0).
    void Select(const std::function<uint8_t(int x, int y)>& fnValue) { SetTestSelection(Doc(), fnValue); }
    // A selection of the rectangle at value v.
    void SelectRect(int x0, int y0, int w, int h, uint8_t v = 255) { SetTestSelectionRect(Doc(), x0, y0, w, h, v); }
    // The selection's bytes; empty without a selection.
    std::vector<uint8_t> SelectionBytes()
    {
        const CChannel8* p = Doc().GetCurSelection();
        return p ? std::vector<uint8_t>(p->m_pBits, p->m_pBits + p->m_nbyteSize) : std::vector<uint8_t>();
    }
    // The saved masks' names, in the document's order.
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> rg;
        for (const auto& p : Doc().m_rgpMasks)
            rg.push_back(p->m_szName);
        return rg;
    }
    // The saved mask of that name written out at canvas size (empty when there is none).
    std::vector<uint8_t> MaskBytes(const std::wstring& szName)
    {
        for (const auto& p : Doc().m_rgpMasks)
            if (szName == p->m_szName)
            {
                CChannel8 ch;
                EXPECT_TRUE(RecoverFromMaskList(&ch, Doc().m_sizeCavas.width, Doc().m_sizeCavas.height, p.get()));
                return std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize);
            }
        return {};
    }
    // A saved mask made directly: name, canvas size and a rectangle of 255 at its offset.
    std::shared_ptr<SEL_MASK> AddMask(const wchar_t* pszName, CSizeI canvas, CRectI rect)
    {
        auto p = std::make_shared<SEL_MASK>();
        sscpy(p->m_szName, SEL_MASK_NAME_LEN, pszName);
        p->m_sizeCavas = canvas;
        p->m_ptOffset = CPointI(rect.x, rect.y);
        EXPECT_TRUE(p->m_chMask.Create(static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height)));
        std::fill_n(p->m_chMask.m_pBits, p->m_chMask.m_nbyteSize, uint8_t(255));
        Doc().m_rgpMasks.push_back(p);
        return p;
    }

    // Answers the string prompt with the text (the prefilled text erased first), or cancels it.
    void AnswerPrompt(const std::wstring& szText)
    {
        CModalScript script;
        script.Key(WXK_END);
        for (int i = 0; i < 8; ++i)
            script.Key(WXK_BACK);
        m_h.ExpectModal(script.Type(szText).Click(CDialogSprite::ID_OK));
    }
    void CancelPrompt() { m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_CANCEL)); }
    // Answers the next message box with the button, keeping its text.
    void AnswerBox(unsigned int nButton, std::wstring* pszText = nullptr)
    {
        m_h.ExpectModal(CModalScript()
                            .Do("text",
                                [pszText](CSpriteHarness&, CPopupSprite& popup) {
                                    if (auto* pBox = dynamic_cast<CSMessageDlg*>(&popup); pBox && pszText)
                                        *pszText = pBox->GetText();
                                })
                            .Click(nButton));
    }
    // No dialog is waiting for a script any more.
    void ExpectNoScriptLeft() { EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "a dialog did not open"; }
};
