// CMFCPlugInApp: one host filter plug-in of Trevix. On the start call it takes the host's whole layer, writes the
// part that holds pixels (the layer bound) to the hand-over file in its private temp folder, starts Trevix in its mode
// on that file and waits until it has quit, then writes the result back into the host's output at the bound - or, in
// the two extraction plug-ins on a layer without transparency, has the host open Trevix's PSD result. The three
// plug-ins differ only in their PLUGIN_KIND. One instance a plug-in, used on the host's calling thread; the PSD
// hand-off runs on a detached thread of its own.
#pragma once

#include <cstdint>
#include <string>

#include "Plugins/Shared/FilterHost.h"

struct PLUGIN_KIND
{
    const char* pszModeSwitch; // "-i0" edit, "-i1" colour key, "-i2" in/out extraction
    const char* pszFileName;   // the hand-over file's name in the temp folder
    bool bExtraction;          // colour key or in/out: a layer without transparency comes back as a PSD
};

extern const PLUGIN_KIND PLUGIN_KIND_EDIT;
extern const PLUGIN_KIND PLUGIN_KIND_CHROMA;
extern const PLUGIN_KIND PLUGIN_KIND_INOUT;

// 16.16 fixed point: the integer part in the high half, the first 16 bits of the fraction in the low half; an
// integer part above 32767 is only shifted.
FilterFixed MyFloatToFixed(float f);

class CMFCPlugInApp
{
public:
    static constexpr int MIN_SIDE = 4;

    explicit CMFCPlugInApp(const PLUGIN_KIND& kind) : m_kind(kind) {}

    // The whole call: Entry, the selector's operation, Exit. A text thrown on the way goes to the record's error
    // string with the result FILTER_ERR_REPORT_STRING; anything else thrown gives FILTER_ERR_OTHER.
    void Run(int16_t nSelector, FilterRecord* pRecord, intptr_t* pData, int16_t* pResult);

    // Stores the record and data word; a null record throws.
    void Entry(FilterRecord* pRecord, intptr_t* pData);
    // Gives a non-zero data word back to the host.
    void Exit();
    void About() {}
    void Parameters() {}
    void Prepare();
    void Start() { DoUI(); }
    void Continue();
    void Finish() {}

    // The export, the program's run and the result.
    void DoUI();
    // Writes the layer bound to the hand-over file; false for a layer below 4 x 4, one without any pixel that is not
    // fully transparent, or a file that cannot be made. Throws when the host cannot deliver the layer.
    bool DumpToFile();
    // The whole layer for 3 planes, else the smallest rectangle of pixels whose transparency is not 0 (empty:
    // right <= left).
    FILTER_RECT FindLayerBound() const;
    static std::string GetTempDir();
    static std::string CheckIfDirExists(const std::string& szPath);
    // Starts Trevix on the hand-over file and waits; false (with the notice shown) when it could not run.
    bool RunVX();
    // The result into the host's output at the bound, or the PSD handed to the host; the hand-over file is then
    // deleted (the PSD stays for the host until the next export).
    void AskPsToOpenResult();

    const std::string& GetPath() const { return m_szPath; }
    const FILTER_RECT& GetBound() const { return m_bound; }
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;

private:
    // The PSD is opened by the host, started again with the file (it hands it to its running instance), from a
    // detached thread so the host's call returns first.
    void HandOffPsd();

    const PLUGIN_KIND& m_kind;
    std::string m_szPath;
    FilterRecord* m_pRecord = nullptr;
    intptr_t* m_pData = nullptr;
    FILTER_RECT m_bound;
};
