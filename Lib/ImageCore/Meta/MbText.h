// Conversions between wide texts and the C library's multibyte encoding (the current locale), for paths handed
// to the C libraries and for EXIF texts.
#pragma once

#include <string>

// False (and rgOut empty) for a null text or one that does not convert.
bool WideToMultiByte(const wchar_t* pszText, std::string& szOut);
bool MultiByteToWide(const char* pszText, std::wstring& szOut);
