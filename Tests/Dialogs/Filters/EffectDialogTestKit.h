// What the tests of the effect dialogs (lens blur, starlight) share: a fixture with the headless window, a stepped
// worker, the host with a one-layer document and its undo store; a swap of the skin folder for refused-picture
// tests; the green plane of a built skin picture's cell; a shipped layout with one piece of text replaced; and the
// check that OK records exactly one step that undoes bit for bit and that schemes never replay.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/RenderWindow/Dialog/SkinFolderWithout.h"
#include "Tests/Support/SteppedWorker.h"

namespace EffectDialogTestKit
{
using SchemeTestKit::Wide;

using TestImages::SameImages;

// The green plane of cell nIndex of a built skin picture of 128-pixel cells.
inline bool SkinPlane(const wchar_t* pszFile, int nIndex, CChannel8* pPlane)
{
    CHalvicImageList list;
    return list.Create(g_App.m_BasicRes.GetSkinPath(pszFile).c_str(), 128) && list.At(nIndex) &&
           pPlane->DuplicateFrom(list.At(nIndex), 1);
}

using ::CSkinFolder;

// The shipped layout's text with szFrom replaced by szTo (once).
inline std::string ShrunkLayout(const std::string& szName, const std::string& szFrom, const std::string& szTo)
{
    std::ifstream in(TestEnv::SourceDir() + "/Resources/rc/" + szName + ".xrc");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string sz = ss.str();
    const size_t n = sz.find(szFrom);
    EXPECT_NE(std::string::npos, n) << szFrom;
    if (n != std::string::npos)
        sz.replace(n, szFrom.size(), szTo);
    return sz;
}

// The window, a stepped worker, and the host with a document of one layer and its undo store.
class CEffectDialogFixture : public ::testing::Test
{
protected:
    CEffectDialogFixture() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 700); }
    // A window and work area of the size given, for dialogs that fill the window.
    explicit CEffectDialogFixture(wxSize window)
        : m_env(window.x, window.y), m_worker(&m_env.m_h), m_install(&m_worker)
    {
        m_host.m_rcWork = wxRect(wxPoint(0, 0), window);
    }

    // The document's one layer becomes a copy of the image, with a fresh undo store whose first step is the opened
    // document; the layer is then as that step gives it back (the store keeps layers in its own 16-bit form).
    void OpenLayer(const CHalvicImage16& image)
    {
        ASSERT_EQ(1, m_doc.AddImageLayer(&image, L"background", -1));
        ASSERT_TRUE(m_history.Create(&m_doc));
        ASSERT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_history.Restore(0, /*bSkipIfCurrent=*/false));
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
    }
    // Whether DLG refuses to open (its initialisation fails): nothing previews and the layer stays.
    template <class DLG>
    void ExpectRefusal(const char* pszWhat)
    {
        auto pBefore = Layer();
        DLG dlg;
        ASSERT_TRUE(dlg.Create(DLG::LAYOUT_NAME, wxRect())) << pszWhat;
        EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_CANCEL))) << pszWhat;
        EXPECT_TRUE(m_worker.Jobs().empty()) << pszWhat;
        EXPECT_TRUE(SameImages(*pBefore, *m_doc.GetCurImage())) << pszWhat;
    }
    // Writes a strip of nCells black 128-pixel cells as the skin picture (in the current skin folder).
    static void WriteStrip(const wchar_t* pszFile, int nCells)
    {
        CHalvicImage8 strip;
        ASSERT_TRUE(strip.Create(uint32_t(128 * nCells), 128));
        ASSERT_TRUE(strip.SaveToFile(g_App.m_BasicRes.GetSkinPath(pszFile).c_str(), false));
    }
    // Runs the worker's jobs and delivers their end messages until no preview is running or waiting, so the layer
    // and the record show the latest values (a change during a run restarts it at its end).
    void Settle(CSpriteHarness& h)
    {
        for (int i = 0; i < 20; i++)
        {
            h.Pump();
            if (!m_worker.IsBusy())
                return;
            m_worker.RunToEnd();
        }
        ADD_FAILURE() << "the previews did not settle";
    }
    // A copy of the current layer.
    std::unique_ptr<CHalvicImage16> Layer()
    {
        auto p = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(p->DuplicateFrom(m_doc.GetCurImage()));
        return p;
    }

    // Opens DLG on the image as its layer, lets fnChange change it (then previews run), and ends with OK: exactly
    // one step named Str(pszKey), id 0, no record, not replayable; the layer keeps the last preview; the undo store's
    // previous step gives the opened layer back bit for bit.
    template <class DLG>
    void ExpectOneUnreplayableStep(const CHalvicImage16& image, const char* pszKey,
                                   const std::function<void(DLG&)>& fnChange)
    {
        OpenLayer(image);
        auto pOriginal = Layer();
        const size_t nHeads = m_history.m_rgHeads.size();
        DLG dlg;
        ASSERT_TRUE(dlg.Create(DLG::LAYOUT_NAME, wxRect()));
        std::unique_ptr<CHalvicImage16> pPreviewed;
        const int nCode = m_env.m_h.RunModal(dlg, CModalScript()
                                                      .Do("change",
                                                          [&](CSpriteHarness& h, CPopupSprite&) {
                                                              Settle(h);
                                                              fnChange(dlg);
                                                          })
                                                      .Frames(2)
                                                      .Do("preview",
                                                          [&](CSpriteHarness& h, CPopupSprite&) {
                                                              Settle(h);
                                                              pPreviewed = Layer();
                                                          })
                                                      .Click(CDialogSprite::ID_OK));
        ASSERT_EQ(int(CDialogSprite::ID_OK), nCode);
        ASSERT_TRUE(pPreviewed);
        EXPECT_FALSE(SameImages(*pOriginal, *pPreviewed));
        EXPECT_TRUE(SameImages(*pPreviewed, *m_doc.GetCurImage()));
        ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
        const HIS_HEAD& head = m_history.m_rgHeads.back();
        EXPECT_STREQ(Str(pszKey), head.szName);
        EXPECT_EQ(0, head.bAutomation) << "schemes never replay it";
        EXPECT_EQ(0, head.nParamType);
        EXPECT_EQ(0, head.nParamLen);
        ASSERT_TRUE(m_history.Restore(static_cast<int>(nHeads) - 1, true));
        EXPECT_TRUE(SameImages(*pOriginal, *m_doc.GetCurImage())) << "undo";
    }

    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
};
} // namespace EffectDialogTestKit
