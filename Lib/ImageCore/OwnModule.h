// Modules of the program's own: shared objects built with the program that lie beside its executable and are loaded
// the first time their feature is used, so the program starts without the libraries only they need. A module is
// only ever looked for beside the running executable, never at a path that comes from outside input.
#pragma once

#include <string>

// The path of the file pszFile beside the running executable; empty when the executable's path is unknown.
std::string PathBesideProgram(const char* pszFile);
// The symbol exported by the module at szPath, which stays loaded for the life of the process; null when the path
// has no folder (the loader would search its library path), the file cannot be loaded as a module or exports no such
// symbol. Any thread.
void* LoadOwnModuleSymbol(const std::string& szPath, const char* pszSymbol);
