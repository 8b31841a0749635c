// The texts the album's file operations show: a string-table text formatted with counts (the program's own
// English text when the table lacks the key or its translation is unusable), and the names of the entries a
// message is about, appended by the caller, never passed through a format. Any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Resource/SafeFormat.h"

// The text of the key formatted with the numbers, or the fallback formatted with them.
std::wstring AlbumFileText(const char* pszKey, std::initializer_list<FORMAT_ARG> args, const wchar_t* pszFallback);
// The file names (last path components) of the paths, one a line, each line starting with a line break; at most
// nMax names, then a line "..." when there are more.
std::wstring AlbumFileNameLines(const std::vector<std::string>& rgPaths, size_t nMax = 10);
// The last component of a path (a final "/" ignored), as wide text.
std::wstring AlbumFileShownName(const std::string& szPath);
