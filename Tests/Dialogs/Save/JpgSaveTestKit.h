// What the JPEG save tests share: a configuration folder and settings of their own (presets, "Last Path"), the
// headless window with a hand-stepped worker and a host whose work area the dialog spreads over, a flattened
// document of a noisy picture, metadata with a camera make, and a file chooser, string input and message box that
// answer from queues and record what they were asked.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Src/Dialogs/Save/JpgSaveDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/ExifItems.h"
#include "Tests/Dialogs/Save/ChooserStandIn.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"
#include "Tests/Trevix/ShellFixture.h"

class CJpgSaveEnv
{
public:
    CJpgSaveEnv()
        : m_config("XDG_CONFIG_HOME", m_folders.File("config")), worker(&env.m_h), install(&worker)
    {
        EXPECT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        host.m_rcWork = wxRect(0, 0, 1000, 700);
        s_pThis = this;
        m_pfnOldInput = SetDialogStringInput(&Answer);
    }
    ~CJpgSaveEnv()
    {
        SetDialogStringInput(m_pfnOldInput);
        s_pThis = nullptr;
    }
    CJpgSaveEnv(const CJpgSaveEnv&) = delete;
    CJpgSaveEnv& operator=(const CJpgSaveEnv&) = delete;

    // A one-layer document of nWidth x nHeight seeded noise, from pszPath (empty: never saved).
    void MakeDoc(int nWidth = 96, int nHeight = 64, const std::string& szPath = "")
    {
        auto pImage = TestImages::Noise16(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight), /*nSeed=*/5);
        ASSERT_EQ(1, doc.AddImageLayer(pImage.get(), L"bg", -1));
        const std::wstring sz(szPath.begin(), szPath.end());
        std::wcsncpy(doc.m_szPath, sz.c_str(), DOC_PATH_LEN - 1);
    }
    // A camera make as the metadata's one item.
    void AddMake(const char* pszMake) { ASSERT_TRUE(AddExifText(meta, 271, pszMake)); }
    // The texts the message box was asked to show, in order.
    static std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> rg;
        for (const SHOWN_MESSAGE& m : CDialogTestEnv::s_rgShown)
            rg.push_back(m.szText);
        return rg;
    }
    static bool WasShown(const wchar_t* pszText)
    {
        for (const std::wstring& sz : Shown())
            if (sz == pszText)
                return true;
        return false;
    }
    std::string File(const std::string& szName) const { return m_folders.File(szName); }

    // Lets every queued job run and its end be handled.
    void Settle()
    {
        while (worker.IsBusy())
        {
            worker.RunToEnd();
            env.m_h.Pump();
        }
        env.m_h.Pump();
    }
    // Runs the dialog over the document (with the metadata when bMeta); fnAct runs in the loop once the first
    // preview has ended; then the jobs settle and the dialog is cancelled unless it ended. The end code.
    int RunDialog(CJpgSaveDlg& dlg, const std::function<void(CJpgSaveDlg&)>& fnAct, bool bMeta)
    {
        dlg.SetPage(&doc, bMeta ? &meta : nullptr);
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_JPG", wxRect()));
        CModalScript script;
        script.Do("first preview", [&](CSpriteHarness&, CPopupSprite&) { Settle(); });
        script.Do("act", [&](CSpriteHarness&, CPopupSprite&) {
            fnAct(dlg);
            Settle();
            if (dlg.GetEndCode() == 0)
                dlg.OnCancel();
        });
        return env.m_h.RunModal(dlg, std::move(script));
    }

    // The string input: answers in turn (none left: cancelled); the prefilled texts and titles it was given.
    std::deque<std::wstring> lstAnswers;
    std::vector<std::wstring> rgPrefilled;
    std::vector<std::wstring> rgTitles;
    // The file chooser: paths in turn (none left: cancelled) and the requests.
    CChooserStandIn chooser;
    std::deque<std::wstring>& lstPaths = chooser.lstPaths;
    std::vector<FILE_CHOOSER_REQUEST>& rgChooser = chooser.rgRequests;

private:
    CShellFolders m_folders;
    CScopedEnv m_config;

public:
    CDialogTestEnv env;
    CSteppedWorker worker;
    CWorkerInstall install;
    CTestDialogHost host;
    COVDoc doc;
    CMetaData meta;

private:
    static bool Answer(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t*, wxPoint)
    {
        CJpgSaveEnv* p = s_pThis;
        p->rgPrefilled.push_back(pszText);
        p->rgTitles.push_back(pszTitle ? pszTitle : L"");
        if (p->lstAnswers.empty())
            return false;
        std::wcsncpy(pszText, p->lstAnswers.front().c_str(), static_cast<size_t>(nLength - 1));
        pszText[nLength - 1] = 0;
        p->lstAnswers.pop_front();
        return true;
    }
    static inline CJpgSaveEnv* s_pThis = nullptr;
    DialogStringInputFn m_pfnOldInput = nullptr;
};
