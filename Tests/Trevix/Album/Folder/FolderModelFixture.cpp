// The recording message box and the file-system helpers of the folder-model tests.
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

#include <algorithm>
#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderModelTest
{
// Swaps the dialog message box for a recorder that answers from a script, and builds and reads
// test files with plain C and POSIX calls. Record is a static function that gets no object, so the
// shown texts and the script are static too. Two boxes alive at once would share them, and the
// later constructor would clear what the earlier one holds.
std::vector<SHOWN> CRecordingBox::s_rgShown;
std::deque<int> CRecordingBox::s_rgAnswers;

CRecordingBox::CRecordingBox()
{
    s_rgShown.clear();
    s_rgAnswers.clear();
    // The replaced handler goes back in the destructor, so nested boxes must end in reverse order.
    m_pfnOld = SetDialogMessageBox(&Record);
}

CRecordingBox::~CRecordingBox()
{
    SetDialogMessageBox(m_pfnOld);
    EXPECT_TRUE(s_rgAnswers.empty()) << s_rgAnswers.size() << " scripted answers were not asked for";
    s_rgAnswers.clear();
}

int CRecordingBox::Record(const std::wstring& szText, int nIcon, int nButtons, bool)
{
    s_rgShown.push_back({szText, nIcon, nButtons});
    // An unscripted question gets -1, which is none of the answer constants. While the script has
    // entries a notice takes the front one too, so notices must be counted in the script's order.
    if (s_rgAnswers.empty())
        return nButtons == MB_BUTTONS_OK ? OK : -1;
    const int nAnswer = s_rgAnswers.front();
    s_rgAnswers.pop_front();
    return nAnswer;
}

int CRecordingBox::Questions() const
{
    return int(std::count_if(s_rgShown.begin(), s_rgShown.end(),
                             [](const SHOWN& s) { return s.nButtons != MB_BUTTONS_OK; }));
}

int CRecordingBox::Notices() const
{
    return int(s_rgShown.size()) - Questions();
}

void MakeFile(const std::string& szPath, const std::string& szContent)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
    {
        ADD_FAILURE() << "cannot create " << szPath;
        return;
    }
    std::fwrite(szContent.data(), 1, szContent.size(), pFile);
    std::fclose(pFile);
}

void MakeFolder(const std::string& szPath)
{
    // Makes one level only: the parent must exist, and a folder already there is a failure.
    if (mkdir(szPath.c_str(), 0700) != 0)
        ADD_FAILURE() << "cannot create folder " << szPath;
}

void MakeLink(const std::string& szTarget, const std::string& szPath)
{
    if (symlink(szTarget.c_str(), szPath.c_str()) != 0)
        ADD_FAILURE() << "cannot create link " << szPath;
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0;
}

std::string ReadText(const std::string& szPath)
{
    std::string sz;
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    if (!pFile)
        return sz;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), pFile)) > 0)
        sz.append(buf, n);
    std::fclose(pFile);
    return sz;
}

std::vector<std::string> List(const std::string& szFolder)
{
    std::vector<std::string> rg;
    if (DIR* pDir = opendir(szFolder.c_str()))
    {
        while (const dirent* p = readdir(pDir))
            if (std::string(p->d_name) != "." && std::string(p->d_name) != "..")
                rg.emplace_back(p->d_name);
        closedir(pDir);
    }
    // readdir promises no order; sorting lets tests compare with a fixed list.
    std::sort(rg.begin(), rg.end());
    return rg;
}
} // namespace FolderModelTest
