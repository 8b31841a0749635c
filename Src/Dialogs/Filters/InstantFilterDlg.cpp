// The instant filter dialog: the scheme folders as a list with thumbnails, the preview of a scheme mixed by the
// amount, and the step that names the scheme applied.
#include "Src/Dialogs/Filters/InstantFilterDlg.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"

namespace
{
const wchar_t* const SCHEME_EXTENSION = L"ovscm"; // compared exactly: ".OVSCM" is not a scheme
const wchar_t* const PARENT_NAME = L"..";
// The list's place: this far inside the control column, below control 1057, and above the dialog's bottom.
constexpr int LIST_MARGIN = 10;
constexpr int LIST_BOTTOM_ROOM = 60;
const wxRect LIST_CREATE_RECT(0, 0, 100, 100);
constexpr int LIST_Z_ORDER = 0;
// To8Bit's sRGB conversion.
constexpr int TO_8BIT_SRGB = 1;

// The colon counts as well, so the parent of a path such as "C:x" is "C:".
bool IsSeparator(wchar_t c)
{
    return c == L':' || c == L'\\' || c == L'/';
}

// Names compared without regard to case.
bool NameLess(const std::wstring& a, const std::wstring& b)
{
    // Without the lowering, "Zoo" would come before "apple", as capitals have smaller codes. A
    // name that is the beginning of another comes first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

void CopyText(wchar_t* pszTo, size_t nChars, const std::wstring& sz)
{
    // Longer text is cut so that the final zero fits. nChars must be at least 1, since nChars - 1
    // would wrap round for 0.
    const size_t n = std::min(sz.size(), nChars - 1);
    std::copy_n(sz.c_str(), n, pszTo);
    pszTo[n] = 0;
}

std::unique_ptr<CAutoSchemeSteps> FolderEntry(const std::wstring& szName, const std::wstring& szPath)
{
    auto pEntry = std::make_unique<CAutoSchemeSteps>();
    pEntry->m_bFolder = true;
    CopyText(pEntry->m_szName, SCHEME_NAME_LEN, szName);
    CopyText(pEntry->m_szPath, SCHEME_PATH_LEN, szPath);
    return pEntry;
}

// ReadFolder joins folder and name without adding a separator, and roots are recognised by their
// exact text, so each root needs this ending.
std::wstring WithFinalSlash(std::wstring sz)
{
    if (sz.empty() || sz.back() != L'/')
        sz.push_back(L'/');
    return sz;
}
} // namespace

std::wstring SchemeParentFolder(const std::wstring& szFolder)
{
    if (szFolder.empty())
        return szFolder;
    // For "/a/b/" the final slash is passed over, the search stops at the slash before "b", and
    // "/a/" is returned. For "/" the index is already 0 and the path comes back as it is.
    size_t i = szFolder.size() - 1;
    if (i > 0 && (szFolder[i] == L'\\' || szFolder[i] == L'/'))
        --i;
    while (i > 0 && !IsSeparator(szFolder[i]))
        --i;
    return IsSeparator(szFolder[i]) ? szFolder.substr(0, i + 1) : szFolder;
}

bool MakeSchemeThumbSource(const CHalvicImage16& input, CHalvicImage16* pSource)
{
    const int nWidth = static_cast<int>(input.m_nWidth), nHeight = static_cast<int>(input.m_nHeight);
    if (!pSource || nWidth <= 0 || nHeight <= 0)
        return false;
    // The long side becomes the thumbnail side, the short side its share of it (integer division); small images are
    // enlarged.
    const int nSide = CInstantFilterDlg::THUMB_SOURCE_SIDE;
    const int nLong = std::max(nWidth, nHeight);
    // An image of 6000 x 4000 gives 200 x 133. In a square image both sides equal nLong and become
    // 200.
    const int nThumbWidth = nWidth == nLong ? nSide : nWidth * nSide / nLong;
    const int nThumbHeight = nHeight == nLong ? nSide : nHeight * nSide / nLong;
    CImageSize resize;
    // A very narrow image can round to nothing: 10000 x 20 gives a height of 20 * 200 / 10000 = 0,
    // which is raised to 1.
    return resize.BilinearResize(&input, pSource, std::max(nThumbWidth, 1), std::max(nThumbHeight, 1));
}

namespace
{
// Appends the folders and schemes of one folder; false when it cannot be opened.
bool ReadFolder(const std::wstring& szFolder, std::vector<std::unique_ptr<CAutoSchemeSteps>>& rgpOut)
{
    namespace fs = std::filesystem;
    std::string szNarrow;
    if (szFolder.empty() || !WideToMultiByte(szFolder.c_str(), szNarrow))
        return false;
    std::error_code ec;
    // The forms with an error code report failures without throwing, so an unreadable folder ends
    // as false here.
    fs::directory_iterator it(szNarrow, ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec))
    {
        // A failure in the middle of the listing keeps the entries read so far, and the folder
        // still counts as opened.
        if (ec)
            break;
        std::wstring szName;
        // A name that cannot be converted is passed over, as its path could not be built.
        if (!MultiByteToWide(it->path().filename().c_str(), szName) || szName.empty() || szName[0] == L'.')
            continue;
        std::error_code ecType;
        // symlink_status looks at the link itself; status would follow it and report the target's
        // kind, so links could not be told apart.
        const fs::file_status status = it->symlink_status(ecType);
        if (ecType || fs::is_symlink(status))
            continue;
        // szFolder must already end in a separator.
        const std::wstring szPath = szFolder + szName;
        if (fs::is_directory(status))
        {
            // The added slash lets the entry's path serve directly as the next folder to list.
            rgpOut.push_back(FolderEntry(szName, szPath + L"/"));
            continue;
        }
        // The last dot decides: "a.b.ovscm" is a scheme shown as "a.b", and a name without a dot
        // is passed over.
        const size_t nDot = szName.rfind(L'.');
        if (!fs::is_regular_file(status) || nDot == std::wstring::npos || szName.substr(nDot + 1) != SCHEME_EXTENSION)
            continue;
        auto pEntry = std::make_unique<CAutoSchemeSteps>();
        // A file that yields no step (unreadable, or nothing in it holds together) is not a scheme to offer.
        if (!pEntry->Load(szPath.c_str()) || pEntry->m_rgSteps.empty())
            continue;
        // Set after Load, so the list shows the file's name whatever Load put there.
        CopyText(pEntry->m_szName, SCHEME_NAME_LEN, szName.substr(0, nDot));
        rgpOut.push_back(std::move(pEntry));
    }
    return true;
}
} // namespace

bool ReadSchemeEntries(const std::wstring& szFolder, const std::vector<std::wstring>& rgRoots,
                       std::vector<std::unique_ptr<CAutoSchemeSteps>>& rgpOut)
{
    std::vector<std::unique_ptr<CAutoSchemeSteps>> rgpNodes;
    // In the loop ReadFolder stands on the left of the "or", so every root is read even after one
    // has opened. One readable root is enough for success.
    bool bOpened = false;
    // Compared exactly: the file system tells letter cases apart.
    if (std::find(rgRoots.begin(), rgRoots.end(), szFolder) != rgRoots.end())
        for (const std::wstring& szRoot : rgRoots)
            bOpened = ReadFolder(szRoot, rgpNodes) || bOpened;
    else
    {
        bOpened = ReadFolder(szFolder, rgpNodes);
        // When the parent is a root, opening this entry lists all roots together again. It is
        // sorted like any other folder; its dots come before digits and letters.
        if (bOpened)
            rgpNodes.push_back(FolderEntry(PARENT_NAME, SchemeParentFolder(szFolder)));
    }
    if (!bOpened)
        return false;
    // The sort is stable, so names that differ only in case, or occur in two roots, stay in the
    // order they were read.
    std::stable_sort(rgpNodes.begin(), rgpNodes.end(), [](const auto& a, const auto& b) {
        if (a->m_bFolder != b->m_bFolder)
            return a->m_bFolder;
        return NameLess(a->m_szName, b->m_szName);
    });
    // The caller's list is replaced only now, after every way of failing has passed.
    rgpOut = std::move(rgpNodes);
    return true;
}

bool RunSchemeThumb(const CHalvicImage16& source, CAutoSchemeSteps& scheme, CHalvicImage8* pThumb)
{
    if (!pThumb || !source.m_pBits)
        return false;
    CAutomationScheme runner;
    // The source serves every thumbnail in turn, so each run writes to an image of its own.
    CHalvicImage16 result;
    runner.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    runner.m_pDstImage = &result;
    runner.m_pParam = &scheme;
    runner.m_nBlendPercent = CInstantFilterDlg::MAX_AMOUNT;
    runner.m_bSkipImageSize = 1;
    // The conversion happens only after a successful run, so a failed scheme writes nothing to
    // pThumb.
    return runner.DoAlgorithm() && result.To8Bit(pThumb, TO_8BIT_SRGB);
}

CInstantFilterDlg::CInstantFilterDlg() = default;

CInstantFilterDlg::~CInstantFilterDlg()
{
    m_Steps.Free();
}

std::vector<uint8_t> CInstantFilterDlg::StepBytes(const std::wstring& szPath)
{
    std::vector<uint8_t> rg;
    rg.reserve((szPath.size() + 1) * 4);
    // The loop runs one past the last character to add the closing zero: "A" gives 41 00 00 00 00
    // 00 00 00. Shifting makes the bytes independent of the machine's byte order.
    for (size_t i = 0; i <= szPath.size(); ++i)
    {
        const uint32_t c = i < szPath.size() ? static_cast<uint32_t>(szPath[i]) : 0;
        for (int nByte = 0; nByte < 4; ++nByte)
            rg.push_back(static_cast<uint8_t>(c >> (8 * nByte)));
    }
    return rg;
}

bool CInstantFilterDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_amount = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_AMOUNT));
    const CDialogControl* pTop = GetDlgItem(IDC_LIST_TOP);
    if (!m_amount || !pTop || !m_amount->SetRange(MIN_AMOUNT, MAX_AMOUNT, MAX_AMOUNT, 1, L""))
        return false;
    const wxRect& rcTop = pTop->m_rectInParent;
    const int nTop = rcTop.y + rcTop.height + LIST_MARGIN;
    // With control 1057 at y 50 and 20 high, the list starts at 80. In a dialog 600 high it gets
    // 600 - 60 - 80 = 460 rows and ends at 540.
    m_rcList = wxRect(LIST_MARGIN, nTop, GetOrgSize().x - 2 * LIST_MARGIN,
                      m_rectInParent.height - LIST_BOTTOM_ROOM - nTop);
    if (!m_List.Create(this, nullptr, ID_LIST, LIST_CREATE_RECT, LIST_Z_ORDER))
        return false;
    AppendChild(&m_List);
    m_List.DisablePosAnimation();
    m_List.DisableMultipleSelection();
    // Roots given through SetRootFolders stay, and so do those of an earlier opening, because Free
    // does not clear them.
    if (m_rgRoots.empty())
        for (const std::wstring& szFolder : GetSchemeFolders())
            m_rgRoots.push_back(WithFinalSlash(szFolder));
    // Any root stands for all of them in ReadSchemeEntries, so the first one will do.
    m_szCurFolder = m_rgRoots.empty() ? std::wstring() : m_rgRoots[0];
    m_szSchemePath.clear();
    m_szSchemeName.clear();
    // UpdateList needs the placeholder pictures and the thumbnail source, so they have to be ready
    // before it.
    if (!PrepareBitmaps())
        return false;
    UpdateList();
    m_List.MoveSprite(m_rcList);
    return true;
}

bool CInstantFilterDlg::PrepareBitmaps()
{
    return m_imgFolderThumb.LoadFile(g_App.m_BasicRes.GetSkinPath(L"folderthumb.png").c_str()) &&
           m_imgUnknownThumb.LoadFile(g_App.m_BasicRes.GetSkinPath(L"unknownthumb.png").c_str()) &&
           MakeSchemeThumbSource(GetInputCopy(), &m_imgThumbSource);
}

void CInstantFilterDlg::UpdateList()
{
    std::vector<std::unique_ptr<CAutoSchemeSteps>> rgpNodes;
    if (!ReadSchemeEntries(m_szCurFolder, m_rgRoots, rgpNodes))
        return;
    // The thumbnails run on this thread and PrepareThumb clears the worker's call sprite, so a job
    // still running has to end first.
    if (IAlgorithmWorker* pWorker = GetWorker())
        pWorker->WaitWhileBusy();
    m_List.ResetList();
    // List item i and m_rgpNodes[i] must always be the same entry: OnPreview and ProcessMessage
    // use the list's index on this vector. Both are therefore rebuilt together and in one order.
    m_rgpNodes = std::move(rgpNodes);
    for (const auto& pEntry : m_rgpNodes)
        m_List.AddItem(pEntry->m_szName, pEntry->m_bFolder ? &m_imgFolderThumb : &m_imgUnknownThumb, 0);
    // A second pass, so every entry already has its placeholder; a scheme that fails to run simply
    // keeps it.
    for (size_t i = 0; i < m_rgpNodes.size(); ++i)
    {
        CHalvicImage8 thumbnail;
        if (m_rgpNodes[i]->m_bFolder || !PrepareThumb(i, thumbnail))
            continue;
        // The locks are taken only after the scheme has run, so drawing is not held up by the
        // calculation. The render lock comes before the list's lock.
        CRenderLock render(GetTopWnd());
        std::lock_guard<std::recursive_mutex> own(m_List.m_csLock);
        if (CListItem* pItem = m_List.GetItem(static_cast<int>(i)); pItem && pItem->m_bmpThumbnail.DuplicateFrom(&thumbnail))
        {
            // The item's cached picture still shows the placeholder, so it is dropped and the item
            // marked to be drawn anew.
            pItem->m_bmpCache.Free();
            pItem->m_bDirty = true;
        }
    }
    m_List.SetShowMode(CListSprite::SHOW_ICONS);
}

bool CInstantFilterDlg::PrepareThumb(size_t nIndex, CHalvicImage8& thumbnail)
{
    if (nIndex >= m_rgpNodes.size())
        return false;
    // Run here, not on the worker: with no call sprite the run posts no progress to anyone.
    if (IAlgorithmWorker* pWorker = GetWorker())
        pWorker->SetCallSprite(nullptr);
    return RunSchemeThumb(m_imgThumbSource, *m_rgpNodes[nIndex], &thumbnail);
}

void CInstantFilterDlg::OnChangeFolder(const std::wstring& szFolder)
{
    m_szCurFolder = szFolder.substr(0, SCHEME_PATH_LEN);
    UpdateList();
}

int CInstantFilterDlg::GetAmount() const
{
    // Adding 0.5 before the cut rounds to the nearest percent: 49.6 gives 50. Without a slider, as
    // after Free, the full amount applies.
    return m_amount ? static_cast<int>(m_amount->GetValue() + 0.5) : MAX_AMOUNT;
}

void CInstantFilterDlg::OnPreview()
{
    const int nSel = m_List.GetFirstSel();
    // The index is checked against the entries before use, and a folder has no effect to show.
    if (nSel < 0 || static_cast<size_t>(nSel) >= m_rgpNodes.size() || m_rgpNodes[size_t(nSel)]->m_bFolder)
        return;
    const CAutoSchemeSteps& entry = *m_rgpNodes[size_t(nSel)];
    // The job gets a deep copy of the steps, because UpdateList may replace the entries later
    // while m_Steps stays as it is.
    m_Steps.Free();
    m_Steps.m_bFolder = false;
    for (const std::shared_ptr<AUTO_STEP>& pStep : entry.m_rgSteps)
    {
        auto pCopy = std::make_shared<AUTO_STEP>();
        pCopy->nStepID = pStep->nStepID;
        pCopy->nLength = pStep->nLength;
        std::copy(std::begin(pStep->rgParam), std::end(pStep->rgParam), pCopy->rgParam);
        if (pStep->pBlock)
        {
            // The block is copied byte by byte into memory of its own, so the copy does not depend
            // on the entry's lifetime.
            pCopy->pBlock.reset(new uint8_t[pStep->nLength]);
            std::copy_n(pStep->pBlock.get(), pStep->nLength, pCopy->pBlock.get());
        }
        m_Steps.m_rgSteps.push_back(pCopy);
    }
    std::copy(std::begin(entry.m_szPath), std::end(entry.m_szPath), m_Steps.m_szPath);
    std::copy(std::begin(entry.m_szName), std::end(entry.m_szName), m_Steps.m_szName);
    // Remembered here for OnOK, so the step names the scheme previewed last even if the user has
    // since selected a folder or opened another one.
    m_szSchemePath = entry.m_szPath;
    m_szSchemeName = entry.m_szName;
    // OnOK reads this value again to decide whether the step can be replayed, so it is the amount
    // of the last preview that counts.
    m_Scheme.m_nBlendPercent = GetAmount();
    StartJob(CAlgorithmJob(m_Scheme, m_Steps), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CInstantFilterDlg::OnOK()
{
    if (m_szSchemePath.empty())
        return;
    CFilterDialog::OnOK();
    const std::vector<uint8_t> rgBytes = StepBytes(m_szSchemePath);
    // The step names only the scheme: a replay runs it unmixed, so a mixed result is not replayable.
    const bool bReplayable = IsReplayable() && m_Scheme.m_nBlendPercent >= MAX_AMOUNT;
    // A preview at 80 percent is still recorded under the scheme's name, but marked as not
    // replayable.
    BackupNamed(m_szSchemeName.c_str(), bReplayable, STEP_ID, rgBytes.data(), static_cast<int>(rgBytes.size()));
}

bool CInstantFilterDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // As an unsigned index a negative value becomes very large and fails the range test below.
        const size_t nIndex = static_cast<size_t>(pMes->wParam);
        const bool bEntry = pMes->pFrom == &m_List && nIndex < m_rgpNodes.size();
        switch (pMes->nMessage)
        {
        case MSG_LIST_ACTIVATE:
            // OnChangeFolder may replace m_rgpNodes, so nIndex and bEntry must not be used after
            // it. The path is passed as a temporary string and outlives the old entry.
            if (bEntry && m_rgpNodes[nIndex]->m_bFolder)
                OnChangeFolder(m_rgpNodes[nIndex]->m_szPath);
            else if (bEntry)
                Preview();
            break;
        case MSG_LIST_SELECTION:
            // Selecting a folder does nothing; it opens only when activated.
            if (bEntry && !m_rgpNodes[nIndex]->m_bFolder)
                Preview();
            break;
        case MSG_SLIDER_CHANGED:
            // Moving the slider with no scheme selected is harmless, as OnPreview then returns
            // without starting a job.
            Preview();
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CInstantFilterDlg::Free(bool bAll)
{
    m_rgpNodes.clear();
    m_Steps.Free();
    // The pointer is dropped before the base's Free; GetAmount then falls back to the full amount.
    m_amount = nullptr;
    CFilterDialog::Free(bAll);
}
