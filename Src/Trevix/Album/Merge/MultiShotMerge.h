// The album's multi-shot commands without their window: the collection of the selected shots of one scene with the
// same-photo test, their alignment onto a reference shot, and multi-shot noise reduction, which averages the aligned
// shots pixel by pixel into a new one-layer document that the main window opens in a new editor page.
// Everything that touches the window goes through a CMultiShotHost: the selection, the thumbnail and preview
// loaders, the message boxes, the busy indicator, the progress box that runs each alignment and the hand-over of
// the result. The album page derives its host from it; the base's loaders use the image codec and its messages the
// dialog message box.
// Main thread: one command is one synchronous call; each alignment runs where the host runs it (the algorithm
// worker behind the progress box), the averaging in bands of rows on the helper pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Src/Algorithm/Geometry/ShakeMapData.h"

class CHalvicImage8;
class CMultiShotSums;
class COVDoc;
class CShakeMap;

// One shot of a multi-shot command: what the command needs of an album photo-list item, copied from the item when
// the selection is read, so a refresh of the photo list during a question or a progress box changes nothing.
struct MULTI_SHOT
{
    std::wstring szPath;  // the photo's file
    std::wstring szName;  // its display name: the file name without extension
    int nKind = 0;        // the image type id, or KIND_FOLDER for a folder entry
};

// One photo of the HDR command as its dialog gets it.
struct HDR_SHOT
{
    MULTI_SHOT shot;
    uint8_t nGray = 0; // the thumbnail's grey level
    SHAKE_MAP map;     // its alignment onto the reference shot
};

// What the multi-shot commands need of the window.
class CMultiShotHost
{
public:
    virtual ~CMultiShotHost() = default;

    // The photo list's selected items, copied, in the order in which the list walks its selection. The base: none.
    virtual std::vector<MULTI_SHOT> SelectedShots();
    // A thumbnail of THUMB_SIDE pixels on the long side (CImageCodec::LoadThumb with its fast JPEG path).
    virtual bool LoadThumb(const std::wstring& szPath, CHalvicImage8* pThumb);
    // The full-size 8-bit picture (CImageCodec::LoadImagePreview; a camera raw file's embedded preview).
    virtual bool LoadPreview(const std::wstring& szPath, CHalvicImage8* pImage);
    // The same-photo test of two thumbnails (CSamePhoto::IsSamePhoto) and a thumbnail's grey level
    // (CSamePhoto::GetAverageGray).
    virtual bool IsSamePhoto(const CHalvicImage8& first, const CHalvicImage8& other, bool bSizeOnly);
    virtual uint8_t AverageGray(const CHalvicImage8& thumb);
    // A message box with the text of the string-table key pszKey (szText, already formatted), an icon and a button
    // set (MB_ICON_*, MB_BUTTONS_*); the id of the button that closed it. The base: the dialog message box.
    virtual int ShowMessage(const char* pszKey, const std::wstring& szText, int nIcon, int nButtons);
    // The window's busy indicator, and the percentage it shows. The base: nothing.
    virtual void ShowBusy(bool bShow);
    virtual void SetBusyProgress(int nPercent);
    // Runs one alignment (its record is in map.m_pParam) behind a progress box titled szTitle; its answer. The
    // base runs it on the calling thread.
    virtual bool RunAlignment(CShakeMap& map, const std::wstring& szTitle);
    // Opens the finished document in a new editor page (the main window's DevelopFile with open mode 1); the
    // document stays the caller's. The base opens nothing and answers false.
    virtual bool OpenResult(const std::wstring& szPath, const COVDoc& doc);
    // Runs the HDR merge dialog over the aligned photos (in list order, each with its thumbnail grey level and
    // map) and, when it ends with OK, opens its document under szResultPath through OpenResult. True when a page
    // opened. The base opens nothing and answers false.
    virtual bool RunHDRDialog(const std::vector<HDR_SHOT>& rgPhotos, const std::wstring& szResultPath);
    // Runs the stereo merge dialog over the pair (the first shot the left view); true when it was shown. The base
    // shows nothing and answers false.
    virtual bool RunStereoDialog(const MULTI_SHOT& left, const MULTI_SHOT& right);
};

class CMultiShotMerge
{
public:
    // Long side of the thumbnails the same-photo test compares.
    static constexpr unsigned THUMB_SIDE = 100;
    // Kind of a folder entry of the photo list (CPhotoItem::KIND_FOLDER).
    static constexpr int KIND_FOLDER = -2;
    // Answer of a yes/no box that ends the command.
    static constexpr int ANSWER_NO = 5104;
    // Messages and titles that name a shot are cut to this many characters.
    static constexpr size_t MAX_NAMED_TEXT = 255;
    // The share of the busy indicator that the merge's shots fill.
    static constexpr int MERGE_PROGRESS = 90;

    explicit CMultiShotMerge(CMultiShotHost& host) : m_host(host) {}
    CMultiShotMerge(const CMultiShotMerge&) = delete;
    CMultiShotMerge& operator=(const CMultiShotMerge&) = delete;

    // Multi-shot noise reduction: collects the selected shots (the full same-photo test, at least 2), aligns them
    // onto the shot at ReferenceIndex, averages them and opens the result. True when a document was handed over.
    bool RunNoiseReduction();

    // HDR merge: collects the selected shots (the same-photo test by size only, 2 or 3 of them, "2or3photo"
    // otherwise), takes the median grey as the reference (HDRReferenceIndex), checks its preview, asks
    // "tripodused", aligns the shots with the wide brightness tolerance and hands them to the host's HDR dialog;
    // the result's path is the reference's, marked. True when a page opened.
    bool RunHDR();

    // Stereo merge: collects the selected shots (the full same-photo test), which must be exactly STEREO_SHOTS
    // ("leftright" otherwise), and hands them to the host's stereo dialog in list order. True when it was shown.
    bool RunStereo();

    // The shot collection of the three multi-shot commands: the first selected item (used even when it is a folder
    // entry), then every further selected photo (folder entries skipped) whose thumbnail passes the same-photo test
    // against the first one's, or whose failure the user answers with anything but No. pGrays, when given, receives
    // each collected shot's thumbnail grey level. False when the command is to end: nothing selected, a thumbnail
    // that cannot be loaded ("unexpect") or a No. The count rule stays with each command.
    bool CollectShots(bool bSizeOnly, std::vector<MULTI_SHOT>& rgShots, std::vector<uint8_t>* pGrays);

    // Aligns every shot onto the shot at nRef: one map a shot in list order, the identity for the reference. False
    // when the command is to end: a preview that cannot be loaded ("ErrOpeninbat" with the shot's name), a reference
    // whose shorter side is under SHAKE_MAP_MIN_SIDE ("toosmalltoalign") or a failed alignment ("Cannotalign").
    // One shake map serves every shot, so under bTripod a failed alignment keeps the map of the shot before it.
    bool AlignShots(const std::vector<MULTI_SHOT>& rgShots, size_t nRef, bool bWideTolerance, bool bTripod,
                    std::vector<SHAKE_MAP>& rgMaps);
    // AlignShots in its two halves: the reference's preview with its checks ("ErrOpeninbat" cut to nMaxText
    // characters, "toosmalltoalign"), then the alignment of the others onto it.
    bool LoadReference(const MULTI_SHOT& ref, size_t nMaxText, CHalvicImage8& image);
    bool AlignOnto(const std::vector<MULTI_SHOT>& rgShots, size_t nRef, CHalvicImage8& ref, bool bWideTolerance,
                   bool bTripod, std::vector<SHAKE_MAP>& rgMaps);

    // Averages the shots of the reference's size whose map is valid into a new document and opens it. False when
    // a preview cannot be loaded ("unexpect"), memory runs out, fewer than 2 shots were added ("Cannotalign") or
    // the host opens nothing; "Sharpensuggest" is shown before the new page opens.
    bool MergeToNewDoc(const std::vector<MULTI_SHOT>& rgShots, const std::vector<SHAKE_MAP>& rgMaps);
    // Adds one shot, sampled through its map, to the sums. False as CMultiShotSums::AddShot.
    static bool MergePhotoToResult(CMultiShotSums& sums, const CHalvicImage8& shot, SHAKE_MAP map);

    // The shot the others are aligned onto: the middle one (the second of two or three, the third of four or five).
    static size_t ReferenceIndex(size_t nCount) { return nCount / 2; }
    // The HDR command's reference from the grey levels in list order: of two the darker (the second on a tie), of
    // three the median.
    static size_t HDRReferenceIndex(const std::vector<uint8_t>& rgGrays);
    // The answer of a yes/no box that keeps a shot or sets the tripod flag.
    static constexpr int ANSWER_YES = 5103;
    // Shots the HDR command merges.
    static constexpr size_t HDR_MIN_SHOTS = 2;
    static constexpr size_t HDR_MAX_SHOTS = 3;
    // Shots of a stereo pair.
    static constexpr size_t STEREO_SHOTS = 2;
    // The result's path: the first shot's folder, its file name without extension, szMarked ("(" + the text of
    // "merge" + ")") and its extension, if it has one.
    static std::wstring ResultPath(const std::wstring& szFirstPath, const std::wstring& szMarked);

private:
    int Message(const char* pszKey, int nIcon, int nButtons);
    int NamedMessage(const char* pszKey, const std::wstring& szName, int nIcon, int nButtons,
                     size_t nMaxText = MAX_NAMED_TEXT);

    CMultiShotHost& m_host;
};
