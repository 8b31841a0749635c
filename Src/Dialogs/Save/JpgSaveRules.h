// The rules of the JPEG save dialog that need no display, so the dialog, the save dialog's quick save and their tests
// share one form of each: the size target handed to the optimiser, the suffixes of the proposed file name, the
// extension a chosen name must carry, and the geometry and ratios of the information panel.
#pragma once

#include <cstdint>
#include <string>

#include <wx/gdicmn.h>

class CMetaData;

// Bounds of the dialog's number fields: the resize value in pixels (or a pixel count) and the target in KB.
constexpr int JPEG_RESIZE_MIN = 1;
constexpr int JPEG_RESIZE_MAX = 5000000;
constexpr int JPEG_TARGET_MIN_KB = 1;
constexpr int JPEG_TARGET_MAX_KB = 10000;

// The optimiser's target in whole KB for a typed target of nKB: the metadata the file will carry for nExifMode is
// taken off first, and with metadata what stays is at least 1 KB (so an estimate above the target still leaves a
// target; so a typed 0 with metadata means 1 KB). Without metadata (pMeta null) the target is nKB, and 0 or less
// gives 0: no target.
int JpegTargetKB(int nKB, const CMetaData* pMeta, int nExifMode);

// The file-name suffixes of a save: "-<w>x<h>" when the saved picture's pixel count differs from the source's,
// then, for a size policy, "-<n>K" with n = (encoded bytes + metadata estimate, or 512 without metadata) / 1024.
std::wstring JpegNameSuffix(uint64_t nSourcePixels, int nSavedWidth, int nSavedHeight, bool bPolicy,
                            uint32_t nEncodedBytes, const CMetaData* pMeta, int nExifMode);

// A chosen JPEG path without an extension gets ".jpg" (the GTK chooser adds none, and the JPEG writer refuses a name
// without one); a path with any extension stays.
std::wstring WithJpegExtension(const std::wstring& szPath);

// The compression ratio the panel shows: raw / size, at least 1.0; 1.0 for a size of 0.
double JpegPanelRatio(uint64_t nRaw, uint64_t nSize);

// The two bars of the panel: widths for the source size and the JPEG size against the larger of the two, in a bar
// room of nBarMax pixels. The first is at least 1 pixel; both are 0 when the larger size is 0 (nothing to draw).
struct JPEG_PANEL_BARS
{
    int nSource = 0;
    int nJpeg = 0;
};
JPEG_PANEL_BARS JpegPanelBars(uint64_t nSource, uint64_t nJpeg, int nBarMax);

// The proportion sketch at (x, y) for a before and an after picture: the outer frame (height 32, width from the
// before proportions, at most nMaxWidth) and the after box centred in it. Empty rectangles for empty pictures.
struct JPEG_PANEL_SKETCH
{
    wxRect rcFrame;
    wxRect rcBox;
};
JPEG_PANEL_SKETCH JpegPanelSketch(int x, int y, int nBeforeWidth, int nBeforeHeight, int nAfterWidth,
                                  int nAfterHeight, int nMaxWidth);
