// One saved selection mask of a document: the plane, its name, the offset and canvas size it was saved with and
// a thumbnail for the saved-masks panel (filled by the panel, never stored in the document stream).
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"

constexpr int SEL_MASK_NAME_LEN = 32;

struct SEL_MASK
{
    CChannel8 m_chMask;
    wchar_t m_szName[SEL_MASK_NAME_LEN] = {};
    CPointI m_ptOffset;
    CHalvicImage8 m_Thumbnail;
    CSizeI m_sizeCavas;
};
