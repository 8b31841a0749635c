// What the batch dialog's tests share (the dialog's own and the batch colour key's): the headless dialog stage with a
// stepped worker, recorded message boxes, a recording folder watcher and a stand-in files chooser; photos written as
// files; and the script step that carries a started batch to its end, running every job the dialog gives the worker
// on the test's thread as the real worker would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Tests/Common/BatchTestHost.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace BatchDlgTestKit
{
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;

// A noise photo written as a file of the kind its extension names (JPEG at quality 90, PNG or BMP).
inline void WritePhoto(const std::string& szPath, uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    std::unique_ptr<CHalvicImage8> pImage = TestImages::Noise8(nWidth, nHeight, nSeed);
    ASSERT_TRUE(pImage);
    const std::wstring szWide = S2W(szPath);
    if (GetImageFileType(szWide.c_str()) == IMAGE_TYPE_JPEG)
        ASSERT_TRUE(CImageCodec().SaveJpegFile(szWide.c_str(), pImage.get(), 90, 72));
    else
        ASSERT_TRUE(pImage->SaveToFile(szWide.c_str(), false));
}

// The stage: the user's configuration folder (the JPEG presets' place) in a temp folder, the dialog window, the stepped worker installed for the dialogs, message boxes recorded (questions
// answered by the test's answer), the album's folder watcher recorded, and the files chooser answering the paths
// the test queued (each queued list answers one chooser; an empty queue cancels).
class CBatchDlgStage
{
public:
    CBatchDlgStage()
        : m_config("XDG_CONFIG_HOME", m_configDir.File("config")), m_worker(&m_env.m_h), m_install(&m_worker), m_watch(L"/album/"),
          m_fnOldFiles(SetDialogFilesChooser([this](const FILE_CHOOSER_REQUEST& request, std::vector<std::wstring>& rg) {
              m_rgRequests.push_back(request);
              if (m_rgChosen.empty())
                  return false;
              rg = m_rgChosen.front();
              m_rgChosen.erase(m_rgChosen.begin());
              return true;
          }))
    {
    }
    ~CBatchDlgStage() { SetDialogFilesChooser(m_fnOldFiles); }

    // Runs the dialog's modal loop with the script; the end code.
    int Run(CBatchDlg& dlg, CModalScript script) { return m_env.m_h.RunModal(dlg, std::move(script)); }

    // Carries a started batch on: the messages are delivered and every job the dialog starts runs to its end here,
    // until the batch is idle or a job is left waiting for the test (bStopAtJob: return with the next job running).
    void RunJobs(CBatchDlg& dlg, bool bStopAtJob = false)
    {
        for (int nGuard = 0; nGuard < 10000; ++nGuard)
        {
            m_env.m_h.Pump();
            if (!dlg.GetRunner().IsBusy() || dlg.IsNeedClose())
                return;
            if (!m_worker.IsBusy())
            {
                ADD_FAILURE() << "the batch waits for nothing";
                return;
            }
            if (bStopAtJob)
                return;
            ASSERT_TRUE(m_worker.RunToEnd());
        }
        ADD_FAILURE() << "the batch did not end";
    }
    // The script step that does RunJobs.
    CModalScript& RunBatch(CModalScript& script, CBatchDlg& dlg)
    {
        return script.Do("run the batch", [this, &dlg](CSpriteHarness&, CPopupSprite&) { RunJobs(dlg); });
    }
    // Step ids of every job the worker got, in order.
    std::vector<int> JobIds() const
    {
        std::vector<int> rg;
        for (const CSteppedWorker::JOB& job : m_worker.Jobs())
            rg.push_back(job.nStepID);
        return rg;
    }

    CTempDir m_configDir;
    CScopedEnv m_config;
    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    TestBoxes::CRecordedBoxes m_boxes;
    BatchTestHost::CRecordingWatch m_watch;
    std::vector<std::vector<std::wstring>> m_rgChosen;
    std::vector<FILE_CHOOSER_REQUEST> m_rgRequests;

private:
    DialogFilesChooserFn m_fnOldFiles;
};
} // namespace BatchDlgTestKit
