// A copy of everything a document edit may change, for "the document came back exactly" and "nothing changed"
// checks: canvas, changed flag, current layer, and each layer (the object itself, id, name, flags, offset, every
// pixel byte), the selection and each saved mask (the record itself, name, offset, every byte); and the document's
// own stream, for "undo and redo give the document before and after byte for byte".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"

class COVDoc;
class COVLayer;
struct SEL_MASK;

struct DOC_SNAPSHOT
{
    struct PLANE
    {
        uint32_t nWidth = 0, nHeight = 0;
        std::vector<uint8_t> rgBytes; // empty without a plane
    };
    struct LAYER
    {
        const COVLayer* pLayer = nullptr;
        int nId = 0;
        std::wstring szName;
        uint8_t nOpacity = 0, nBlendMode = 0, bVisible = 0, bFloating = 0;
        CPointI ptOffset;
        PLANE image;
    };
    struct MASK
    {
        const SEL_MASK* pMask = nullptr;
        std::wstring szName;
        CPointI ptOffset;
        PLANE channel;
    };

    CSizeI canvas;
    uint8_t bChanged = 0;
    int nCurLayer = -1;
    std::vector<LAYER> rgLayers;
    PLANE selection;
    std::vector<MASK> rgMasks;

    explicit DOC_SNAPSHOT(const COVDoc& doc);
};

// For EXPECT_TRUE: success when the two snapshots agree in every field; the failure names the first difference.
::testing::AssertionResult SameDocument(const DOC_SNAPSHOT& actual, const DOC_SNAPSHOT& expected);

// The document as its stream writes it (with the saved masks when bWithMasks); a failed write is reported as a test
// failure and gives what was written up to it.
std::vector<uint8_t> DocumentStream(COVDoc& doc, bool bWithMasks);
