// The edit view's file items on a headless page: a picture file added as a centred top layer, files the readers
// refuse (damaged, text, over the size limit, missing, a folder) and a cancelled chooser adding nothing; the photo-fix
// wizard's fix codes becoming the page's commands; the EXIF dialog on the photo's file with the page's metadata read
// again after it; printing the document flattened over white; the wizard and print commands opening their items once
// their rows have a dialog. The three dialogs are test dialogs standing in for the rows' dialogs.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Edit/Commands/TestEditDialog.h"
#include "Tests/Trevix/Edit/Page/RefusedPictureFiles.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
using LOG = std::vector<std::string>;

// The cases read one log, m_host.m_rgCalls: the chooser, message boxes, dialog inputs and test
// dialogs add their entries to it in the order they run. Comparing the whole list therefore checks
// what happened, in which order, and that nothing else was logged. m_shared is the other channel:
// a case puts in what a test dialog should answer and reads back what the view handed to the
// dialog.
class EditViewFiles : public EditViewCommandFixture
{
protected:
    // The spy and the built override are static state of CEditCommandRoutes and would outlive the
    // case that set them. The wizard case's lambdas hold a reference to one of its locals and its
    // this pointer, so both are cleared before the fixture goes.
    void TearDown() override
    {
        CEditCommandRoutes::SetSpy(nullptr);
        CEditCommandRoutes::SetBuiltOverride(nullptr);
        EditViewCommandFixture::TearDown();
    }
    // A 64 x 48 page with its opening step.
    void Open()
    {
        ASSERT_TRUE(OpenBench(64, 48));
        RecordOpening();
        // Later comparisons are exact, so entries logged while the page opened must not be left in
        // the list.
        m_host.m_rgCalls.clear();
    }
    std::wstring Wide(const std::string& sz) { return wxString(sz).ToStdWstring(); }
    // The entry a message box leaves in the log. It is built from the string's key, so
    // expectations do not depend on the wording of the text table.
    std::string BoxText(const char* pszKey) { return "box:" + wxString(Str(pszKey)).ToStdString(); }

    CTempDir m_dir;
};
} // namespace

// ==================================================================== add a picture

TEST_F(EditViewFiles, APictureFileBecomesACentredTopLayerNamedAfterIt)
{
    Open();
    const std::string szFile = m_dir.File("sticker.png");
    ASSERT_TRUE(TestImages::Flat8(20, 10, CPixel8(10, 20, 30, 128))->SaveToFile(Wide(szFile).c_str(), true));
    // The path the scripted chooser answers with; an empty one stands for a cancelled chooser.
    m_szChosen = Wide(szFile);
    const size_t nSteps = Steps();
    // Taking the flag also resets it. Whatever opening the page left there is dropped, so the
    // check at the end of the case speaks for OnAddImage() alone.
    Doc().TakeContentChangedFlag();
    View().OnAddImage();
    // A single entry also shows that no message box came up for a readable file.
    EXPECT_EQ(LOG{"choose"}, m_host.m_rgCalls);
    EXPECT_FALSE(m_lastRequest.bSave) << "an open chooser of existing files";
    EXPECT_EQ(std::wstring(Str("AllSupportFile")), m_lastRequest.szWildcard);

    ASSERT_EQ(2, Doc().GetLayerCount());
    // The new layer goes above the background and becomes the current one, so index 1 is both the
    // top and the selection.
    EXPECT_EQ(1, Doc().m_nCurLayer);
    const std::shared_ptr<COVLayer> pLayer = Doc().GetLayer(1);
    EXPECT_EQ(std::wstring(L"sticker.png"), pLayer->m_szName);
    EXPECT_EQ(20u, pLayer->m_Bmp.m_nWidth);
    EXPECT_EQ(10u, pLayer->m_Bmp.m_nHeight);
    // (64 - 20) / 2 = 22 and (48 - 10) / 2 = 19.
    EXPECT_EQ(CPointI(22, 19), pLayer->m_ptOffset) << "centred on the 64 x 48 canvas";
    EXPECT_TRUE(pLayer->m_bFloating);
    // Layers hold 16 bits a channel. 128 widens to 32768 when multiplied by 256 and to 32896 when
    // multiplied by 257; the tolerance of 128 accepts both.
    EXPECT_NEAR(32768, pLayer->m_Bmp.GetPixel(5, 5).a, 128) << "the file's alpha (128 of 255) is kept";
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(std::wstring(Str("hisaddimage")), LastStepName());
    EXPECT_EQ(HIS_TYPE_DOCUMENT, LastStepType());
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
}

TEST_F(EditViewFiles, FilesTheReadersRefuseAndACancelledChooserAddNothing)
{
    Open();
    REFUSED_PICTURE_FILES files;
    MakeRefusedPictureFiles(m_dir, &files);
    // The refused rows differ in why the reader gives up but share one expectation: one message
    // box and an untouched document. The cancelled row has to stay silent.
    const struct
    {
        const char* pszWhat;
        std::string szChosen; // empty: the chooser is cancelled
        bool bRefused;
    } rgCases[] = {
        {"a text file", files.szText, true},
        {"a damaged PNG", files.szDamaged, true},
        {"a PNG over the size limit", files.szOverLimit, true},
        {"a missing file", m_dir.File("gone.png"), true},
        {"a folder", files.szFolder, true},
        {"the chooser cancelled", "", false},
    };
    // Counted once before the loop, because no row may add a step; one that did would also fail
    // the rows after it.
    const size_t nSteps = Steps();
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_szChosen = Wide(c.szChosen);
        m_host.m_rgCalls.clear();
        // Drops any earlier mark, so the false expected below belongs to this row.
        Doc().TakeContentChangedFlag();
        if (c.bRefused)
            ExpectBox("refused", CDialogSprite::ID_OK);
        // The box's answer has to be scripted before this call, since the box opens inside it.
        // ExpectNoScriptLeft() then catches a refused file that raised no box.
        View().OnAddImage();
        ExpectNoScriptLeft();
        EXPECT_EQ(c.bRefused ? (LOG{"choose", BoxText("Cannotopenfile")}) : (LOG{"choose"}), m_host.m_rgCalls);
        EXPECT_EQ(1, Doc().GetLayerCount());
        EXPECT_EQ(nSteps, Steps());
        EXPECT_FALSE(Doc().TakeContentChangedFlag());
    }
}

// ==================================================================== the wizard

TEST_F(EditViewFiles, TheWizardsFixBecomesThePagesCommand)
{
    Open();
    RegisterTestDialog(CMD_WIZARD, "wizard");
    // Commands are counted as built unless a case says otherwise, and reach this spy instead of their handlers.
    uint32_t nUnbuilt = 0;
    // nUnbuilt is captured by reference, so a row changes the answer just by assigning it. With 0
    // the test n != 0 holds for the commands in the table, and they count as built; with 11003
    // that one command is reported as not built.
    CEditCommandRoutes::SetBuiltOverride([&nUnbuilt](uint32_t n) { return n != nUnbuilt; });
    // Logs the command's number in place of running its handler, so a row tests the mapping from
    // fix code to command without needing the command's own dialog or tool.
    CEditCommandRoutes::SetSpy([this](const EDIT_COMMAND_ROUTE&, uint32_t n) {
        m_host.m_rgCalls.push_back("run:" + std::to_string(n));
    });
    // Code 32 opens a second dialog directly and does not reach the spy, so its command needs a
    // dialog of its own. That dialog keeps a separate log, compared at the end of the row.
    CTestEditDialog::CRegistration sharpen(CMD_ADV_SHARPEN, L"IDD_DLG_OKCANCEL");
    ASSERT_TRUE(sharpen.IsRegistered());
    // A row whose log holds just the wizard's entry proves that nothing followed it. Code 11 shows
    // the three outcomes: ended with OK it runs 11003, ended with Cancel it runs nothing, and with
    // 11003 not built OK runs nothing either.
    const struct
    {
        int nCode;
        bool bSelection;
        unsigned int nEnd;    // how the wizard ends
        uint32_t nUnbuilt;    // a command that is not built (0: none)
        LOG log;
    } rgCases[] = {
        {11, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:11003"}},
        {12, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:11000"}},
        {13, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:11008"}},
        {21, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:12003"}},
        {22, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:12002"}},
        {23, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:12001"}},
        {31, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13004"}},
        {33, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13016"}},
        {41, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13001"}},
        {42, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13018"}},
        {51, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:10004"}},
        {52, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:10007"}},
        {53, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:10008"}},
        {54, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13017"}},
        {61, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13002"}},
        {62, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13003"}},
        {63, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:10012"}},
        {64, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13014"}},
        {70, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:12005"}},
        {90, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13013"}},
        // Smart erase needs a selection when the wizard ends; without one the repair tool comes instead.
        {80, true, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13015"}},
        {80, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "run:13003"}},
        // The advanced sharpening runs at once with its preset; nothing is posted.
        {32, false, CDialogSprite::ID_OK, 0, {"dialog:wizard", "sharpen-run"}},
        {0, false, CDialogSprite::ID_OK, 0, {"dialog:wizard"}},
        {14, false, CDialogSprite::ID_OK, 0, {"dialog:wizard"}},
        {99, false, CDialogSprite::ID_OK, 0, {"dialog:wizard"}},
        {11, false, CDialogSprite::ID_CANCEL, 0, {"dialog:wizard"}},
        {11, false, CDialogSprite::ID_OK, 11003, {"dialog:wizard"}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "code " << c.nCode << (c.bSelection ? " with a selection" : "")
                                          << " end " << c.nEnd << " unbuilt " << c.nUnbuilt);
        // The rows share one document, so the selection is set or freed for each row; a selection
        // left by the row for code 80 would otherwise carry over to the next one.
        if (c.bSelection)
            SelectRect(0, 0, 8, 8);
        else
            Doc().m_chSelection.Free();
        nUnbuilt = c.nUnbuilt;
        // The code the test wizard reports to the view when it ends.
        m_shared.nFixCode = c.nCode;
        CTestEditDialog::ClearLog();
        m_host.m_rgCalls.clear();
        // Scripts are queued in the order the dialogs will open: the wizard first and, for code
        // 32, the sharpening dialog after it.
        m_h.ExpectModal(CModalScript().Click(c.nEnd));
        if (c.nCode == 32)
            m_h.ExpectModal(CModalScript()
                                .Do("log", [this](CSpriteHarness&, CPopupSprite&) {
                                    // Written by the script while the second dialog is open, so
                                    // its place after dialog:wizard shows that the sharpening
                                    // starts once the wizard has run.
                                    m_host.m_rgCalls.push_back("sharpen-run");
                                })
                                .Click(CDialogSprite::ID_CANCEL));
        // Forgets the messages of earlier rows, so the sender check at the end of the loop sees
        // those of this row.
        m_h.ClearMessages();
        View().RunWizard();
        // RunWizard() posts the fix to the page as a menu command; the spy hears of it when the
        // queue is pumped. Without this the run: entries would be missing.
        m_h.Pump();
        ExpectNoScriptLeft();
        EXPECT_EQ(c.log, m_host.m_rgCalls);
        if (c.nCode == 32)
        {
            // The order matters: the preset reaches a dialog that has already been created, before
            // it runs, and the dialog is released afterwards.
            EXPECT_EQ((LOG{"made", "preset:1:created", "run", "released"}), CTestEditDialog::Log());
        }
        // A posted fix comes from the view.
        for (const SPRITE_MES& mes : m_h.Messages().To(m_pPage.get(), MSG_MENU_COMMAND))
            EXPECT_EQ(&View(), mes.pFrom);
    }
}

// ==================================================================== EXIF

TEST_F(EditViewFiles, WithoutAReadableFileTheExifDialogDoesNotOpen)
{
    Open();
    RegisterTestDialog(CMD_PHOTO_PROPERTY, "exif");
    // Two ways to have no file: a document without a path, and a path to a file that does not
    // exist.
    for (const std::string& szPath : {std::string(), m_dir.File("gone.jpg")})
    {
        SCOPED_TRACE(szPath);
        // wstring::copy writes no terminator, so the next line adds it. The limit of DOC_PATH_LEN
        // - 1 leaves room for it.
        Wide(szPath).copy(Doc().m_szPath, DOC_PATH_LEN - 1);
        Doc().m_szPath[szPath.size()] = 0;
        m_host.m_rgCalls.clear();
        ExpectBox("no metadata", CDialogSprite::ID_OK);
        View().ShowExifDialog();
        ExpectNoScriptLeft();
        // The box is the sole entry. Neither exif-input nor dialog:exif appears, although a dialog
        // is registered, so the view gives up before it prepares one.
        EXPECT_EQ(LOG{BoxText("cannotloadexif")}, m_host.m_rgCalls);
    }
}

TEST_F(EditViewFiles, ThePagesMetadataIsReadAgainAfterTheExifDialogWhateverItsEnd)
{
    Open();
    RegisterTestDialog(CMD_PHOTO_PROPERTY, "exif");
    const std::string szPhoto = m_dir.File("photo.png");
    Wide(szPhoto).copy(Doc().m_szPath, DOC_PATH_LEN - 1);
    // Both ends are run because the file may have been rewritten before a Cancel too; the reread
    // must not depend on the result.
    for (unsigned int nEnd : {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL})
    {
        SCOPED_TRACE(nEnd);
        // Written anew in each round, since the previous round's script left an 8 x 6 picture
        // behind.
        ASSERT_TRUE(TestImages::Ramp8(4, 4)->SaveToFile(Wide(szPhoto).c_str(), true));
        // What the page knew before: stale.
        CMetaData& meta = m_pPage->GetMetaData();
        // Three sizes tell the outcomes apart: 999 means the metadata was not read again, 4 x 4
        // that it was read before the dialog changed the file, and 8 x 6 that it was read after
        // the dialog closed.
        meta.m_Info.m_nWidth = 999;
        meta.m_Info.m_nHeight = 999;
        m_host.m_rgCalls.clear();
        // The dialog rewrites the file while it runs.
        m_h.ExpectModal(CModalScript()
                            .Do("rewrite",
                                [&](CSpriteHarness&, CPopupSprite&) {
                                    ASSERT_TRUE(TestImages::Ramp8(8, 6)->SaveToFile(Wide(szPhoto).c_str(), true));
                                })
                            .Click(nEnd));
        View().ShowExifDialog();
        ExpectNoScriptLeft();
        EXPECT_EQ((LOG{"exif-input", "dialog:exif"}), m_host.m_rgCalls);
        EXPECT_EQ(Wide(szPhoto), m_shared.szExifPath);
        // meta is a reference to the page's own metadata, so these lines see what ShowExifDialog()
        // left there.
        EXPECT_EQ(8, meta.m_Info.m_nWidth);
        EXPECT_EQ(6, meta.m_Info.m_nHeight);
    }
}

// ==================================================================== print

TEST_F(EditViewFiles, PrintingHandsTheDialogTheVisibleLayersOverWhiteAndAnEightBitCopy)
{
    Open();
    RegisterTestDialog(CMD_PRINT, "print");
    // The background: transparent on its left half, opaque grey on its right half; a hidden red layer above.
    auto pBack = TestImages::Flat16(64, 48, CPixel16(30000, 30000, 30000, 65535));
    // Clears just the alpha of columns 0 to 31 and leaves their colour at 30000. White at (5, 5)
    // can then come only from blending over white, not from the stored colour.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            pBack->GetBuffer(x, y)->a = 0;
    ASSERT_TRUE(Doc().GetLayer(0)->m_Bmp.DuplicateFrom(pBack.get()));
    // Opaque and as large as the canvas, so merging it by mistake would turn both sampled pixels
    // red.
    auto pRed = TestImages::Flat16(64, 48, CPixel16(65535, 0, 0, 65535));
    ASSERT_EQ(2, Doc().AddImageLayer(pRed.get(), L"hidden", -1));
    Doc().GetCurLayer()->m_bVisible = 0;
    m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_OK));
    View().OnPrint();
    ExpectNoScriptLeft();
    // The picture is prepared before the dialog is opened.
    EXPECT_EQ((LOG{"print-input", "dialog:print"}), m_host.m_rgCalls);
    const CHalvicImage16& picture = m_shared.picture;
    ASSERT_EQ(64u, picture.m_nWidth);
    ASSERT_EQ(48u, picture.m_nHeight);
    EXPECT_EQ(CPixel16(65535, 65535, 65535, 65535), picture.GetPixel(5, 5)) << "white where the photo is clear";
    // The grey half, not the hidden red layer (the merge's own rounding moves the grey slightly).
    const CPixel16 px = picture.GetPixel(40, 5);
    // 300 is one percent of 30000: enough for the merge's rounding, far too little for a red pixel
    // to pass. The equal channels below also rule out a slight tint.
    EXPECT_NEAR(30000, px.r, 300);
    EXPECT_EQ(px.r, px.g);
    EXPECT_EQ(px.r, px.b);
    // The 8-bit copy must have the same size and the same white background as the 16-bit picture.
    const CHalvicImage8& picture8 = m_shared.picture8;
    ASSERT_EQ(64u, picture8.m_nWidth);
    ASSERT_EQ(48u, picture8.m_nHeight);
    EXPECT_EQ(CPixel8(255, 255, 255, 255), picture8.GetPixel(5, 5));
}

// ==================================================================== the dialog commands

TEST_F(EditViewFiles, TheViewDialogCommandsOpenTheirItemsOnceTheirRowsHaveADialog)
{
    Open();
    // The log's order is the point here: the wizard runs before the tool is reset, while printing
    // resets the tool before it collects its picture.
    const struct
    {
        uint32_t nCommand;
        const char* pszName;
        LOG log;
    } rgCases[] = {
        // As their panel items: the tool goes after the wizard, before printing.
        {CMD_WIZARD, "wizard", {"dialog:wizard", "reset-tool"}},
        {CMD_PRINT, "print", {"reset-tool", "print-input", "dialog:print"}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // Each row is run twice with the same message, first without a dialog and then with one,
        // so the registration alone explains the difference.
        RemoveDialog(c.nCommand);
        m_host.m_rgCalls.clear();
        EXPECT_FALSE(CEditCommandRoutes::IsBuilt(c.nCommand)) << "no dialog in the row";
        m_pPage->PostMessage(MSG_MENU_COMMAND, c.nCommand, 0, nullptr);
        m_h.Pump();
        // An unbuilt command stops before any side effect: even reset-tool is absent.
        EXPECT_TRUE(m_host.m_rgCalls.empty()) << "nothing opens";

        RegisterTestDialog(c.nCommand, c.pszName);
        EXPECT_TRUE(CEditCommandRoutes::IsBuilt(c.nCommand));
        // The mapping from command to view item and back must return the same command; a mismatch
        // would open another item.
        EXPECT_EQ(c.nCommand, DialogCommandOfViewItem(ViewItemOfDialogCommand(c.nCommand)));
        // Cancel is enough, as the log records the opening and not the result. It also shows that
        // the tool is reset after a cancelled wizard.
        m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_CANCEL));
        m_pPage->PostMessage(MSG_MENU_COMMAND, c.nCommand, 0, nullptr);
        m_h.Pump();
        ExpectNoScriptLeft();
        EXPECT_EQ(c.log, m_host.m_rgCalls);
    }
}
