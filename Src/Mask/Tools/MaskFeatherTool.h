// CMaskFeatherTool: the feather brush of the mask tool page: under the brush the alpha moves toward the 3 x 3 mean
// of the stroke-start alpha, by the paint's strength. Unlike the other brushes it blends from the current alpha, so
// painting the same place again within a stroke softens it further; the outermost rows and columns stay.
// Threads: main thread.
#pragma once

#include "Src/Mask/Tools/MaskPaintTool.h"

class CMaskFeatherTool : public CMaskPaintTool
{
public:
    CMaskFeatherTool();

    // Every painted interior pixel of the stroke's rectangle blended once more toward its 3 x 3 mean.
    void OnUpdateImage() override;
    // The feather rule over a rectangle of the document (kept off the outermost rows and columns).
    void FeatherRect(const CRectI& rc);
};
