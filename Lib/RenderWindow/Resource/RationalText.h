// Reading a typed number or fraction, as the property list's number rows and the slider's typed value take it. Any
// thread.
#pragma once

// Reads a number, or two numbers separated by '/' whose quotient is taken, from a text that starts with a digit or
// '-'. False for an empty text, another first character, a denominator of magnitude below 1e-8 or a result that is
// not a finite number; *pdValue is then left alone.
bool CheckRational(const wchar_t* pszText, double* pdValue);
