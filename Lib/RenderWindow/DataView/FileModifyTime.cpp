// A file's modification time from one stat and the C library's local time: a folder of thousands of photos asks it
// for every file when it sorts by time.
#include "Lib/RenderWindow/DataView/FileModifyTime.h"

#include <sys/stat.h>

#include <ctime>

#include <wx/string.h>

_SYSTEMTIME FileModifyTime(const std::wstring& szPath)
{
    struct stat st;
    time_t t = std::time(nullptr);
    long nMilliseconds = 0;
    // The buffer may point into the string, which therefore outlives it.
    const wxString szWide(szPath);
    const wxScopedCharBuffer szName = szWide.fn_str();
    if (szName.data() && stat(szName.data(), &st) == 0)
    {
        t = st.st_mtim.tv_sec;
        nMilliseconds = st.st_mtim.tv_nsec / 1000000;
    }
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return _SYSTEMTIME();
    _SYSTEMTIME local = SysTimeFromTm(tm);
    local.wMilliseconds = static_cast<uint16_t>(nMilliseconds);
    return local;
}
