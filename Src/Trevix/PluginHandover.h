// The program's side of the host plug-in hand-over, without a window: reading the host's layer from the hand-over
// file into a working image (the file is deleted only after a complete read, so a path that names anything else -
// a photo given by mistake - is never removed), writing the result back as a new hand-over file or as the one-layer
// PSD the host opens when its layer had no alpha, and the choice of what an extraction hands back.
// The main window's plug-in modes call these (PluginHandoverDlg.cpp). Main thread.
#pragma once

#include <wx/string.h>

class CHalvicImage16;

// Reads the file at szPath into pImage (linear working colour, alpha from the fourth plane or opaque) and deletes
// the file. *pPlanes gets the file's plane count. False, with the file left in place, when it cannot be read, is
// damaged, or the image cannot be made.
bool LoadHandOverImage(const wxString& szPath, CHalvicImage16* pImage, int* pPlanes);
// Writes the image as a new 4-plane hand-over file at szPath (sRGB-encoded colour, the image's alpha). False when
// the image is empty or larger than a hand-over side, or the file cannot be created (one exists already) or
// written; nothing is left at the path then.
bool SaveHandOverResult(const wxString& szPath, const CHalvicImage16& image);
// The PSD alternative: the hand-over path followed by ".24bit.psd".
wxString HandOverPsdPath(const wxString& szPath);
bool SaveHandOverPsd(const wxString& szPath, const CHalvicImage16& image);

// What an extraction in a plug-in mode hands back: nothing (abandoned, empty, or nothing removed - every alpha
// opaque), the hand-over file, or the PSD when the host's layer came without alpha.
enum class PLUGIN_RESULT
{
    None,
    HandOver,
    Psd,
};
PLUGIN_RESULT ChoosePluginResult(const CHalvicImage16* pExtracted, bool bNoAlpha);
