// CAlbumFileClipboard: copy, cut and paste of the album's file lists. A cut remembers the list it put on the
// clipboard; a paste moves only while the clipboard still holds exactly that list (whatever another program or a
// later copy put there since is copied, never moved), and a moving paste ends the cut. A paste replaces an
// existing file only after the user answered Yes for it (No skips it, Cancel stops), or never when the caller asks
// no question, and what could not be pasted is shown in one message. Paths are file-system bytes.
// Threads: main thread.
#pragma once

#include <string>
#include <vector>

#include "Lib/RenderWindow/Clipboard/FileTransfer.h"

// The clipboard's file lists: the system clipboard in the program (CSystemFileClipboard), a stand-in in tests.
class IFileListClipboard
{
public:
    virtual ~IFileListClipboard() = default;
    // Replaces the clipboard's content with the list; false when it could not.
    virtual bool PutFiles(const std::vector<std::string>& rgPaths) = 0;
    // The clipboard's file list; empty when it holds none.
    virtual std::vector<std::string> GetFiles() = 0;
    // Empties the clipboard.
    virtual void Clear() = 0;
    // Whether the clipboard holds a file list (asked to enable the paste commands).
    virtual bool HasFiles() { return !GetFiles().empty(); }
};

class CAlbumFileClipboard
{
public:
    // pClipboard is not owned and must outlive this object.
    explicit CAlbumFileClipboard(IFileListClipboard* pClipboard);

    // Puts the list on the clipboard and ends any cut; false for an empty list or a clipboard that refused it.
    bool Copy(const std::vector<std::string>& rgPaths);
    // Puts the list on the clipboard and remembers it as cut; false (and no cut) when that failed.
    bool Cut(const std::vector<std::string>& rgPaths);
    // Whether the next paste would move: a cut list is remembered and the clipboard holds exactly it.
    bool WillMove();
    // Copies the clipboard's files and folders into the folder, or moves them when WillMove. A name the folder
    // already holds is put to the question (an empty one skips it: nothing is replaced).
    PASTE_REPORT Paste(const std::string& szFolder, const PasteQuestion& ask = &CAlbumFileClipboard::AskReplace);
    // The question a paste asks before replacing a file (Yes replaces, No skips, Cancel stops): the dialog
    // message box.
    static PasteAnswer AskReplace(const PASTE_CONFLICT& conflict);

private:
    IFileListClipboard* m_pClipboard;
    std::vector<std::string> m_rgCut; // the list of the last cut; empty after a copy or a moving paste
};
