// CInstantFilterDlg: applies a whole recorded scheme to the current layer as one filter, laid out by
// "IDD_DLG_INSTANT_FILTER": the amount in percent (slider 1118) and, below control 1057, a list of the scheme folders'
// sub-folders, a parent entry ".." below a root, and one entry per scheme with a thumbnail of its effect on a 200-pixel
// copy of the layer. The root shows the program's "Schemes" folder and the user's own together. A selected scheme is
// previewed through the filter dialog, mixed with the unchanged layer by the amount; OK applies the scheme previewed
// last and records one step (id 36) that names its file, so schemes can replay it. Schemes are outside input: they
// load through the checked scheme reader, and a file that yields no step is not listed.
// Threads: main thread. The thumbnails run each scheme directly on the main thread while the worker is idle, with
// the worker's call sprite cleared so no progress is posted; previews go through the worker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/ListSprite.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSliderSprite;

// The folder above a scheme folder path: cut after its second-to-last separator (":", "\" or "/"), a final
// separator ignored; a path without one comes back whole.
std::wstring SchemeParentFolder(const std::wstring& szFolder);
// The copy every thumbnail is computed from: the input scaled bilinearly so that its long side is 200 pixels.
bool MakeSchemeThumbSource(const CHalvicImage16& input, CHalvicImage16* pSource);
// The entries of a folder in list order: a root (one of rgRoots) lists every root's folders and schemes, any other
// folder its own and the parent entry ".."; folders before schemes, each by name without regard to case. Hidden
// names and symbolic links are left out, and so are files not ending in exactly ".ovscm" and schemes without a step.
// False, rgpOut unchanged, when no folder could be opened.
bool ReadSchemeEntries(const std::wstring& szFolder, const std::vector<std::wstring>& rgRoots,
                       std::vector<std::unique_ptr<CAutoSchemeSteps>>& rgpOut);
// A scheme's thumbnail: the scheme run on the source at full amount with its image-size steps skipped, in 8 bits.
// Runs on the calling thread.
bool RunSchemeThumb(const CHalvicImage16& source, CAutoSchemeSteps& scheme, CHalvicImage8* pThumb);

class CInstantFilterDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_INSTANT_FILTER";
    // Layout ids: the amount slider and the control the list starts below.
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_LIST_TOP = 1057;
    // The list's child id.
    static constexpr unsigned int ID_LIST = 9990;
    static constexpr int MIN_AMOUNT = 1;
    static constexpr int MAX_AMOUNT = 100;
    // The long side of the copy every thumbnail is computed from.
    static constexpr int THUMB_SOURCE_SIDE = 200;
    // The step the finished filter records: the scheme file by its path.
    static constexpr uint16_t STEP_ID = SCHEME_STEP_NESTED;

    CInstantFilterDlg();
    ~CInstantFilterDlg() override;

    // The root folders (each ending in "/") in place of the scheme folders; before Create. Tests and benchmarks.
    void SetRootFolders(std::vector<std::wstring> rgFolders) { m_rgRoots = std::move(rgFolders); }

    // The base, the slider (1 .. 100, 100), the list under control 1057, the pictures and the root's listing; false
    // when a control, a picture or the thumbnail source is missing.
    bool OnInitDialog() override;
    // Lists szFolder (a root lists every root folder).
    void OnChangeFolder(const std::wstring& szFolder);
    // Rebuilds the entries and the list from the current folder; a folder that cannot be opened changes nothing.
    void UpdateList();
    // Runs entry nIndex's scheme on the thumbnail source into thumbnail (8 bits); false leaves the placeholder.
    bool PrepareThumb(size_t nIndex, CHalvicImage8& thumbnail);
    // Previews the first selected scheme mixed by the amount; nothing for no selection or a folder.
    void OnPreview() override;
    // Nothing before a scheme was previewed; otherwise the base's OK and the step naming the scheme's file,
    // replayable only at the full amount (a replay runs the scheme unmixed).
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    const std::vector<std::unique_ptr<CAutoSchemeSteps>>& GetEntries() const { return m_rgpNodes; }
    CListSprite& GetList() { return m_List; }
    const std::wstring& GetCurFolder() const { return m_szCurFolder; }
    const std::wstring& GetSchemePath() const { return m_szSchemePath; }
    const CHalvicImage16& GetThumbSource() const { return m_imgThumbSource; }
    const CHalvicImage8& GetUnknownThumb() const { return m_imgUnknownThumb; }
    const CHalvicImage8& GetFolderThumb() const { return m_imgFolderThumb; }
    const wxRect& GetListRect() const { return m_rcList; }
    // The bytes of the recorded step for a scheme path: its characters as 4-byte little-endian units and a zero.
    static std::vector<uint8_t> StepBytes(const std::wstring& szPath);

private:
    // Loads the two skin pictures and scales the input copy into the thumbnail source.
    bool PrepareBitmaps();
    // The amount the slider shows.
    int GetAmount() const;

    std::vector<std::unique_ptr<CAutoSchemeSteps>> m_rgpNodes;
    CSliderSprite* m_amount = nullptr;
    wxRect m_rcList;
    CListSprite m_List;
    CHalvicImage8 m_imgFolderThumb;
    CHalvicImage8 m_imgUnknownThumb;
    CHalvicImage16 m_imgThumbSource;
    std::wstring m_szCurFolder;
    std::vector<std::wstring> m_rgRoots;
    std::wstring m_szSchemePath;
    std::wstring m_szSchemeName;
    CAutomationScheme m_Scheme;
    CAutoSchemeSteps m_Steps;
};
