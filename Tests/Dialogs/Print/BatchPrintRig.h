// What the batch print dialog's headless tests share: the user's configuration folder (the size presets' place) in a
// temp folder, the dialog stage on the render core with the recording print backend (A4 at 600 dpi), a stepped
// worker, recorded message boxes, a files chooser and a name prompt answering what the test queued; photos written
// as JPEG files; and small steps a user takes (a panel item clicked, list rows chosen, sizes typed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Dialogs/Batch/BatchDlgTestKit.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace BatchPrintRig
{
inline const wchar_t* const LAYOUT = L"IDD_DLG_BATCH_PRINT";
constexpr int DPI = 600;

inline PAPER_SIZE Preset(double dWidth, double dHeight, const wchar_t* pszName)
{
    PAPER_SIZE paper;
    paper.dWidth = dWidth;
    paper.dHeight = dHeight;
    std::wcsncpy(paper.szName, pszName, PAPER_NAME_LEN - 1);
    return paper;
}

// The name prompt's answer (empty: cancelled).
inline std::wstring& PromptAnswer()
{
    static std::wstring s_sz;
    return s_sz;
}
inline bool AnswerPrompt(wchar_t* pszText, int nLength, const wchar_t*, const wchar_t*, wxPoint)
{
    if (PromptAnswer().empty())
        return false;
    std::wcsncpy(pszText, PromptAnswer().c_str(), size_t(nLength - 1));
    pszText[nLength - 1] = 0;
    return true;
}

class CStage
{
public:
    CStage()
        : m_config("XDG_CONFIG_HOME", m_dir.File("config")), m_env(1024, 768),
          m_backend(std::make_shared<CRecordingPrintBackend>(DPI)), m_worker(&m_env.m_h), m_install(&m_worker),
          m_fnOldFiles(SetDialogFilesChooser([this](const FILE_CHOOSER_REQUEST&, std::vector<std::wstring>& rg) {
              if (m_rgChosen.empty())
                  return false;
              rg = m_rgChosen.front();
              m_rgChosen.erase(m_rgChosen.begin());
              return true;
          })),
          m_pfnOldInput(SetDialogStringInput(&AnswerPrompt))
    {
        PromptAnswer().clear();
    }
    ~CStage()
    {
        SetDialogStringInput(m_pfnOldInput);
        SetDialogFilesChooser(m_fnOldFiles);
    }
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // The user's "papersize_mac.set" with these presets (none: an empty file).
    void WritePresets(const std::vector<PAPER_SIZE>& rgPresets)
    {
        CStructFile<PAPER_SIZE> file;
        file.m_rgItems = rgPresets;
        ASSERT_TRUE(file.Save(PAPER_SIZE_FILE_NAME));
    }
    std::vector<PAPER_SIZE> ReadPresets()
    {
        CStructFile<PAPER_SIZE> file;
        EXPECT_TRUE(file.Load(PAPER_SIZE_FILE_NAME));
        return file.m_rgItems;
    }
    // A noise JPEG of w x h in the temp folder; its path.
    std::string Photo(const std::string& szName, uint32_t w, uint32_t h, uint32_t nSeed = 1)
    {
        const std::string szPath = m_dir.File(szName);
        BatchDlgTestKit::WritePhoto(szPath, w, h, nSeed);
        return szPath;
    }
    int Run(CBatchPrintDlg& dlg, CModalScript script, const wchar_t* pszLayout = LAYOUT)
    {
        EXPECT_TRUE(dlg.Create(pszLayout, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    CRecordingPrintBackend& Backend() { return *m_backend; }

    CTempDir m_dir;
    CScopedEnv m_config;
    CDialogTestEnv m_env;
    CScopedPrintBackend m_backend;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    TestBoxes::CRecordedBoxes m_boxes;
    std::vector<std::vector<std::wstring>> m_rgChosen;

private:
    DialogFilesChooserFn m_fnOldFiles;
    DialogStringInputFn m_pfnOldInput;
};

// A click on a command panel item, as the user clicks it.
inline void ClickItem(CSpriteHarness& h, CBatchPrintDlg& dlg, uint32_t nItem)
{
    const auto pItem = dlg.GetPanel().GetItem(nItem);
    ASSERT_TRUE(pItem);
    h.Click(dlg.GetPanel(), wxPoint(pItem->rect.x + pItem->rect.width / 2, pItem->rect.y + pItem->rect.height / 2));
    h.Pump();
}
inline bool IsItemEnabled(CBatchPrintDlg& dlg, uint32_t nItem)
{
    const auto pItem = dlg.GetPanel().GetItem(nItem);
    return pItem && pItem->bEnabled;
}
// Chooses a row of a list (-1: none) as a click does, with the selection message handled.
inline void ChooseRow(CSpriteHarness& h, CFlatSimpleList* pList, int nRow)
{
    ASSERT_TRUE(pList);
    pList->SelectItem(nRow, /*bEnsureVisible=*/true, /*bAnimate=*/false);
    h.Pump();
}
// Replaces an edit's text by typing.
inline void TypeInto(CSpriteHarness& h, CBatchPrintDlg& dlg, unsigned int nID, const std::wstring& szText)
{
    h.Click(*dlg.GetDlgItem(nID));
    h.Key('A', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    h.Type(szText);
    h.Pump();
}
inline std::wstring EditText(CBatchPrintDlg& dlg, unsigned int nID)
{
    auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID));
    return pEdit ? pEdit->GetString() : L"<no edit>";
}
// The rows' texts of a list.
inline std::vector<std::wstring> RowTexts(CFlatSimpleList* pList)
{
    std::vector<std::wstring> rg;
    for (int i = 0; pList && i < pList->GetItemCount(); ++i)
        {
        const wchar_t* psz = pList->GetItemNode(i)->m_strName.m_pStr;
        rg.push_back(psz ? psz : L"");
    }
    return rg;
}
// The copies of a photo as "w x h @preset".
inline std::vector<std::string> Copies(const SINGLE_PHOTO& photo)
{
    std::vector<std::string> rg;
    for (const ONE_COPY& copy : photo.rgCopies)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%g x %g @%d", copy.dWidth, copy.dHeight, copy.nPresetIndex);
        rg.push_back(sz);
    }
    return rg;
}
} // namespace BatchPrintRig
