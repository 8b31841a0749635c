// Shared set-up of the direct edit command tests: the edit view command bench (real page, recording main window,
// stepped worker, modal scripts) with a seeded noisy photo as the background, the page's first step recorded as the
// main window records it, the progress box working on the page's document, and readers of the document stream and
// of the recorded steps.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

class DirectEditFixture : public EditViewCommandFixture
{
protected:
    // A page whose background is seeded noise of w x h (opaque), its opening recorded.
    void OpenPhoto(uint32_t w, uint32_t h, uint32_t nSeed = 7)
    {
        ASSERT_TRUE(OpenBench(w, h));
        std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Noise16(w, h, nSeed);
        ASSERT_TRUE(Doc().GetLayer(0)->m_Bmp.DuplicateFrom(pPhoto.get()));
        RecordOpening();
        m_dialogHost.m_pDoc = &Doc();
        m_host.m_rgCalls.clear();
        Doc().TakeContentChangedFlag();
    }
    // Adds a floating noise layer of w x h at the canvas offset; it becomes current.
    void AddLayer(uint32_t w, uint32_t h, CPointI ptOffset, uint32_t nSeed)
    {
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Noise16(w, h, nSeed);
        ASSERT_GT(Doc().AddImageLayer(pImage.get(), L"floating", -1), 0);
        Doc().GetCurLayer()->m_ptOffset = ptOffset;
    }
    // Saves a rectangle of one value, canvas-sized, as a named mask.
    void AddMask(const wchar_t* pszName, int x0, int y0, int w, int h, uint8_t v)
    {
        auto pMask = std::make_shared<SEL_MASK>();
        ASSERT_TRUE(pMask->m_chMask.Create(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pMask->m_chMask.Set(x, y, static_cast<uint8_t>(v ^ (x * 7 + y * 3)));
        pMask->m_ptOffset = CPointI(x0, y0);
        pMask->m_sizeCavas = Doc().m_sizeCavas;
        std::wcsncpy(pMask->m_szName, pszName, SEL_MASK_NAME_LEN - 1);
        Doc().m_rgpMasks.push_back(pMask);
    }

    // The document stream as written now (with the selection and saved masks when asked).
    std::vector<uint8_t> Stream(bool bWithMasks) { return DocumentStream(Doc(), bWithMasks); }
    COVHistory& His() { return m_pPage->GetHistory(); }
    const HIS_HEAD& LastHead() { return His().m_rgHeads.back(); }
    // The stored parameter record of the last step.
    std::vector<uint8_t> LastRecord()
    {
        const HIS_HEAD& head = LastHead();
        const uint8_t* p = head.GetParam();
        return p ? std::vector<uint8_t>(p, p + head.nParamLen) : std::vector<uint8_t>();
    }
    // Undoes the last step.
    void Undo() { ASSERT_TRUE(His().Restore(His().m_nCurStep - 1, /*bSkipIfCurrent=*/true)); }

    // The command as a menu sends it, delivered.
    void Command(uint32_t nCommand)
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
    // The next progress box runs its job on the stepped worker to the end (fnInside, when given, first looks at it).
    void ExpectProgressRun(std::function<void(CProgDlg&)> fnInside = nullptr)
    {
        ExpectBox("progress", 0, [this, fnInside](CSpriteHarness&, CPopupSprite& popup) {
            if (fnInside)
                fnInside(static_cast<CProgDlg&>(popup));
            EXPECT_TRUE(m_pWorker->RunToEnd());
        });
    }

    CHalvicImage16& Layer(int i) { return Doc().GetLayer(i)->m_Bmp; }

    CTestDialogHost m_dialogHost;
};
