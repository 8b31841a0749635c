// What the folder-model and file-operation tests share: a message box that records every text it is asked to show
// and answers from a script (no box opens), and small helpers that build files, folders and links from raw
// file-system bytes inside a test's temp folder.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"

namespace FolderModelTest
{
// Message box answers.
constexpr int YES = 5103;
constexpr int NO = 5104;
constexpr int CANCEL = 5101;
constexpr int OK = 5100;

struct SHOWN
{
    std::wstring szText;
    int nIcon;
    int nButtons;
};

// Installs itself as the dialog message box for its life. Each question takes the next scripted answer (OK when
// the script is empty and the box has only OK, else -1: no box).
class CRecordingBox
{
public:
    CRecordingBox();
    ~CRecordingBox();
    CRecordingBox(const CRecordingBox&) = delete;
    CRecordingBox& operator=(const CRecordingBox&) = delete;

    void Answer(std::initializer_list<int> rgAnswers) { s_rgAnswers.insert(s_rgAnswers.end(), rgAnswers); }
    const std::vector<SHOWN>& Shown() const { return s_rgShown; }
    int Questions() const;
    int Notices() const;

private:
    static int Record(const std::wstring& szText, int nIcon, int nButtons, bool bCheck);
    static std::vector<SHOWN> s_rgShown;
    static std::deque<int> s_rgAnswers;
    DialogMessageBoxFn m_pfnOld;
};

// File-system helpers on raw byte paths; each fails the test (ADD_FAILURE) when the call fails.
void MakeFile(const std::string& szPath, const std::string& szContent = "x");
void MakeFolder(const std::string& szPath);
void MakeLink(const std::string& szTarget, const std::string& szPath);
bool Exists(const std::string& szPath); // lstat: a dangling link exists too
std::string ReadText(const std::string& szPath);
// The names in a folder (without "." and ".."), sorted.
std::vector<std::string> List(const std::string& szFolder);

// File names that must survive every operation: spaces, quotes, a newline, bytes that are not UTF-8.
inline std::vector<std::string> AwkwardNames()
{
    return {"two words.jpg", "quote's \"here\".jpg", "line\nbreak.jpg", std::string("latin1 \xE9t\xE9.jpg"),
            std::string("bad \xFF\xFE utf8.png"), std::string("\xC3\x28 broken.jpg")};
}
} // namespace FolderModelTest
