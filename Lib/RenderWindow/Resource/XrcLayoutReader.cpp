// Reads a dialog layout from its XRC file into the control list, checking every value before use.
#include "Lib/RenderWindow/Resource/XrcLayoutReader.h"

#include <sys/stat.h>

#include <map>
#include <set>

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Windows that are not controls: the controls inside them are not part of the dialog's control list.
const std::set<wxString> NOT_CONTROLS = {"wxPanel",        "wxScrolledWindow", "wxWindow",       "wxSplitterWindow",
                                         "notebookpage",   "listbookpage",     "choicebookpage", "treebookpage",
                                         "toolbookpage",   "simplebookpage"};

// The window library's stock ids a layout may name instead of their numbers.
const std::map<wxString, int> STOCK_IDS = {
    {"wxID_OK", wxID_OK}, {"wxID_CANCEL", wxID_CANCEL}, {"wxID_YES", wxID_YES}, {"wxID_NO", wxID_NO}};

// Objects that place their children themselves; a layout must give every place.
bool IsSizer(const wxString& szClass)
{
    return szClass.EndsWith("Sizer") || szClass == "sizeritem" || szClass == "spacer";
}

std::wstring Cut(const wxString& sz)
{
    std::wstring szWide = sz.ToStdWstring();
    if (szWide.size() > CXrcLayoutReader::MAX_TEXT)
        szWide.resize(CXrcLayoutReader::MAX_TEXT);
    return szWide;
}

// A whole decimal number within [nMin, nMax], blanks around it allowed.
bool ParseInt(const wxString& sz, int nMin, int nMax, int* pValue)
{
    const wxString szTrim = wxString(sz).Trim(true).Trim(false);
    long n = 0;
    if (szTrim.empty() || szTrim.length() > 12 || !szTrim.ToLong(&n) || n < nMin || n > nMax)
        return false;
    *pValue = static_cast<int>(n);
    return true;
}

// "a,b" in pixels; dialog units ("a,bd") and defaults (-1) are refused by the range.
bool ParsePair(const wxString& sz, int nMin, int nMax, int* pA, int* pB)
{
    const int nComma = sz.Find(',');
    if (nComma == wxNOT_FOUND)
        return false;
    return ParseInt(sz.Left(nComma), nMin, nMax, pA) && ParseInt(sz.Mid(nComma + 1), nMin, nMax, pB);
}

// The first child element called szName, or null.
const wxXmlNode* Child(const wxXmlNode* pNode, const wxString& szName)
{
    for (const wxXmlNode* p = pNode->GetChildren(); p; p = p->GetNext())
        if (p->GetType() == wxXML_ELEMENT_NODE && p->GetName() == szName)
            return p;
    return nullptr;
}

class CLayoutWalk
{
public:
    explicit CLayoutWalk(std::vector<LAYOUT_CONTROL>* pControls) : m_pControls(pControls) {}

    // One window object and its subtree. The controls below the dialog and below controls are listed, children
    // first, then the object itself; the subtree of a window that is not a control is only checked (no sizers, no
    // references, no runaway depth).
    bool Walk(const wxXmlNode* pObject, int nDepth, bool bDialog, bool bListed)
    {
        if (nDepth > CXrcLayoutReader::MAX_DEPTH)
            return false;
        const wxString szClass = pObject->GetAttribute("class");
        if (szClass.empty() || IsSizer(szClass))
            return false;
        const bool bControl = !bDialog && !NOT_CONTROLS.count(szClass);
        const bool bListChildren = bListed && (bDialog || bControl);
        for (const wxXmlNode* p = pObject->GetChildren(); p; p = p->GetNext())
        {
            if (p->GetType() != wxXML_ELEMENT_NODE)
                continue;
            if (p->GetName() == "object_ref")
                return false;
            if (p->GetName() == "object" && !Walk(p, nDepth + 1, false, bListChildren))
                return false;
        }
        return bListed && bControl ? AddControl(pObject, szClass) : true;
    }

private:
    bool AddControl(const wxXmlNode* pObject, const wxString& szClass)
    {
        if (m_pControls->size() >= CXrcLayoutReader::MAX_CONTROLS)
            return false;
        LAYOUT_CONTROL control;
        control.szClass = Cut(szClass);
        wxString szId;
        if (pObject->GetAttribute("name", &szId))
        {
            const auto itStock = STOCK_IDS.find(szId);
            if (itStock != STOCK_IDS.end())
                control.nID = itStock->second;
            else if (!ParseInt(szId, -1, CXrcLayoutReader::MAX_ID, &control.nID))
                return false;
        }
        const wxXmlNode* pPos = Child(pObject, "pos");
        const wxXmlNode* pSize = Child(pObject, "size");
        const int nMax = CXrcLayoutReader::MAX_COORDINATE;
        if (!pPos || !pSize || !ParsePair(pPos->GetNodeContent(), -nMax, nMax, &control.rect.x, &control.rect.y) ||
            !ParsePair(pSize->GetNodeContent(), 0, nMax, &control.rect.width, &control.rect.height))
            return false;
        if (const wxXmlNode* pLabel = Child(pObject, "label"))
            control.szLabel = Cut(pLabel->GetNodeContent());
        m_pControls->push_back(std::move(control));
        return true;
    }

    std::vector<LAYOUT_CONTROL>* m_pControls;
};

bool LoadDocument(const std::wstring& szPath, wxXmlDocument* pDoc)
{
    struct stat st;
    const wxString szFile(szPath);
    const wxScopedCharBuffer szNative = szFile.fn_str();
    if (!szNative || stat(szNative, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > CXrcLayoutReader::MAX_FILE_BYTES)
        return false;
    wxLogNull quiet; // a broken file is a failure to return, not a message box
    return pDoc->Load(szFile) && pDoc->IsOk() && pDoc->GetRoot() && pDoc->GetRoot()->GetName() == "resource";
}
} // namespace

std::wstring CXrcLayoutReader::GetLayoutPath(const std::wstring& szName)
{
    return g_App.m_szResFolder + L"rc/" + szName + L".xrc";
}

bool CXrcLayoutReader::Read(const std::wstring& szPath, const std::wstring& szName, DIALOG_LAYOUT* pLayout)
{
    if (!pLayout)
        return false;
    *pLayout = DIALOG_LAYOUT();
    wxXmlDocument doc;
    if (szName.empty() || !LoadDocument(szPath, &doc))
        return false;
    const wxXmlNode* pDialog = nullptr;
    for (const wxXmlNode* p = doc.GetRoot()->GetChildren(); p && !pDialog; p = p->GetNext())
        if (p->GetType() == wxXML_ELEMENT_NODE && p->GetName() == "object" && p->GetAttribute("class") == "wxDialog" &&
            p->GetAttribute("name") == wxString(szName))
            pDialog = p;
    if (!pDialog)
        return false;

    DIALOG_LAYOUT layout;
    layout.szName = szName;
    if (const wxXmlNode* pTitle = Child(pDialog, "title"))
        layout.szTitle = Cut(pTitle->GetNodeContent());
    const wxXmlNode* pSize = Child(pDialog, "size");
    int nWidth = 0, nHeight = 0;
    if (!pSize || !ParsePair(pSize->GetNodeContent(), 1, MAX_COORDINATE, &nWidth, &nHeight))
        return false;
    layout.sizeClient = wxSize(nWidth, nHeight);
    CLayoutWalk walk(&layout.rgControls);
    if (!walk.Walk(pDialog, 0, /*bDialog=*/true, /*bListed=*/true))
        return false;
    *pLayout = std::move(layout);
    return true;
}
