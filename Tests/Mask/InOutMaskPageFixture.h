// The in/out page on the sprite harness, shared by its page tests and its run tests: opened over an editor page the
// way the main window opens it, with the recording host, message box and return callback of the matting page tests,
// the undo file in the test's own folder, and helpers that mark the planes and stand in for the marking tools. The
// worker is the test's: a hand-stepped one, or the real one for runs of the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Mask/InOutMaskPage.h"
#include "Src/Mask/MaskTool.h"
#include "Tests/Mask/MaskPageFixture.h"

namespace InOutPageTest
{
using MaskPageTest::CRecordingHost;
using MaskPageTest::CStandInEditPage;

// A marking tool as the page's tool hook sees it: only its id matters.
class CIdTool : public CMaskTool
{
public:
    explicit CIdTool(unsigned int nID) { Create(nID, nullptr, L"tool"); }
    ~CIdTool() = default;
};

// A plane of the photo's size, 0 everywhere but nValue in the rectangle.
inline std::shared_ptr<CChannel8> RectPlane(uint32_t w, uint32_t h, const CRectI& rc, uint8_t nValue = 255)
{
    auto p = std::make_shared<CChannel8>();
    if (!p->Create(w, h))
        return nullptr;
    std::fill_n(p->m_pBits, p->m_nbyteSize, uint8_t(0));
    for (int y = rc.y; y < rc.y + rc.height; ++y)
        for (int x = rc.x; x < rc.x + rc.width; ++x)
            p->Set(x, y, nValue);
    return p;
}

// The in/out page opened over an editor page on a photo, before any run.
class CInOutPageFixture : public ::testing::Test
{
protected:
    static constexpr int WINDOW_WIDTH = MaskPageTest::WINDOW_WIDTH;
    static constexpr int WINDOW_HEIGHT = MaskPageTest::WINDOW_HEIGHT;

    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        // The progress box of the segmentation opens on the test's window.
        CDialogSprite::SetDialogWindow(&m_h);
        SetTempFileNamer(&m_namer);
        m_pfnOldBox = SetDialogMessageBox(&MaskPageTest::RecordBox);
        MaskPageTest::ShownBoxes().clear();
        MaskPageTest::BoxAnswer() = 5100;
        MaskPageTest::CallbackLog() = MaskPageTest::CALLBACK_LOG();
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

    // Opens the page on the photo as the main window does (the photo must live as long as the page's test).
    void Open(CHalvicImage16* pPhoto)
    {
        ASSERT_TRUE(m_page.OpenIn(m_frame, pPhoto, &MaskPageTest::RecordCallback, L"/photos/photo.jpg", &m_editPage));
        m_h.Pump();
        m_h.ClearMessages();
    }

    // Puts planes into the inside and outer channels (null leaves a channel without a plane) and brings the
    // parameter page up to date, as a marking tool does.
    void Mark(std::shared_ptr<CChannel8> pInside, std::shared_ptr<CChannel8> pOuter)
    {
        CMaskDoc& doc = m_page.GetDoc();
        ASSERT_EQ(MASK_INOUT_CHANNELS, doc.GetChannelCount());
        doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = pInside ? pInside : std::make_shared<CChannel8>();
        doc.m_rgpChannels[MASK_CHANNEL_OUTER] = pOuter ? pOuter : std::make_shared<CChannel8>();
        m_page.GetParamPage().UpdateInterface();
    }

    // Makes the tool one of the page's tools (as the parameter page's tools are).
    CIdTool& AddTool(unsigned int nID)
    {
        m_rgTools.push_back(std::make_unique<CIdTool>(nID));
        m_page.AddTool(m_rgTools.back().get());
        return *m_rgTools.back();
    }

    bool ApplyEnabled() { return m_page.GetParamPage().GetApplyButton().IsEnable(); }

    CSpriteHarness m_h{WINDOW_WIDTH, WINDOW_HEIGHT};
    CTempDir m_dir;
    HistoryTest::CFolderNamer m_namer{m_dir.Path()};
    DialogMessageBoxFn m_pfnOldBox = nullptr;
    CSTabFrame m_frame;
    CRecordingHost m_host{m_frame};
    CStandInEditPage m_editPage;
    std::vector<std::unique_ptr<CIdTool>> m_rgTools; // outlive the page, which points at them
    CInOutMaskPage m_page{L"pageInout"};             // last: it goes first
};
} // namespace InOutPageTest
