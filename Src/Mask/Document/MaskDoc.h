// The document of one matting page: the working image (the photo's colour with the matte in its alpha), an
// untouched source copy, the marking planes and the photo's path. Used on the main thread, except that a matting
// run on the algorithm worker reads the source image and the channels handed to it and writes the working image
// until its end message arrives. The lock is taken by Free only. Includes no window-library header.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

constexpr int MASK_DOC_PATH_LEN = 1024;

// Channel indexes of the in/out page; the colour-key page has no channels.
constexpr int MASK_CHANNEL_INSIDE = 0; // surely the object: 0 not set .. 255 set
constexpr int MASK_CHANNEL_OUTER = 1;  // within the outer boundary: not set here = surely background
constexpr int MASK_CHANNEL_STROKE = 2; // strokes: 0 none, 1 drop (outside), 3 keep (inside)
constexpr int MASK_INOUT_CHANNELS = 3;

class CMaskDoc
{
public:
    std::recursive_mutex m_csLock;
    // Set by every change on the main thread; read and cleared by the mask view while the render thread draws it.
    // Where the changes lie is kept apart (TakeChangedArea).
    std::atomic<bool> m_bContentChanged{false};
    CHalvicImage16 m_imgWork;       // the extraction result: destination of runs, brushes and undo
    CHalvicImage16 m_imgSource;     // the opener's image, untouched: source of runs, samples and growing
    // The marking planes. A new channel has no plane; whoever writes it first sizes it to the image. Every channel
    // with a plane has the working image's size. Shared: a run's parameter record may hold one while it runs.
    std::vector<std::shared_ptr<CChannel8>> m_rgpChannels;
    wchar_t m_szPath[MASK_DOC_PATH_LEN] = {}; // the photo's path as the opener gave it; empty when none

    CMaskDoc() = default;
    ~CMaskDoc();
    CMaskDoc(const CMaskDoc&) = delete;
    CMaskDoc& operator=(const CMaskDoc&) = delete;

    // Copies the source into the working image and then into the source image. False, with both images empty,
    // when the source is null or has no pixels or a copy fails.
    bool Create(const CHalvicImage16* pSource);
    // Appends nCount new channels without planes after the existing ones; a count of 0 or below adds none.
    bool PrepareMask(int nCount);
    // Under the lock, releases every channel; the list becomes empty. Holders of a channel keep it alive.
    void Free();
    void Lock(bool bEnter);
    // A change in an unknown place: the view reads the whole document again.
    void SetContentChangedFlag();
    // A change of the working image or a layer that lies inside rcChanged (source pixels): the view reads only that
    // part again. An empty rectangle still raises the flag.
    void SetContentChangedFlag(const CRectI& rcChanged);
    // Where the changes told since the last call lie, and forgets them: false when some change had no known place
    // (everything is to be read again); else true with their bounding box in *pChanged (empty when none).
    bool TakeChangedArea(CRectI* pChanged);

    int GetChannelCount() const { return int(m_rgpChannels.size()); }
    // Null for an index outside the list.
    CChannel8* GetChannel(int i) const;
    // The photo's path, cut to the field (null clears it).
    void SetPath(const wchar_t* pszPath);

private:
    std::mutex m_csChanged;        // guards the two below
    CRectI m_rcChanged;            // bounding box of the placed changes not yet taken
    bool m_bChangedAnywhere = false; // a change without a place was told and not yet taken
};
