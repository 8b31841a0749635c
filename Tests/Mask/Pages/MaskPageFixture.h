// A matting page on the sprite harness, shared by the page, tool-page and in/out page tests: a tab frame filling the
// window with an editor page in it, a page opened over it on a generated photo the way the main window opens one, a
// worker the test steps by hand, a main window that records the pages it is asked to close, a message box that
// records what it was asked and answers as the test says, a return callback that records its arguments, and the undo
// file in the test's own folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"
#include "Tests/Support/SpriteHarness.h"
#include "Tests/Support/SteppedWorker.h"

namespace MaskPageTest
{
constexpr uint32_t PHOTO_WIDTH = 96;
constexpr uint32_t PHOTO_HEIGHT = 64;
constexpr int WINDOW_WIDTH = 1100;
constexpr int WINDOW_HEIGHT = 760;

// What the page's message boxes were asked, in order, and the answer the next ones give.
using TestBoxes::BoxAnswer;
using TestBoxes::RecordBox;
using TestBoxes::SHOWN_BOX;
using TestBoxes::ShownBoxes;
using TestBoxes::ShownTexts;

// The opener's callback: records every argument and answers as the test says.
struct CALLBACK_LOG
{
    std::vector<void*> rgArgs;
    bool bAnswer = true;
};
inline CALLBACK_LOG& CallbackLog()
{
    static CALLBACK_LOG s_log;
    return s_log;
}
inline bool RecordCallback(void* pPage)
{
    CallbackLog().rgArgs.push_back(pPage);
    return CallbackLog().bAnswer;
}

// The main window as far as a matting page asks it: closing takes the page out of the frame (the test owns it).
class CRecordingHost : public IMaskPageHost
{
public:
    explicit CRecordingHost(CSTabFrame& frame) : m_frame(frame) { CMaskPage::SetHost(this); }
    ~CRecordingHost() override { CMaskPage::SetHost(nullptr); }
    CRecordingHost(const CRecordingHost&) = delete;
    CRecordingHost& operator=(const CRecordingHost&) = delete;

    bool OnClosePage(CSTabPage* pPage) override
    {
        m_rgClosed.push_back(pPage);
        if (!m_bAccept)
            return false;
        m_frame.RemovePage(pPage);
        return true;
    }

    std::vector<CSTabPage*> m_rgClosed;
    bool m_bAccept = true;

private:
    CSTabFrame& m_frame;
};

// A run the test describes: each row of the destination gets alpha nAlpha (colours from the source) until row
// nRows, then the run ends with bResult. The default writes every row and succeeds.
class CRowsJob : public CAlgorithm
{
public:
    bool DoAlgorithm() override
    {
        if (!m_pSrcImage || !m_pDstImage || !m_pDstImage->m_pBits)
            return false;
        const uint32_t nRows = std::min(m_nRows, m_pDstImage->m_nHeight);
        for (uint32_t y = 0; y < nRows; ++y)
            for (uint32_t x = 0; x < m_pDstImage->m_nWidth; ++x)
            {
                CPixel16 px = *m_pSrcImage->GetBuffer(int(x), int(y));
                px.a = m_nAlpha;
                *m_pDstImage->GetBuffer(int(x), int(y)) = px;
            }
        return m_bResult;
    }

    uint32_t m_nRows = UINT32_MAX;
    uint16_t m_nAlpha = 0;
    bool m_bResult = true;
};

// A derived page as the in/out and colour-key pages are: its run is the test's job on the document's images, and
// it writes down the slots the base calls, in order.
class CTestMaskPage : public CMaskPage
{
public:
    explicit CTestMaskPage(const wchar_t* pszName = L"pageInout") : CMaskPage(pszName) {}

    void OnAddPage() override { m_rgLog.push_back("add-page"); }
    void OnPreview() override
    {
        m_rgLog.push_back("preview");
        m_bStarted = StartRun(CAlgorithmJob(m_job), &GetDoc().m_imgSource, &GetDoc().m_imgWork, RUN_STEP);
    }
    void OnStepEnd(int nStep, int nOk) override
    {
        m_rgLog.push_back("end " + std::to_string(nStep) + " " + std::to_string(nOk));
        CMaskPage::OnStepEnd(nStep, nOk);
    }
    void UpdateInterface() override
    {
        m_rgLog.push_back("update");
        // The base order: the document is marked changed before the interface is brought up to date.
        m_rgChangedAtUpdate.push_back(GetDoc().m_bContentChanged);
    }
    void OnDefaultProcess() override { m_rgLog.push_back("default"); }

    static constexpr int RUN_STEP = 7;
    CRowsJob m_job;
    bool m_bStarted = false;
    std::vector<std::string> m_rgLog;
    std::vector<bool> m_rgChangedAtUpdate;
};

// A page standing for the editor page the matting page is opened from.
class CStandInEditPage : public CSTabPage
{
public:
    CStandInEditPage() : CSTabPage(L"photo.jpg") { m_nClassID |= SPRITE_KIND_EDIT_PAGE; }
};

// A mask tool that is only its id, for the pages' tool hooks.
class CIdTool : public CMaskTool
{
public:
    explicit CIdTool(unsigned int nID) { Create(nID, nullptr, L"tool"); }
    ~CIdTool() = default;
};

// The window a matting page of type TPage is opened on, without the page opened yet: the harness with the tab
// frame and the editor page in it, the recording host, message box and callback, the undo folder, a worker stepped
// by hand, and the dialogs (the progress box) opening on the harness. Open opens the page as the main window does.
template <class TPage>
class CMaskPageStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        CDialogSprite::SetDialogWindow(&m_h);
        SetTempFileNamer(&m_namer);
        m_pfnOldBox = SetDialogMessageBox(&RecordBox);
        ShownBoxes().clear();
        BoxAnswer() = 5100;
        CallbackLog() = CALLBACK_LOG();
        ASSERT_TRUE(m_frame.Create(nullptr, &m_h, 1, wxRect(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT), 10));
        m_h.AddTopSprite(&m_frame);
        ASSERT_GE(m_frame.AddPage(&m_editPage), 0);
    }
    void TearDown() override
    {
        m_page.OnClose();
        if (m_frame.FindPageAt(&m_page) >= 0)
            m_frame.RemovePage(&m_page);
        m_h.Pump();
        SetDialogMessageBox(m_pfnOldBox);
        SetTempFileNamer(nullptr);
        CDialogSprite::SetDialogWindow(nullptr);
    }

    // Opens the page over the editor page on the photo (which the document copies).
    void Open(CHalvicImage16* pPhoto)
    {
        ASSERT_TRUE(m_page.OpenIn(m_frame, pPhoto, &RecordCallback, L"/photos/photo.jpg", &m_editPage));
        m_h.Pump();
        m_h.ClearMessages();
    }

    CSpriteHarness m_h{WINDOW_WIDTH, WINDOW_HEIGHT};
    CTempDir m_dir;
    HistoryTest::CFolderNamer m_namer{m_dir.Path()};
    CSteppedWorker m_worker{&m_h};
    CWorkerInstall m_install{&m_worker};
    DialogMessageBoxFn m_pfnOldBox = nullptr;
    CSTabFrame m_frame;
    CRecordingHost m_host{m_frame};
    CStandInEditPage m_editPage;
    std::vector<std::unique_ptr<CIdTool>> m_rgTools; // tools of the page (which points at them): they outlive it
    TPage m_page{L"pageInout"};                      // last: it goes first
};

// The test page opened on a ramp.
class CMaskPageFixture : public CMaskPageStage<CTestMaskPage>
{
protected:
    void SetUp() override
    {
        CMaskPageStage::SetUp();
        if (HasFatalFailure())
            return;
        m_pPhoto = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
        m_page.m_rgLog.clear();
        m_page.m_rgChangedAtUpdate.clear();
    }

    // Records the document's state as a new rectangle step after painting the rectangle's alpha with nAlpha.
    void PaintAlphaStep(const CRectI& rc, uint16_t nAlpha)
    {
        CMaskDoc& doc = m_page.GetDoc();
        for (int y = rc.y; y < rc.y + rc.height; ++y)
            for (int x = rc.x; x < rc.x + rc.width; ++x)
                doc.m_imgWork.GetBuffer(x, y)->a = nAlpha;
        ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &rc));
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace MaskPageTest
