// A small dialog the editor's dialog launchers can run in the tests: it takes every input a launcher hands over and
// writes each step into a shared log (an input, whether the dialog was created by then, its first run step, its
// release), so a test reads the launch sequence back. A CRegistration makes it the dialog of a command's row, with a
// layout, until it ends. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"

class CTestEditDialog : public CDialogSprite, public IEditDialogInputs
{
public:
    CTestEditDialog() { Log().push_back("made"); }
    ~CTestEditDialog() override
    {
        Log().push_back("released");
        LastReleased() = this;
    }

    void SetStartMode(int nMode) override { Log().push_back("mode:" + std::to_string(nMode) + Created()); }
    void SetCanvas(int nWidth, int nHeight, COVDoc* pDoc) override
    {
        Log().push_back("canvas:" + std::to_string(nWidth) + "x" + std::to_string(nHeight) + Created());
        LastDoc() = pDoc;
    }
    void SetStartWithPreset(bool bPreset) override
    {
        Log().push_back(std::string("preset:") + (bPreset ? "1" : "0") + Created());
    }
    bool OnInitDialog() override
    {
        Log().push_back("run");
        LastRun() = this;
        return CDialogSprite::OnInitDialog();
    }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_rg;
        return s_rg;
    }
    static COVDoc*& LastDoc()
    {
        static COVDoc* s_p = nullptr;
        return s_p;
    }
    static const void*& LastRun()
    {
        static const void* s_p = nullptr;
        return s_p;
    }
    static const void*& LastReleased()
    {
        static const void* s_p = nullptr;
        return s_p;
    }
    static void ClearLog()
    {
        Log().clear();
        LastDoc() = nullptr;
        LastRun() = nullptr;
        LastReleased() = nullptr;
    }

    // Makes this dialog, from the layout, the dialog of the command's row while the object lives: a copy of the row
    // with the test's maker and layout stands in for it.
    class CRegistration
    {
    public:
        CRegistration(uint32_t nCommand, const std::wstring& szLayout) : m_nCommand(nCommand), m_szLayout(szLayout)
        {
            const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
            if (!pRow)
                return;
            EDIT_COMMAND_ROUTE row = *pRow;
            row.Makes<CTestEditDialog>(m_szLayout.c_str());
            m_bRegistered = CEditCommandRoutes::ReplaceRow(row);
        }
        ~CRegistration()
        {
            if (m_bRegistered)
                CEditCommandRoutes::RestoreRow(m_nCommand);
        }
        CRegistration(const CRegistration&) = delete;
        CRegistration& operator=(const CRegistration&) = delete;
        bool IsRegistered() const { return m_bRegistered; }

    private:
        uint32_t m_nCommand;
        std::wstring m_szLayout;
        bool m_bRegistered = false;
    };

    // The command's row stands without its dialog while the object lives, as a command whose dialog is not built
    // yet: the tests of unbuilt commands keep one whatever has been built meanwhile.
    class CWithoutDialog
    {
    public:
        explicit CWithoutDialog(uint32_t nCommand) : m_nCommand(nCommand)
        {
            if (const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand))
            {
                EDIT_COMMAND_ROUTE row = *pRow;
                row.makeDialog = nullptr;
                m_bReplaced = CEditCommandRoutes::ReplaceRow(row);
            }
        }
        ~CWithoutDialog()
        {
            if (m_bReplaced)
                CEditCommandRoutes::RestoreRow(m_nCommand);
        }
        CWithoutDialog(const CWithoutDialog&) = delete;
        CWithoutDialog& operator=(const CWithoutDialog&) = delete;
        bool IsReplaced() const { return m_bReplaced; }

    private:
        uint32_t m_nCommand;
        bool m_bReplaced = false;
    };

private:
    // ":created" once the dialog is on its window (Create succeeded), ":new" before.
    std::string Created() const { return m_nMemID ? ":created" : ":new"; }
};
