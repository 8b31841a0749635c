// Reading the command line into the start mode and the two paths.
#include "Src/Trevix/StartArgs.h"

#include <wx/filename.h>

// Declares the command line's options and turns the parsed result into a start mode and paths.
// ReadStartArgs asks the parser for options by the names in this table, so the two must change
// together.
const wxCmdLineEntryDesc g_cmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "displays help on the command line parameters", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "o", nullptr, "open mode", wxCMD_LINE_VAL_NONE, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_OPTION, "i", nullptr, "plugin mode(1 to 5)", wxCMD_LINE_VAL_NUMBER, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    wxCMD_LINE_DESC_END,
};

bool ReadStartArgs(const wxCmdLineParser& parser, const wxString& szCwd, START_ARGS& args)
{
    args = START_ARGS();
    long nPlugin = 0;
    const bool bPlugin = parser.Found(wxS("i"), &nPlugin);
    const bool bOpen = parser.Found(wxS("o"));
    const bool bFile = parser.GetParamCount() > 0;
    if (bPlugin)
    {
        // The mode is the number plus one: "-i 2" gives mode 3.
        args.nStartMode = (long long)nPlugin + 1;
        // On this refusal args already holds the rejected mode, so the caller must not use it.
        if (!bFile || args.nStartMode < START_MODE_PLUGIN_EDIT || args.nStartMode > START_MODE_PLUGIN_LAST)
            return false;
    }
    if (bFile)
    {
        wxFileName file(parser.GetParam(0));
        // Environment variables are not among the flags, so a "$" in a file name stays as typed.
        file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG, szCwd);
        args.szInputPath = file.GetFullPath();
        if (!bPlugin)
            args.nStartMode = START_MODE_FILE;
    }
    // Without a file argument this copies an empty path.
    if (bOpen)
        args.szOpenPath = args.szInputPath;
    return true;
}
