// Formatting of texts that come from outside the program (the string table, language files) with numbers, without
// ever handing such a text to printf: a translated "%s" or one conversion too many must not read memory it was not
// given. Only these conversions are understood: %d and %i (whole numbers), %u, %g and %f (numbers), each with
// optional flags "-+ 0", a width and a precision of at most two digits and an optional argument position "%2$d";
// "%%" is a percent sign. A text that asks for anything else, or for an argument that was not supplied, is not used:
// the built-in fallback format (the program's own) is formatted instead.
#pragma once

#include <initializer_list>
#include <string>

// One number to format: whole numbers stay whole, so "%d" of an int prints it exactly.
struct FORMAT_ARG
{
    FORMAT_ARG(int n) : bWhole(true), nValue(n) {}
    FORMAT_ARG(unsigned n) : bWhole(true), nValue(n) {}
    FORMAT_ARG(long n) : bWhole(true), nValue(n) {}
    FORMAT_ARG(long long n) : bWhole(true), nValue(n) {}
    FORMAT_ARG(double d) : bWhole(false), dValue(d) {}

    bool bWhole;
    long long nValue = 0;
    double dValue = 0;
};

// Formats szFormat with the arguments when it keeps to the rules above, else szFallback. Empty formats count as
// broken too. A fallback that breaks the rules itself is returned as written.
std::wstring SafeFormat(const std::wstring& szFormat, std::initializer_list<FORMAT_ARG> args,
                        const std::wstring& szFallback);
// Whether szFormat keeps to the rules above with these arguments; *pszOut (when given) receives the result.
bool TrySafeFormat(const std::wstring& szFormat, std::initializer_list<FORMAT_ARG> args, std::wstring* pszOut);

// A text with one outside text (a file or entry name) in it: the first "%s" of szFormat becomes szText, copied as it
// stands, so a name holding "%" signs prints as written. Every other "%s" stays as written; a format without one gets
// the text after a space.
std::wstring FormatWithText(const std::wstring& szFormat, const std::wstring& szText);
