// CSystemFileClipboard: the album's file lists on the system clipboard (CClipboard's file list), names converted
// between file-system bytes and the window library's file-name encoding. Main thread.
#pragma once

#include "Src/Trevix/Album/Folder/AlbumFileClipboard.h"

class CSystemFileClipboard : public IFileListClipboard
{
public:
    bool PutFiles(const std::vector<std::string>& rgPaths) override;
    std::vector<std::string> GetFiles() override;
    void Clear() override;
    // Asks the system clipboard only with the interface running (a display-free run has none to ask).
    bool HasFiles() override;
};
