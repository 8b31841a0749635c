// Shared set-up of the edit view command tests: the tool bench's page (recording main window, stepped worker), the
// dialog window for the view's modal boxes, a settings store of this run (the fill colour), selection helpers, and
// stand-ins that write what happens into the main window's call log in order: the colour picker ("pick"), the file
// chooser ("choose"), modal boxes ("box:<text>" for a message box, "modal:<what>" for any other) and test dialogs
// for the wizard, EXIF and print items ("dialog:<name>").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Exif/ExifInfo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Support/ModalScript.h"
#include "Tests/Trevix/Edit/TestSelections.h"
#include "Tests/Trevix/TestSettingsStore.h"

// A dialog standing in for one of the view's dialog items: it logs its inputs and its run into the fixture's log and
// answers the wizard's fix code it is given.
class CViewTestDialog : public CDialogSprite, public IEditViewDialogInputs
{
public:
    struct SHARED
    {
        std::vector<std::string>* pLog = nullptr;
        int nFixCode = 0;
        std::wstring szExifPath;            // what SetExif was given
        CHalvicImage16 picture;             // copies of what SetPictures was given
        CHalvicImage8 picture8;
    };

    CViewTestDialog(std::string szName, SHARED* pShared) : m_szName(std::move(szName)), m_pShared(pShared) {}

    int GetFixCode() const override { return m_pShared->nFixCode; }
    void SetExif(EXIF_INFO* pInfo, const wchar_t* pszPath) override
    {
        m_pShared->pLog->push_back(std::string("exif-input") + (pInfo ? "" : ":no summary"));
        m_pShared->szExifPath = pszPath ? pszPath : L"";
    }
    void SetPictures(const CHalvicImage16* pPicture, const CHalvicImage8* pPicture8) override
    {
        m_pShared->pLog->push_back("print-input");
        EXPECT_TRUE(pPicture && m_pShared->picture.DuplicateFrom(pPicture));
        EXPECT_TRUE(pPicture8 && m_pShared->picture8.DuplicateFrom(pPicture8));
    }
    bool OnInitDialog() override
    {
        m_pShared->pLog->push_back("dialog:" + m_szName);
        return CDialogSprite::OnInitDialog();
    }

private:
    std::string m_szName;
    SHARED* m_pShared;
};

class EditViewCommandFixture : public ToolTestBench
{
protected:
    // The fill colour lives in the settings.
    static void SetUpTestSuite() { UseTestSettingsStore(); }

    void SetUp() override
    {
        CDialogSprite::SetDialogWindow(&m_h);
        m_shared.pLog = &m_host.m_rgCalls;
        s_pLog = &m_host.m_rgCalls;
        m_pOldPicker = SetColorPicker(&PickColor);
        m_fnOldChooser = SetDialogFileChooser([this](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
            m_host.m_rgCalls.push_back("choose");
            m_lastRequest = request;
            szPath = m_szChosen;
            return !m_szChosen.empty();
        });
    }
    void TearDown() override
    {
        for (uint32_t nCommand : {CMD_WIZARD, CMD_PHOTO_PROPERTY, CMD_PRINT})
            CEditCommandRoutes::RestoreRow(nCommand);
        SetDialogFileChooser(m_fnOldChooser);
        SetColorPicker(m_pOldPicker);
        s_pLog = nullptr;
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
    }

    // Makes the test dialog the dialog of the view-dialog command's row (its layout is any small one the tests
    // have).
    // Takes the dialog out of the command's row until the test ends, as when its class did not exist.
    void RemoveDialog(uint32_t nCommand)
    {
        const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
        ASSERT_TRUE(pRow);
        EDIT_COMMAND_ROUTE row = *pRow;
        row.pszLayout = nullptr;
        row.makeDialog = nullptr;
        ASSERT_TRUE(CEditCommandRoutes::ReplaceRow(row));
    }
    void RegisterTestDialog(uint32_t nCommand, const std::string& szName)
    {
        const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
        ASSERT_TRUE(pRow);
        EDIT_COMMAND_ROUTE row = *pRow;
        row.pszLayout = L"IDD_DLG_OKCANCEL";
        row.makeDialog = [this, szName] { return std::make_unique<CViewTestDialog>(szName, &m_shared); };
        ASSERT_TRUE(CEditCommandRoutes::ReplaceRow(row));
    }

    // The selection: a canvas-size plane with v(x, y), or a rectangle of one value.
    void Select(const std::function<uint8_t(int x, int y)>& fnValue) { SetTestSelection(Doc(), fnValue); }
    void SelectRect(int x0, int y0, int w, int h, uint8_t v = 255) { SetTestSelectionRect(Doc(), x0, y0, w, h, v); }
    // The view rebuilt as after the document-change road (which its own tests cover): composite, outline, panel.
    void Refresh() { View().UpdateView(); }

    // The next modal loop is logged ("box:<text>" for a message box, else "modal:<szWhat>") and closed with the
    // button (0: fnInside ends it); fnInside runs in between (null: nothing).
    void ExpectBox(const std::string& szWhat, unsigned int nButton,
                   std::function<void(CSpriteHarness&, CPopupSprite&)> fnInside = nullptr)
    {
        CModalScript script;
        script.Do("log", [this, szWhat](CSpriteHarness&, CPopupSprite& popup) {
            if (auto* pBox = dynamic_cast<CSMessageDlg*>(&popup))
                m_host.m_rgCalls.push_back("box:" + wxString(pBox->GetText()).ToStdString());
            else
                m_host.m_rgCalls.push_back("modal:" + szWhat);
        });
        if (fnInside)
            script.Do("inside", std::move(fnInside));
        if (nButton != 0)
            script.Click(nButton);
        m_h.ExpectModal(std::move(script));
    }
    void ExpectNoScriptLeft() { EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "a modal box did not open"; }

    // The page's first step, as the main window records it when it opens a photo: later layer steps then stay layer
    // records (the store makes the first record a whole document whatever was asked).
    void RecordOpening()
    {
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    }
    size_t Steps() { return m_pPage->GetHistory().m_rgHeads.size(); }
    // The name of the last recorded step and its type.
    std::wstring LastStepName() { return m_pPage->GetHistory().m_rgHeads.back().szName; }
    int LastStepType() { return m_pPage->GetHistory().m_rgHeads.back().nType; }

    // The colour picker: logs "pick", keeps the colour it was opened with and answers s_pxAnswer (alpha 0: Cancel).
    static CPixel16 PickColor(const CPixel16& initial)
    {
        if (s_pLog)
            s_pLog->push_back("pick");
        s_pxAsked = initial;
        return s_pxAnswer;
    }

    static inline std::vector<std::string>* s_pLog = nullptr;
    static inline CPixel16 s_pxAsked;
    static inline CPixel16 s_pxAnswer;

    CViewTestDialog::SHARED m_shared;
    std::wstring m_szChosen;            // the file chooser's answer; empty: Cancel
    FILE_CHOOSER_REQUEST m_lastRequest;
    PickColorFn m_pOldPicker = nullptr;
    DialogFileChooserFn m_fnOldChooser;
};
