// File names as the album's folder model holds them: the bytes the file system gives become wide text and go back
// to the same bytes, whatever they are. Names are read as UTF-8 (the desktop's file-name encoding); a byte that is
// not part of a valid UTF-8 sequence becomes the code U+DC80..U+DCFF (0xDC00 + the byte), which no valid UTF-8 text
// produces, and turns back into that byte. So a name with bytes that are not UTF-8 is shown with stand-in
// characters but is opened, moved, renamed and trashed under its real name. Any thread.
#pragma once

#include <string>

// The wide text of a file-system name or path.
std::wstring WideFromFileName(const std::string& szName);
// The file-system bytes of a wide name or path (the inverse of WideFromFileName); a null text gives "".
std::string FileNameFromWide(const wchar_t* pszName);
inline std::string FileNameFromWide(const std::wstring& szName)
{
    return FileNameFromWide(szName.c_str());
}
