// What a dialog test stands on: the headless harness as the window dialogs open on, a resource folder whose "rc/"
// holds the test's fixture layouts (Tests/RenderWindow/Dialog/Layouts) beside the shipped ones, and a message box
// that records what the data exchange told the user instead of running a dialog. Everything goes back as it was
// when the environment ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Support/SpriteHarness.h"

// One message the recording box was asked to show.
struct SHOWN_MESSAGE
{
    std::wstring szText;
    int nIcon;
    int nButtons;
};

class CDialogTestEnv
{
public:
    explicit CDialogTestEnv(int nWidth = 800, int nHeight = 600, SpriteText text = SpriteText::Fixed)
        : m_h(nWidth, nHeight, text)
    {
        namespace fs = std::filesystem;
        m_szOldFolder = g_App.m_szResFolder;
        const fs::path rc = fs::path(m_dir.Path()) / "rc";
        fs::create_directories(rc);
        for (const fs::path& from : {fs::path(TestEnv::SourceDir()) / "Tests/RenderWindow/Dialog/Layouts",
                                     fs::path(std::string(m_szOldFolder.begin(), m_szOldFolder.end())) / "rc"})
            if (fs::is_directory(from))
                for (const auto& entry : fs::directory_iterator(from))
                    fs::copy_file(entry.path(), rc / entry.path().filename(), fs::copy_options::skip_existing);
        const std::string szFolder = m_dir.Path() + "/";
        g_App.m_szResFolder.assign(szFolder.begin(), szFolder.end());
        CDialogSprite::SetDialogWindow(&m_h);
        s_rgShown.clear();
        m_pfnOldBox = SetDialogMessageBox(&Record);
    }
    ~CDialogTestEnv()
    {
        SetDialogMessageBox(m_pfnOldBox);
        CDialogSprite::SetDialogWindow(nullptr);
        g_App.m_szResFolder = m_szOldFolder;
        EXPECT_EQ(CDialogSprite::FIRST_Z_ORDER, CDialogSprite::GetNextZOrder()) << "a dialog run left its z-order";
    }

    // Writes rc/<szName>.xrc.
    void WriteLayout(const std::string& szName, const std::string& szXml) const
    {
        std::filesystem::path path = std::filesystem::path(m_dir.Path()) / "rc" / (szName + ".xrc");
        FILE* pFile = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(pFile);
        std::fwrite(szXml.data(), 1, szXml.size(), pFile);
        std::fclose(pFile);
    }

    // Keeps the message the data exchange shows and answers OK.
    static int Record(const std::wstring& szText, int nIcon, int nButtons, bool /*bCheck*/)
    {
        s_rgShown.push_back({szText, nIcon, nButtons});
        return CDialogSprite::ID_OK;
    }
    static inline std::vector<SHOWN_MESSAGE> s_rgShown;

    CSpriteHarness m_h;
    CTempDir m_dir;

private:
    std::wstring m_szOldFolder;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};
