// The clipboard's file list as another program sees it, for the album tests: a list anyone may replace, and a switch
// that makes it refuse new content. Header-only.
#pragma once

#include <string>
#include <vector>

#include "Src/Trevix/Album/Folder/AlbumFileClipboard.h"

class CFakeFileClipboard : public IFileListClipboard
{
public:
    bool PutFiles(const std::vector<std::string>& rgPaths) override
    {
        if (m_bRefuse)
            return false;
        m_rgFiles = rgPaths;
        return true;
    }
    std::vector<std::string> GetFiles() override { return m_rgFiles; }
    void Clear() override { m_rgFiles.clear(); }

    std::vector<std::string> m_rgFiles;
    bool m_bRefuse = false;
};
