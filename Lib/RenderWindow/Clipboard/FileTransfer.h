// Pasting copied or cut files and folders into a folder, and copying a folder tree. The names come from another
// application through the clipboard, so each is checked before anything is touched: only absolute paths without
// "." or ".." components, never the root; a folder is never pasted into itself or below itself; symbolic links are
// copied and removed as links, never followed; only files, folders and links are taken. Nothing is overwritten
// without the user's answer (asked through the callback), every file lands through a temp file and a rename, and a
// cut source is removed only after a complete copy of it is in place.
// Threads: any one thread at a time (the album calls it on the main thread); no state is kept between calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The user's answer when a pasted file would replace an existing one.
enum class PasteAnswer
{
    Overwrite, // replace the existing entry with the pasted file
    Skip,      // leave both as they are and go on with the next name
    Cancel     // leave both and paste nothing more
};

// What the question shows: the pasted entry and the existing entry it would replace.
struct PASTE_CONFLICT
{
    std::string szSource;
    std::string szTarget;
};

// Asked once for every conflict; an empty callback answers Skip, so nothing is overwritten unasked.
using PasteQuestion = std::function<PasteAnswer(const PASTE_CONFLICT&)>;

// The outcome of one paste, counted by name.
struct PASTE_REPORT
{
    int nDone = 0;       // copied or moved completely (a cut already in place counts here too)
    int nSkipped = 0;    // left alone by the user's answer (or the names after a Cancel)
    int nRefused = 0;    // not a name that may be pasted here: relative, root, "." or "..", a folder into
                         // itself or below itself, a copy onto itself, a device, pipe or socket
    int nFailed = 0;     // missing source, a file or folder in the way of another kind, or an error on the way
    int nIncomplete = 0; // a folder whose copy left out entries; a cut one stays where it was
    bool bCancelled = false;

    // Whether anything was moved or copied.
    bool AnyDone() const { return nDone > 0; }
    // Whether every name was pasted or left alone by the user's answer.
    bool Succeeded() const { return nRefused == 0 && nFailed == 0 && nIncomplete == 0; }
};

// Copies (bCut false) or moves (bCut true) every name into szFolder, as the folder's entry of the name's last
// component. A file in the way is replaced only after the question answers Overwrite. A folder meeting a folder of
// its name is merged into it: only the entries it lacks are added, none is replaced; a cut folder then stays
// unless all of it could be moved. Failures of one name do not stop the others; Cancel stops at once.
PASTE_REPORT PasteFileList(const std::vector<std::string>& rgNames, const std::string& szFolder, bool bCut,
                           const PasteQuestion& ask);

// The result of copying a folder tree.
enum class CopyTreeResult
{
    Complete, // every entry was copied
    Partial,  // entries that the destination already had (left unchanged) or that are not files, folders or links
              // were left out
    Failed    // the source is not a folder, the destination cannot be made or is no folder, or a copy failed (the
              // folder's copy stopped there)
};

// Copies the folder tree szSource into szDestination (made when missing, with the source folder's permissions):
// files and links that the destination lacks are added, existing entries are left unchanged, sub-folders are
// merged the same way. A path may end in "/"; links are copied as links.
CopyTreeResult CopyFolderTree(const std::string& szSource, const std::string& szDestination);

// rename() that never replaces: false with errno EEXIST when szTo exists. File systems without RENAME_NOREPLACE fall
// back to a hard link (files) or a check just before the rename (folders, links).
bool RenameNoReplace(const std::string& szFrom, const std::string& szTo);
