// The task dialog on the shipped layout: it opens with the stored name and address, the focus on the name and its
// edit boxes limited; the validation table (a message and nothing else when invalid; the settings and the cut
// fields on a valid submit, the dialog still open); the JPEG made at opening (1x1 sampling on every component,
// close to the photo; empty when encoding fails, and the dialog still opens); a submit with a service set uploads
// the dialog's texts and JPEG, without one no connection is made; closing the dialog during a stalled upload does
// not wait for it, and the upload still ends at its time-out.
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Extraction/TaskUploadRig.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
using Clock = std::chrono::steady_clock;

// A smooth photo with detail in every channel, small enough to encode at once.
constexpr uint32_t PHOTO_W = 120;
// Both sides are multiples of 8, so at 1x1 sampling the photo is exactly 15 x 10 JPEG blocks and
// no padded edge block affects the measured quality.
constexpr uint32_t PHOTO_H = 80;
// Quality 90 without subsampling on this ramp measures 44.9 dB; a chroma-subsampled or lower-quality encoding, or a
// conversion without the sRGB step, falls below this.
constexpr double MIN_PSNR_DB = 40.0;

// The JPEG's sampling factors per component, read with libjpeg itself.
std::vector<std::pair<int, int>> SamplingFactors(const uint8_t* pData, uint32_t nSize)
{
    // Reads only the JPEG header, with libjpeg called directly, so the check does not depend on
    // the project's own decoder. Damaged data gives an empty list, which the caller's count of 3
    // then rejects.
    jpeg_decompress_struct info;
    struct ERR
    {
        // Must stay the first member: the error handler gets a pointer to mgr from libjpeg and
        // casts it back to the whole ERR to reach the jump buffer.
        jpeg_error_mgr mgr;
        std::jmp_buf jump;
    } err;
    // Fills in all the default handlers, so the replacement of error_exit has to come after it.
    // The pointer must be set before the decompressor is created, because creation can already
    // report an error.
    info.err = jpeg_std_error(&err.mgr);
    // The library's default error_exit ends the process, which would take the whole test run down.
    // The handler must not return to libjpeg either, so it jumps back to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<ERR*>(p->err)->jump, 1); };
    std::vector<std::pair<int, int>> rg;
    // Has to come before the first libjpeg call that can fail. The first pass returns 0 and goes
    // on; a jump from error_exit arrives here with 1, frees the decoder and gives up.
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, pData, nSize);
    // The factors are in the frame header, so comp_info is filled once the header is read and no
    // pixels need decoding.
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
        for (int c = 0; c < info.num_components; ++c)
            rg.emplace_back(info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor);
    jpeg_destroy_decompress(&info);
    return rg;
}

// Peak signal-to-noise ratio over red, green and blue; alpha is left out. It walks a's pixels and
// indexes b alike, so both pictures must have the same size and at least one pixel. If every
// channel is off by one level, the mean square error is 1 and the result is about 48.1 dB; the 40
// dB limit allows a mean square error of about 6.5.
double Psnr(const CHalvicImage8& a, const CHalvicImage8& b)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; ++i)
        for (int d : {a.m_pBits[i].r - b.m_pBits[i].r, a.m_pBits[i].g - b.m_pBits[i].g, a.m_pBits[i].b - b.m_pBits[i].b})
            dSum += d * d;
    const double dMse = dSum / (3.0 * a.m_nTotalPixel);
    // Equal pictures would divide by zero, so they get 99, a value above any limit used here.
    return dMse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / dMse);
}

// The popup must really be the task dialog, since the first cast is unchecked. An ID that is
// missing or belongs to another kind of control gives null, and the callers use the result without
// a check.
CEditSprite* Edit(CPopupSprite& popup, unsigned int nID)
{
    return dynamic_cast<CEditSprite*>(static_cast<CSubmitTaskDlg&>(popup).GetDlgItem(nID));
}

// A script step that puts the three texts into the edit boxes.
CModalScript& Fill(CModalScript& script, const std::wstring& szName, const std::wstring& szEmail,
                   const std::wstring& szText)
{
    // The texts are captured by value because the step runs later, inside the modal loop, when the
    // temporary strings made from the caller's literals are gone.
    return script.Do("fill the texts", [=](CSpriteHarness&, CPopupSprite& popup) {
        Edit(popup, CSubmitTaskDlg::IDC_NAME)->SetText(szName.c_str(), false);
        Edit(popup, CSubmitTaskDlg::IDC_EMAIL)->SetText(szEmail.c_str(), false);
        Edit(popup, CSubmitTaskDlg::IDC_TEXT)->SetText(szText.c_str(), false);
    });
}

// Gives each test its own folders, dialog environment, upload list and photo. The settings and the
// list of shown messages are shared by the whole program, so SetUp has to reset them.
class SubmitTaskDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        // The list is static, so messages from an earlier test would otherwise be counted in this
        // one.
        CDialogTestEnv::s_rgShown.clear();
        m_pPhoto = TestImages::Ramp16(PHOTO_W, PHOTO_H);
        CTaskUploadList::Install(&m_rig.m_list);
    }
    // Runs before the members are destroyed, so the program never keeps a pointer to the list of a
    // rig that is gone.
    void TearDown() override { CTaskUploadList::Install(nullptr); }

    // Opens the dialog with the given photo, plays the script and returns the end code. The photo
    // has to be set before the modal run, because the JPEG is made from it at opening; it stays
    // owned by the caller. The check on Create is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    int Run(CSubmitTaskDlg& dlg, CModalScript script, CHalvicImage16* pImage)
    {
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_TASK", wxRect()));
        dlg.m_pImage = pImage;
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    int Run(CSubmitTaskDlg& dlg, CModalScript script) { return Run(dlg, std::move(script), m_pPhoto.get()); }

    // Stores the service's address in the settings, where a submit finds it, so it has to be
    // called before the dialog is submitted. An empty host stands for no service.
    void SetService(const TASK_SERVICE& service)
    {
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskHost, wxString::FromUTF8(service.szHost)));
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::TaskPort, service.nPort));
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskCAFile, wxString::FromUTF8(service.szCAFile)));
    }

    // Members are destroyed in reverse order, so the rig with its upload list goes before the
    // dialog environment and the folders.
    CShellFolders m_folders;
    CDialogTestEnv m_env;
    CTaskUploadRig m_rig;
    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace

TEST_F(SubmitTaskDlgTest, OpensWithTheStoredNameAndAddressFocusedOnTheName)
{
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::UserName, L"Ada"));
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::UserEmail, L"ada@example.org"));
    CSubmitTaskDlg dlg;
    std::wstring szName, szEmail;
    uint32_t rgMax[3] = {};
    // The x is typed without clicking a box first, so it lands wherever the focus is. Reading
    // "Adax" afterwards shows the stored name, the focus and the caret at its end in one check.
    const int nEnd = Run(dlg, CModalScript().Type(L"x").Do("read", [&](CSpriteHarness&, CPopupSprite& popup) {
        szName = Edit(popup, CSubmitTaskDlg::IDC_NAME)->GetString();
        szEmail = Edit(popup, CSubmitTaskDlg::IDC_EMAIL)->GetString();
        rgMax[0] = Edit(popup, CSubmitTaskDlg::IDC_NAME)->GetModel().GetMaxLen();
        rgMax[1] = Edit(popup, CSubmitTaskDlg::IDC_EMAIL)->GetModel().GetMaxLen();
        rgMax[2] = Edit(popup, CSubmitTaskDlg::IDC_TEXT)->GetModel().GetMaxLen();
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), nEnd);
    EXPECT_EQ(L"Adax", szName) << "the name is filled and has the focus";
    EXPECT_EQ(L"ada@example.org", szEmail);
    EXPECT_EQ(63u, rgMax[0]);
    EXPECT_EQ(63u, rgMax[1]);
    EXPECT_EQ(1024u, rgMax[2]);
    EXPECT_EQ(0, m_rig.m_nLinks) << "closing sends nothing";
}

TEST_F(SubmitTaskDlgTest, OnlyAValidRequestWritesTheSettingsAndTheDialogStaysOpen)
{
    // The rows sit on both sides of each limit: a name of 2 fails and 3 passes, an address of 3
    // fails and 4 passes. Apart from the empty row, each invalid row breaks just one rule, so a
    // dropped rule shows up as a failure of its own row.
    const struct
    {
        const char* pszWhat;
        const wchar_t* pszName;
        const wchar_t* pszEmail;
        bool bValid;
    } rgCases[] = {
        {"name of 2 characters", L"Al", L"al@example.org", false},
        {"address of 3 characters", L"Alma", L"a@b", false},
        {"address without @", L"Alma", L"alma.example.org", false},
        {"empty", L"", L"", false},
        {"name of 3, address of 4 with @", L"Alm", L"a@bc", true},
        {"usual", L"Alma Thorn", L"alma@example.org", true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv::s_rgShown.clear();
        // Known old values make a setting that was left alone differ from one that was written,
        // and they clear what the previous row stored.
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::UserName, L"before"));
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::UserEmail, L"before@example.org"));
        CSubmitTaskDlg dlg;
        CModalScript script;
        // Cancel follows OK on purpose: if the submit closed the dialog, the run would end with
        // ID_OK instead of ID_CANCEL.
        Fill(script, c.pszName, c.pszEmail, L"the request").Click(CDialogSprite::ID_OK).Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)))
            << "submit leaves the dialog open";
        if (c.bValid)
        {
            EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
            EXPECT_EQ(wxString(c.pszName), g_Data.GetProfileString(Profile::UserName));
            EXPECT_EQ(wxString(c.pszEmail), g_Data.GetProfileString(Profile::UserEmail));
            EXPECT_EQ(std::wstring(c.pszName), dlg.m_szName);
            EXPECT_EQ(std::wstring(c.pszEmail), dlg.m_szEmail);
            EXPECT_EQ(L"the request", std::wstring(dlg.m_szText));
        }
        else
        {
            // An ASSERT, because the lines below read the first entry, which an empty list does
            // not have.
            ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
            EXPECT_EQ(std::wstring(Str("dlgInvalidSubmit")), CDialogTestEnv::s_rgShown[0].szText);
            EXPECT_FALSE(CDialogTestEnv::s_rgShown[0].szText.empty()) << "the key is in the string table";
            EXPECT_EQ(MB_BUTTONS_OK, CDialogTestEnv::s_rgShown[0].nButtons);
            EXPECT_EQ(wxString("before"), g_Data.GetProfileString(Profile::UserName));
            EXPECT_EQ(wxString("before@example.org"), g_Data.GetProfileString(Profile::UserEmail));
            EXPECT_EQ(L"", std::wstring(dlg.m_szName));
        }
        EXPECT_EQ(0, m_rig.m_nLinks) << "no service is set: no connection";
    }
}

TEST_F(SubmitTaskDlgTest, LongTextsAreCutIntoTheRequestFields)
{
    // The name and address typed: the boxes take the 63 characters a user can type (a set text is cut shorter).
    CSubmitTaskDlg dlg;
    Run(dlg, CModalScript()
                 .Click(CSubmitTaskDlg::IDC_NAME)
                 .Type(std::wstring(63, L'n'))
                 .Click(CSubmitTaskDlg::IDC_EMAIL)
                 .Type(std::wstring(60, L'e') + L"@xy")
                 // A text box of 1024 keeps a set text of 1024 as 1021 and "..", as the request field does.
                 .Do("set the text", [](CSpriteHarness&, CPopupSprite& popup) {
                     Edit(popup, CSubmitTaskDlg::IDC_TEXT)->SetText(std::wstring(1024, L't').c_str(), false);
                 })
                 .Click(CDialogSprite::ID_OK)
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    // 63 typed characters come out as 61 and two dots, 63 again. In the address the 61 kept
    // characters are the 60 letters and the @, so only "xy" is replaced.
    EXPECT_EQ(std::wstring(61, L'n') + L"..", dlg.m_szName);
    EXPECT_EQ(std::wstring(60, L'e') + L"@..", dlg.m_szEmail);
    EXPECT_EQ(std::wstring(1021, L't') + L"..", dlg.m_szText);
    // The settings keep what was typed.
    EXPECT_EQ(wxString(std::wstring(63, L'n')), g_Data.GetProfileString(Profile::UserName));
}

TEST_F(SubmitTaskDlgTest, ThePhotoIsEncodedWithoutChromaSubsamplingCloseToThePhoto)
{
    CSubmitTaskDlg dlg;
    // Cancelling at once is enough, as the JPEG is made at opening, and it can still be read from
    // the dialog after the modal run.
    Run(dlg, CModalScript().Click(CDialogSprite::ID_CANCEL));
    ASSERT_NE(nullptr, dlg.m_pJpegData);
    ASSERT_GT(dlg.m_nJpegSize, 0u);
    const std::vector<std::pair<int, int>> rgFactors = SamplingFactors(dlg.m_pJpegData, dlg.m_nJpegSize);
    ASSERT_EQ(3u, rgFactors.size());
    // With the common 2x2 chroma subsampling the first component would read 2x2 here and the other
    // two 1x1.
    for (const auto& f : rgFactors)
        EXPECT_EQ(std::make_pair(1, 1), f);
    CHalvicImage8 decoded, expected;
    ASSERT_TRUE(CImageCodec::DecodeJpegMem(dlg.m_pJpegData, dlg.m_nJpegSize, &decoded));
    ASSERT_TRUE(m_pPhoto->To8BitWithDither(&expected, 1));
    // The size is checked before Psnr, which indexes both pictures without a bounds check.
    ASSERT_EQ(PHOTO_W, decoded.m_nWidth);
    ASSERT_EQ(PHOTO_H, decoded.m_nHeight);
    const double dPsnr = Psnr(decoded, expected);
    EXPECT_GE(dPsnr, MIN_PSNR_DB);
    std::printf("task JPEG: %u bytes, PSNR %.1f dB\n", dlg.m_nJpegSize, dPsnr);
}

TEST_F(SubmitTaskDlgTest, AFailedEncodingLeavesAnEmptyJpegAndTheDialogOpens)
{
    // Wider than any JPEG may be: the conversion works, the encoding fails.
    auto pWide = TestImages::Flat16(70000, 1, CPixel16(1000, 2000, 3000, 65535));
    CSubmitTaskDlg dlg;
    bool bShown = false;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL),
              Run(dlg, CModalScript().Do("shown", [&](CSpriteHarness&, CPopupSprite&) { bShown = true; })
                           .Click(CDialogSprite::ID_CANCEL),
                  pWide.get()));
    EXPECT_TRUE(bShown);
    EXPECT_EQ(nullptr, dlg.m_pJpegData);
    EXPECT_EQ(0u, dlg.m_nJpegSize);

    // Without a photo the dialog does not open.
    CSubmitTaskDlg none;
    // Create succeeds without a photo; it is DoModal that refuses and returns 0 without entering
    // the loop, so no script is needed.
    ASSERT_TRUE(none.Create(L"IDD_DLG_TASK", wxRect()));
    EXPECT_EQ(0, none.DoModal());
}

TEST_F(SubmitTaskDlgTest, ASubmitUploadsTheTextsAndTheJpegToTheConfiguredService)
{
    // Filled by the service's session through references, so they are declared before the service
    // and read only after WaitDone.
    std::vector<uint8_t> rgUpload;
    bool bServed = false;
    CTaskServiceStandIn service([&](CTaskSession& s) {
        bServed = s.ServeGood();
        rgUpload = s.m_rgUpload;
    });
    SetService(CTaskUploadRig::ServiceOf(service));
    CSubmitTaskDlg dlg;
    CModalScript script;
    Fill(script, L"Bo Lind", L"bo@example.org", L"Keep the shadow").Click(CDialogSprite::ID_OK).Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
    // The script cancels right after OK, so the upload may still be running when Run returns. Both
    // sides have to finish before the packets, the outcome and the log are compared.
    ASSERT_TRUE(m_rig.m_list.WaitAll(CTaskUploadRig::END_WAIT_MS));
    ASSERT_TRUE(service.WaitDone(CTaskUploadRig::END_WAIT_MS));
    EXPECT_TRUE(bServed) << service.GetComplaint();
    const std::vector<RECEIVED_PACKET> rgPackets = service.GetPackets();
    ASSERT_FALSE(rgPackets.empty());
    EXPECT_EQ(GoldenTaskHead(U"Bo Lind", U"bo@example.org", U"Keep the shadow", dlg.m_nJpegSize),
              rgPackets[0].rgPayload);
    EXPECT_EQ(std::vector<uint8_t>(dlg.m_pJpegData, dlg.m_pJpegData + dlg.m_nJpegSize), rgUpload);
    EXPECT_EQ(1, m_rig.m_nLinks);
    ASSERT_EQ(1u, m_rig.m_list.GetEnded().size());
    EXPECT_EQ("sent", m_rig.m_list.GetEnded()[0].szOutcome);
    // The log may tell how an upload ended, but must not hold the user's name, address or text.
    EXPECT_FALSE(m_rig.LogHolds(L"Lind") || m_rig.LogHolds(L"bo@") || m_rig.LogHolds(L"shadow"));
}

TEST_F(SubmitTaskDlgTest, WithoutAHostNoConnectionIsMade)
{
    TASK_SERVICE service;
    // The port is set and only the host is left empty, so it is the missing host that has to stop
    // the upload.
    service.nPort = CTaskServiceStandIn::GetUnusedPort();
    SetService(service);
    CSubmitTaskDlg dlg;
    CModalScript script;
    Fill(script, L"Bo Lind", L"bo@example.org", L"").Click(CDialogSprite::ID_OK).Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
    EXPECT_EQ(0, m_rig.m_nLinks);
    EXPECT_EQ(0u, m_rig.m_list.GetThreadCount());
    EXPECT_EQ(wxString("Bo Lind"), g_Data.GetProfileString(Profile::UserName)) << "the request was valid";
}

TEST_F(SubmitTaskDlgTest, ClosingDuringAStalledUploadDoesNotWaitAndTheUploadEndsAtItsTimeOut)
{
    // Takes the request and then stays silent, which leaves the upload waiting for an answer.
    CTaskServiceStandIn service([](CTaskSession& s) {
        RECEIVED_PACKET p;
        if (s.Receive(&p))
            s.Silence(CTaskServiceStandIn::SESSION_MS);
    });
    SetService(CTaskUploadRig::ServiceOf(service));
    CSubmitTaskDlg dlg;
    CModalScript script;
    Fill(script, L"Bo Lind", L"bo@example.org", L"").Click(CDialogSprite::ID_OK).Do("stalled", [&](CSpriteHarness&, CPopupSprite&) {
        // Holds the script until the request has reached the service, so that Cancel falls in the
        // middle of the upload. The deadline keeps a failed connection from hanging the test.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(CTaskUploadRig::END_WAIT_MS);
        while (service.GetPackets().empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
    const Clock::time_point closed = Clock::now();
    ASSERT_EQ(1u, service.GetPackets().size()) << "the upload stalled after its request";
    EXPECT_EQ(1u, m_rig.m_list.GetThreadCount()) << "the upload outlives the dialog";
    ASSERT_TRUE(m_rig.m_list.WaitAll(CTaskUploadRig::END_WAIT_MS));
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
    // Ending sooner than the service's silence shows that the upload's own time-out stopped it,
    // not the service closing the session.
    EXPECT_LT(nMs, CTaskServiceStandIn::SESSION_MS);
    ASSERT_EQ(1u, m_rig.m_list.GetEnded().size());
    EXPECT_EQ("timed out", m_rig.m_list.GetEnded()[0].szOutcome);
    EXPECT_TRUE(m_rig.LogHolds(L"dialog closed")) << "the end asks for the dialog and finds it gone";
}
