// Shot collection, alignment and multi-shot noise reduction.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <algorithm>
#include <memory>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Algorithm/Print/SamePhoto.h"
#include "Src/Trevix/Album/Merge/MultiShotSums.h"

namespace
{
// A key for which Str gives null becomes an empty text, since building a std::wstring from a null
// pointer is undefined.
std::wstring Text(const char* pszKey)
{
    const wchar_t* psz = Str(pszKey);
    return psz != nullptr ? psz : L"";
}

// Works on its own copy and counts wchar_t units. A limit of std::wstring::npos turns the cut off,
// since no size exceeds it; RunHDR uses that for its reference message.
std::wstring Cut(std::wstring sz, size_t nMax)
{
    if (sz.size() > nMax)
        sz.resize(nMax);
    return sz;
}

// Shows the busy indicator for a scope and hides it on every way out; Hide before a message box.
class CBusyScope
{
public:
    explicit CBusyScope(CMultiShotHost& host) : m_host(host) { Show(); }
    ~CBusyScope() { Hide(); }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

    void Show()
    {
        // The flag pairs the host calls: after an early Hide the destructor sends no second
        // ShowBusy(false), and a repeated Show sends no second ShowBusy(true).
        if (!m_bShown)
            m_host.ShowBusy(true);
        m_bShown = true;
    }
    void Hide()
    {
        if (m_bShown)
            m_host.ShowBusy(false);
        m_bShown = false;
    }

private:
    CMultiShotHost& m_host;
    bool m_bShown = false;
};
} // namespace

std::vector<MULTI_SHOT> CMultiShotHost::SelectedShots()
{
    return {};
}

bool CMultiShotHost::LoadThumb(const std::wstring& szPath, CHalvicImage8* pThumb)
{
    return CImageCodec::LoadThumb(szPath.c_str(), CMultiShotMerge::THUMB_SIDE, pThumb, /*bFastJpeg=*/true, nullptr,
                                  nullptr, nullptr);
}

bool CMultiShotHost::LoadPreview(const std::wstring& szPath, CHalvicImage8* pImage)
{
    return CImageCodec::LoadImagePreview(szPath.c_str(), pImage);
}

bool CMultiShotHost::IsSamePhoto(const CHalvicImage8& first, const CHalvicImage8& other, bool bSizeOnly)
{
    return CSamePhoto().IsSamePhoto(&first, &other, bSizeOnly);
}

uint8_t CMultiShotHost::AverageGray(const CHalvicImage8& thumb)
{
    return CSamePhoto().GetAverageGray(&thumb);
}

int CMultiShotHost::ShowMessage(const char* /*pszKey*/, const std::wstring& szText, int nIcon, int nButtons)
{
    return ShowDialogMessage(szText, nIcon, nButtons, false);
}

void CMultiShotHost::ShowBusy(bool /*bShow*/) {}

void CMultiShotHost::SetBusyProgress(int /*nPercent*/) {}

bool CMultiShotHost::RunAlignment(CShakeMap& map, const std::wstring& /*szTitle*/)
{
    return map.DoAlgorithm();
}

bool CMultiShotHost::OpenResult(const std::wstring& /*szPath*/, const COVDoc& /*doc*/)
{
    return false;
}

bool CMultiShotHost::RunHDRDialog(const std::vector<HDR_SHOT>& /*rgPhotos*/, const std::wstring& /*szResultPath*/)
{
    return false;
}

bool CMultiShotHost::RunStereoDialog(const MULTI_SHOT& /*left*/, const MULTI_SHOT& /*right*/)
{
    return false;
}

int CMultiShotMerge::Message(const char* pszKey, int nIcon, int nButtons)
{
    return m_host.ShowMessage(pszKey, Text(pszKey), nIcon, nButtons);
}

// The cut comes after the name is inserted, so the limit covers the whole message and a long name
// can push the end of the text out.
int CMultiShotMerge::NamedMessage(const char* pszKey, const std::wstring& szName, int nIcon, int nButtons,
                                  size_t nMaxText)
{
    // The name goes in as text, never as a format: a file name may hold "%".
    return m_host.ShowMessage(pszKey, Cut(FormatWithText(Text(pszKey), szName), nMaxText), nIcon, nButtons);
}

bool CMultiShotMerge::RunNoiseReduction()
{
    std::vector<MULTI_SHOT> rgShots;
    if (!CollectShots(/*bSizeOnly=*/false, rgShots, nullptr))
        return false;
    // CollectShots also succeeds with a single shot, so the minimum is tested here, before any
    // full-size preview is loaded.
    if (rgShots.size() < 2)
    {
        Message("2photoatleast", MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }
    std::vector<SHAKE_MAP> rgMaps;
    if (!AlignShots(rgShots, ReferenceIndex(rgShots.size()), /*bWideTolerance=*/false, /*bTripod=*/false, rgMaps))
        return false;
    return MergeToNewDoc(rgShots, rgMaps);
}

// Every later thumbnail is compared with the first one, not with its neighbour, so the first
// selected shot decides what counts as the same scene. The lists are meant for use after a true
// return: a failure inside the loop empties rgShots but leaves the greys gathered so far in
// pGrays.
bool CMultiShotMerge::CollectShots(bool bSizeOnly, std::vector<MULTI_SHOT>& rgShots, std::vector<uint8_t>* pGrays)
{
    rgShots.clear();
    if (pGrays != nullptr)
        pGrays->clear();
    // The selection is copied once: nothing of the photo list is read after a question.
    const std::vector<MULTI_SHOT> rgSelected = m_host.SelectedShots();
    // An empty selection ends without a message, before the busy indicator appears, and the reads
    // of rgSelected[0] below rely on this test.
    if (rgSelected.empty())
        return false;
    CBusyScope busy(m_host);
    CHalvicImage8 first;
    if (!m_host.LoadThumb(rgSelected[0].szPath, &first) || first.m_pBits == nullptr)
    {
        busy.Hide();
        Message("unexpect", MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }
    rgShots.push_back(rgSelected[0]);
    if (pGrays != nullptr)
        pGrays->push_back(m_host.AverageGray(first));
    for (size_t i = 1; i < rgSelected.size(); i++)
    {
        const MULTI_SHOT& shot = rgSelected[i];
        if (shot.nKind == KIND_FOLDER)
            continue;
        CHalvicImage8 thumb;
        if (!m_host.LoadThumb(shot.szPath, &thumb) || thumb.m_pBits == nullptr)
        {
            busy.Hide();
            Message("unexpect", MB_ICON_ERROR, MB_BUTTONS_OK);
            rgShots.clear();
            return false;
        }
        if (!m_host.IsSamePhoto(first, thumb, bSizeOnly))
        {
            busy.Hide();
            if (NamedMessage("photonotsame", shot.szName, MB_ICON_QUESTION, MB_BUTTONS_YES_NO) == ANSWER_NO)
            {
                rgShots.clear();
                return false;
            }
            // The loop goes on loading thumbnails, so the indicator comes back after the question.
            // On a No it stays hidden and the scope's destructor has nothing left to do.
            busy.Show();
        }
        rgShots.push_back(shot);
        // The grey is added in the same pass as its shot, so both lists share their indices;
        // RunHDR reads rgGrays[i] for rgShots[i] and uses an index found in the greys to pick a
        // shot.
        if (pGrays != nullptr)
            pGrays->push_back(m_host.AverageGray(thumb));
    }
    return true;
}

bool CMultiShotMerge::RunHDR()
{
    std::vector<MULTI_SHOT> rgShots;
    std::vector<uint8_t> rgGrays;
    if (!CollectShots(/*bSizeOnly=*/true, rgShots, &rgGrays))
        return false;
    // The upper bound matters for the reference choice too, as HDRReferenceIndex looks at no more
    // than three greys.
    if (rgShots.size() < HDR_MIN_SHOTS || rgShots.size() > HDR_MAX_SHOTS)
    {
        Message("2or3photo", MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }
    const size_t nRef = HDRReferenceIndex(rgGrays);
    std::vector<SHAKE_MAP> rgMaps;
    {
        // Both alignment pictures go before the dialog loads its own.
        CHalvicImage8 ref;
        // The two halves of AlignShots are called separately so that an unreadable or too small
        // reference ends the command before the tripod question is asked.
        if (!LoadReference(rgShots[nRef], std::wstring::npos, ref))
            return false;
        // Whatever closes the box other than Yes counts as no tripod; unlike in CollectShots, a No
        // does not end the command.
        const bool bTripod = Message("tripodused", MB_ICON_QUESTION, MB_BUTTONS_YES_NO) == ANSWER_YES;
        if (!AlignOnto(rgShots, nRef, ref, /*bWideTolerance=*/true, bTripod, rgMaps))
            return false;
    }
    std::vector<HDR_SHOT> rgPhotos;
    // AlignOnto has left one map for each shot, the reference included, so the three lists can be
    // joined by index.
    for (size_t i = 0; i < rgShots.size(); i++)
        rgPhotos.push_back(HDR_SHOT{rgShots[i], rgGrays[i], rgMaps[i]});
    // The reference's path is the command's own copy: a list refresh while the dialog is up changes nothing.
    return m_host.RunHDRDialog(rgPhotos, ResultPath(rgShots[nRef].szPath, FormatWithText(L"(%s)", Text("merge"))));
}

bool CMultiShotMerge::RunStereo()
{
    std::vector<MULTI_SHOT> rgShots;
    if (!CollectShots(/*bSizeOnly=*/false, rgShots, nullptr))
        return false;
    if (rgShots.size() != STEREO_SHOTS)
    {
        Message("leftright", MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }
    // The pair goes over unaligned, and the order of the selection alone decides which shot is
    // left.
    return m_host.RunStereoDialog(rgShots[0], rgShots[1]);
}

// For three greys the first comparison orders g0 and g1, then g2 is placed against them. Greys
// 200, 40, 120: 200 > 40, 40 is not above 120, and 120 < 200, so index 2 is returned. Greys 120,
// 40, 200 fail both inner tests and give 0. With equal greys the index returned still holds the
// median value: 100, 100, 50 gives 0.
size_t CMultiShotMerge::HDRReferenceIndex(const std::vector<uint8_t>& rgGrays)
{
    if (rgGrays.size() < 2)
        return 0;
    const int g0 = rgGrays[0], g1 = rgGrays[1];
    if (rgGrays.size() == 2)
        return g0 < g1 ? 0 : 1;
    const int g2 = rgGrays[2];
    if (g0 > g1)
        return g1 > g2 ? 1 : g2 < g0 ? 2 : 0;
    return g1 < g2 ? 1 : g2 > g0 ? 2 : 0;
}

bool CMultiShotMerge::AlignShots(const std::vector<MULTI_SHOT>& rgShots, size_t nRef, bool bWideTolerance,
                                 bool bTripod, std::vector<SHAKE_MAP>& rgMaps)
{
    rgMaps.clear();
    if (nRef >= rgShots.size())
        return false;
    CHalvicImage8 ref;
    // The && keeps the alignment from starting on a reference that failed its checks; rgMaps is
    // then still empty from the clear above.
    return LoadReference(rgShots[nRef], MAX_NAMED_TEXT, ref) &&
           AlignOnto(rgShots, nRef, ref, bWideTolerance, bTripod, rgMaps);
}

bool CMultiShotMerge::LoadReference(const MULTI_SHOT& shot, size_t nMaxText, CHalvicImage8& ref)
{
    if (!m_host.LoadPreview(shot.szPath, &ref) || ref.m_pBits == nullptr)
    {
        NamedMessage("ErrOpeninbat", shot.szName, MB_ICON_NOTICE, MB_BUTTONS_OK, nMaxText);
        return false;
    }
    // The dimensions are meaningful only after the load test above, so the order of the two checks
    // matters.
    if (std::min(ref.m_nWidth, ref.m_nHeight) < static_cast<uint32_t>(SHAKE_MAP_MIN_SIDE))
    {
        Message("toosmalltoalign", MB_ICON_NOTICE, MB_BUTTONS_OK);
        return false;
    }
    return true;
}

bool CMultiShotMerge::AlignOnto(const std::vector<MULTI_SHOT>& rgShots, size_t nRef, CHalvicImage8& ref,
                                bool bWideTolerance, bool bTripod, std::vector<SHAKE_MAP>& rgMaps)
{
    rgMaps.clear();
    if (nRef >= rgShots.size())
        return false;
    // One shake map and one record for every shot; the shot in hand is loaded into the same picture in turn.
    CShakeMap shakeMap;
    CHalvicImage8 image;
    CShakeMap::SHAKE_MAP_PARAM param;
    param.bReserved = 1;
    param.bWideTolerance = bWideTolerance ? 1 : 0;
    param.bTripod = bTripod ? 1 : 0;
    // The record holds the addresses of both pictures, so loading the next shot into image is
    // enough to set up the next run. It also means ref must stay alive and in place until the loop
    // ends.
    param.pRef = &ref;
    param.pImage = &image;
    shakeMap.m_pParam = &param;
    for (size_t i = 0; i < rgShots.size(); i++)
    {
        if (i == nRef)
        {
            // The reference gets a default map instead of being left out, which keeps rgMaps[i]
            // the map of rgShots[i].
            rgMaps.emplace_back();
            continue;
        }
        if (!m_host.LoadPreview(rgShots[i].szPath, &image) || image.m_pBits == nullptr)
        {
            NamedMessage("ErrOpeninbat", rgShots[i].szName, MB_ICON_NOTICE, MB_BUTTONS_OK);
            rgMaps.clear();
            return false;
        }
        const std::wstring szTitle = Cut(FormatWithText(Text("BuildMap"), rgShots[i].szName), MAX_NAMED_TEXT);
        if (!m_host.RunAlignment(shakeMap, szTitle))
        {
            Message("Cannotalign", MB_ICON_ERROR, MB_BUTTONS_OK);
            // The maps made so far are dropped, so a caller gets either a full list or an empty
            // one.
            rgMaps.clear();
            return false;
        }
        // The result is copied out now because the next run works on the same shake map object.
        rgMaps.push_back(shakeMap.m_map.m_Result);
    }
    return true;
}

bool CMultiShotMerge::MergePhotoToResult(CMultiShotSums& sums, const CHalvicImage8& shot, SHAKE_MAP map)
{
    return sums.AddShot(shot, map);
}

// The previews are loaded a second time here, one in each pass, so memory holds the sums and one
// full-size picture instead of all the shots.
bool CMultiShotMerge::MergeToNewDoc(const std::vector<MULTI_SHOT>& rgShots, const std::vector<SHAKE_MAP>& rgMaps)
{
    if (rgShots.empty() || rgMaps.size() != rgShots.size())
        return false;
    CBusyScope busy(m_host);
    CMultiShotSums sums;
    int nAdded = 0;
    const int nCount = static_cast<int>(rgShots.size());
    for (int i = 0; i < nCount; i++)
    {
        CHalvicImage8 shot;
        if (!m_host.LoadPreview(rgShots[i].szPath, &shot) || shot.m_pBits == nullptr)
        {
            busy.Hide();
            Message("unexpect", MB_ICON_ERROR, MB_BUTTONS_OK);
            return false;
        }
        // The sums need dimensions, which are known once the first preview is loaded, and AddShot
        // refuses to work before Create. A zero size, a block above INT_MAX bytes or a failed
        // allocation ends the command without a message.
        if (i == 0 && !sums.Create(shot.m_nWidth, shot.m_nHeight))
            return false;
        // A shot with other dimensions or an invalid map is passed over without a message. It
        // still advances the progress but does not count in nAdded.
        if (shot.m_nWidth == sums.Width() && shot.m_nHeight == sums.Height() && rgMaps[i].bValid)
        {
            if (!MergePhotoToResult(sums, shot, rgMaps[i]))
                return false;
            nAdded++;
        }
        // Multiplying before dividing keeps the integer steps even: four shots give 22, 45, 67 and
        // 90. The rest up to 100 is left for the averaging below.
        m_host.SetBusyProgress((i + 1) * MERGE_PROGRESS / nCount);
    }
    // The mean of a single shot would be that shot again, with no noise averaged out.
    if (nAdded < 2)
    {
        busy.Hide();
        Message("Cannotalign", MB_ICON_ERROR, MB_BUTTONS_OK);
        return false;
    }

    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    // Average16 creates the layer's bitmap itself at the size of the sums, and also fails when the
    // strip work was aborted.
    if (!pLayer || !sums.Average16(&pLayer->m_Bmp))
        return false;
    // The size is taken before Free, which resets the width and height to zero.
    const CSizeI size(static_cast<int>(sums.Width()), static_cast<int>(sums.Height()));
    // The sums can be a very large block, so they are released before the message box waits for
    // the user and the document is handed over.
    sums.Free();
    busy.Hide();
    Message("Sharpensuggest", MB_ICON_NOTICE, MB_BUTTONS_OK);

    pLayer->m_bFloating = 0;
    pLayer->m_ptOffset = CPointI(0, 0);
    sscpy(pLayer->m_szName, LAYER_NAME_LEN, rgShots[0].szName.c_str());
    const std::wstring szPath = ResultPath(rgShots[0].szPath, FormatWithText(L"(%s)", Text("merge")));
    COVDoc doc;
    doc.Lock(true);
    doc.m_sizeCavas = size;
    doc.m_rgpLayers.push_back(pLayer);
    doc.m_nCurLayer = 0;
    sscpy(doc.m_szPath, DOC_PATH_LEN, szPath.c_str());
    doc.Lock(false);
    doc.TakeContentChangedFlag();
    // The path is passed as the document holds it, after the copy into its buffer, so both agree.
    // The document is local and ends with this call, so the host cannot keep a reference to it.
    return m_host.OpenResult(doc.m_szPath, doc);
}

// The mark goes before the last dot of the file name: "/p/img.tar.jpg" with "(m)" becomes
// "/p/img.tar(m).jpg". Only "/" separates folders here, and no check is made whether a file of
// that name exists.
std::wstring CMultiShotMerge::ResultPath(const std::wstring& szFirstPath, const std::wstring& szMarked)
{
    const size_t nSlash = szFirstPath.find_last_of(L'/');
    const size_t nNameAt = nSlash == std::wstring::npos ? 0 : nSlash + 1;
    const size_t nDot = szFirstPath.rfind(L'.');
    // A last dot that lies in a folder name is no extension: in "/a/b.c/img" the dot is at 4 and
    // the name starts at 7, so the mark is appended to give "/a/b.c/img(m)".
    if (nDot == std::wstring::npos || nDot < nNameAt)
        return szFirstPath + szMarked;
    return szFirstPath.substr(0, nDot) + szMarked + szFirstPath.substr(nDot);
}
