// What the tests of the algorithm dialogs share: a stand-in for the main window (document, undo store, work area, and
// the editor's blend-mode menu and saved-mask rebuild, as the editor workspace gives them),
// the installs of a worker and of that host for one test, a gate that holds a job on the real worker until the test
// lets it go, and a job that inverts all four components of its source into its destination.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Lib/ImageCore/Document/SelMask.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CTestDialogHost : public IAlgorithmDialogHost
{
public:
    CTestDialogHost() { CAlgorithmDialog::SetHost(this); }
    ~CTestDialogHost() override { CAlgorithmDialog::SetHost(nullptr); }
    CTestDialogHost(const CTestDialogHost&) = delete;
    CTestDialogHost& operator=(const CTestDialogHost&) = delete;

    COVDoc* GetCurEditingDoc() override { return m_pDoc; }
    COVHistory* GetCurHistory() override { return m_pHistory; }
    wxRect GetWorkArea() override { return m_rcWork; }

    // The blend-mode category only: the offered modes in their order, command 23000 + mode, with name and tip.
    bool PrepareMenu(CSMenu* pMenu, int nCategory, CSMenu** /*rgpSubMenus*/, COVDoc* /*pDoc*/) override
    {
        ++m_nMenusPrepared;
        if (nCategory != MENU_CATEGORY_BLEND_MODES)
            return false;
        int nCount = 0;
        const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
        for (int i = 0; i < nCount; i++)
        {
            const uint32_t nCommand = 23000 + static_cast<uint32_t>(pModes[i].nId);
            pMenu->AddMenuItemI(nullptr, nCommand, Str(pModes[i].szNameKey), nullptr, nullptr, nullptr, 0);
            if (pModes[i].szTipKey)
                pMenu->SetItemTip(nCommand, Str(pModes[i].szTipKey));
        }
        return true;
    }
    // The saved mask's channel at its offset on a canvas of zeros; fails on request.
    bool RecoverFromMaskList(CChannel8* pOut, int nWidth, int nHeight, SEL_MASK* pMask) override
    {
        ++m_nMasksRecovered;
        if (m_bRecoverFails || !pMask || nWidth <= 0 || nHeight <= 0 ||
            !pOut->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
            return false;
        std::fill_n(pOut->m_pBits, pOut->m_nbyteSize, uint8_t(0));
        const CChannel8& ch = pMask->m_chMask;
        for (int y = 0; y < static_cast<int>(ch.m_nHeight); y++)
            for (int x = 0; x < static_cast<int>(ch.m_nWidth); x++)
            {
                const int cx = x + pMask->m_ptOffset.x, cy = y + pMask->m_ptOffset.y;
                if (cx >= 0 && cy >= 0 && cx < nWidth && cy < nHeight)
                    pOut->Set(cx, cy, *ch.GetBuffer(x, y));
            }
        return true;
    }

    COVDoc* m_pDoc = nullptr;
    COVHistory* m_pHistory = nullptr;
    wxRect m_rcWork;
    bool m_bRecoverFails = false;
    int m_nMenusPrepared = 0;
    int m_nMasksRecovered = 0;
};

// The dialogs use pWorker while it lives.
class CWorkerInstall
{
public:
    explicit CWorkerInstall(IAlgorithmWorker* pWorker) { CAlgorithmDialog::SetWorker(pWorker); }
    ~CWorkerInstall() { CAlgorithmDialog::SetWorker(nullptr); }
    CWorkerInstall(const CWorkerInstall&) = delete;
    CWorkerInstall& operator=(const CWorkerInstall&) = delete;
};

// Jobs on the real worker call Pass, which returns once the test opened the gate (or the gate goes). WaitEntered
// blocks the test until n jobs have reached the gate, so the test knows a job is running.
class CJobGate
{
public:
    CJobGate() = default;
    ~CJobGate() { Open(); }
    CJobGate(const CJobGate&) = delete;
    CJobGate& operator=(const CJobGate&) = delete;

    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_cs);
        ++m_nEntered;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_bOpen; });
    }
    void WaitEntered(int n)
    {
        std::unique_lock<std::mutex> lock(m_cs);
        m_cv.wait(lock, [this, n] { return m_nEntered >= n; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_bOpen = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_cs;
    std::condition_variable m_cv;
    int m_nEntered = 0;
    bool m_bOpen = false;
};

// Destination = 65535 - source in blue, green, red and alpha; false without a source or with a destination of
// another size; optionally held at a gate first, and failing when the job was aborted meanwhile.
class CInvertJob : public CAlgorithm
{
public:
    explicit CInvertJob(CJobGate* pGate = nullptr) : m_pGate(pGate) {}
    bool DoAlgorithm() override
    {
        if (m_pGate)
            m_pGate->Pass();
        if (AssertAbort())
            return false;
        if (!m_pSrcImage || !m_pSrcImage->m_pBits || !m_pDstImage)
            return false;
        if (!m_pDstImage->Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight))
            return false;
        for (uint32_t i = 0; i < m_pSrcImage->m_nTotalPixel; i++)
        {
            const CPixel16 s = m_pSrcImage->m_pBits[i];
            CPixel16& d = m_pDstImage->m_pBits[i];
            d.b = static_cast<uint16_t>(65535 - s.b);
            d.g = static_cast<uint16_t>(65535 - s.g);
            d.r = static_cast<uint16_t>(65535 - s.r);
            d.a = static_cast<uint16_t>(65535 - s.a);
        }
        return true;
    }

private:
    CJobGate* m_pGate;
};
