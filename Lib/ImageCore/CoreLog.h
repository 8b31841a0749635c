// Log lines of the image core, which has no log file of its own: the program installs a writer (its log); without
// one a line is dropped. The writer is called on the thread that logs, so it must take any thread.
#pragma once

using CoreLogFn = void (*)(const char* pszLine);

// Installs the writer (null: none); returns the one installed before.
CoreLogFn SetCoreLog(CoreLogFn pfn);
// Hands one line (UTF-8, without line end) to the installed writer.
void CoreLog(const char* pszLine);
