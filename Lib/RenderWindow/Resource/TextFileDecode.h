// Reading the system's own text files (string tables, language files, colour-scheme files): the encoding comes from
// a byte-order mark (UTF-8, UTF-16 or UTF-32 of either byte order); without one the bytes are UTF-8, or ISO-8859-1
// when they are not valid UTF-8. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes the bytes into wide text (one wchar_t a code point). The mark is not part of the text. Broken sequences
// inside a marked UTF-16 or UTF-32 text and code points beyond U+10FFFF become U+FFFD; a trailing partial code
// unit is dropped.
std::wstring DecodeTextBytes(const uint8_t* pData, size_t nSize);

// UTF-8 bytes of the wide text, no mark; a code point that is not a Unicode scalar value becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& szText);

// Reads the whole regular file (at most nLimit bytes) and decodes it. False when it cannot be opened, is not a
// regular file, is larger than the limit or cannot be read; szText is then empty.
bool ReadTextFile(const std::wstring& szPath, size_t nLimit, std::wstring& szText);

// Reads and decodes at most the first nMaxBytes bytes of the regular file (for files of which only the start
// counts). False when it cannot be opened, is not a regular file or cannot be read.
bool ReadTextFileHead(const std::wstring& szPath, size_t nMaxBytes, std::wstring& szText);

// Splits text into lines at line feed, carriage return + line feed or a lone carriage return; the ends are not part
// of the lines, and a line end after the last line does not start a further line.
std::vector<std::wstring> SplitTextLines(const std::wstring& szText);
