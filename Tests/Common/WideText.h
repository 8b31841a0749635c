// Conversions the metadata tests use to pass ASCII paths to wide-string readers and to compare the texts they read.
#pragma once

#include <cwchar>
#include <string>

#include "Lib/ImageCore/Exif/VarStr.h"

inline std::wstring S2W(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

inline std::string W2S(const std::wstring& sz)
{
    return std::string(sz.begin(), sz.end());
}

// The text of a metadata string, or "(unset)" when it holds none.
inline std::string VarStrText(const VAR_STR& str)
{
    return str.m_pStr ? std::string(str.m_pStr, str.m_pStr + wcslen(str.m_pStr)) : std::string("(unset)");
}
