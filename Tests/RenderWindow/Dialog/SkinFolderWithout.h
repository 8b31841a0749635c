// A private skin folder for a test that needs one skin picture missing: a copy of the shipped skin without that
// picture, made the application's skin folder while the object lives. The shipped folder is shared by every test
// process running at once, so a test must never take a picture out of it.
#pragma once

#include <filesystem>
#include <string>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

class CSkinFolder
{
public:
    // szFolder: where the copy goes (made if missing); szLeftOut: the picture's file name.
    CSkinFolder(const std::string& szFolder, const std::string& szLeftOut) : m_szSaved(g_App.m_Skin.m_szSkinFolder)
    {
        namespace fs = std::filesystem;
        fs::create_directories(szFolder);
        for (const auto& entry : fs::directory_iterator(fs::path(m_szSaved)))
            if (entry.path().filename() != szLeftOut)
                fs::copy(entry.path(), fs::path(szFolder) / entry.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::skip_existing);
        g_App.m_Skin.m_szSkinFolder = (fs::path(szFolder) / "").wstring();
    }
    ~CSkinFolder() { g_App.m_Skin.m_szSkinFolder = m_szSaved; }
    CSkinFolder(const CSkinFolder&) = delete;
    CSkinFolder& operator=(const CSkinFolder&) = delete;

private:
    std::wstring m_szSaved;
};
