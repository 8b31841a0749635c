// Document snapshots and their comparison.
#include "Tests/Common/DocSnapshot.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Common/TestStreamFile.h"

namespace
{
// Copies a document's state into plain values and compares two such copies, so a test can take one
// before an edit and one after. The constructor walks the layers and saved masks, and the PlaneOf
// overloads turn each pixel buffer into a byte vector. SameDocument then checks field by field and
// stops at the first difference, worded with the help of PlaneDifference and PointText. Layers and
// masks are also compared by address, so two snapshots can only agree when they refer to the same
// objects. DocumentStream gives the serialized bytes instead.
DOC_SNAPSHOT::PLANE PlaneOf(const uint8_t* pBits, uint32_t nWidth, uint32_t nHeight, size_t nBytes)
{
    DOC_SNAPSHOT::PLANE plane;
    // Without a buffer the plane stays 0 x 0 with no bytes, whatever size was passed in.
    if (pBits != nullptr)
    {
        plane.nWidth = nWidth;
        plane.nHeight = nHeight;
        // The bytes are copied, so later edits of the document don't reach the snapshot. nBytes
        // must not exceed the buffer.
        plane.rgBytes.assign(pBits, pBits + nBytes);
    }
    return plane;
}

DOC_SNAPSHOT::PLANE PlaneOf(const CHalvicImage16& img)
{
    return PlaneOf(reinterpret_cast<const uint8_t*>(img.m_pBits), img.m_nWidth, img.m_nHeight, img.m_nbyteSize);
}

DOC_SNAPSHOT::PLANE PlaneOf(const CChannel8& ch)
{
    return PlaneOf(ch.m_pBits, ch.m_nWidth, ch.m_nHeight, ch.m_nbyteSize);
}

// The first difference of two planes, or an empty text.
std::string PlaneDifference(const DOC_SNAPSHOT::PLANE& a, const DOC_SNAPSHOT::PLANE& b)
{
    // Equal byte counts are a precondition of the loop below, which indexes both vectors with the
    // same i.
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.rgBytes.size() != b.rgBytes.size())
        return "size " + std::to_string(a.nWidth) + " x " + std::to_string(a.nHeight) + " (" +
               std::to_string(a.rgBytes.size()) + " bytes), expected " + std::to_string(b.nWidth) + " x " +
               std::to_string(b.nHeight) + " (" + std::to_string(b.rgBytes.size()) + " bytes)";
    // The reported index is a byte offset into the buffer, not a pixel number.
    for (size_t i = 0; i < a.rgBytes.size(); i++)
        if (a.rgBytes[i] != b.rgBytes[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(a.rgBytes[i]) + ", expected " +
                   std::to_string(b.rgBytes[i]);
    // The empty text stands for equality, and SameDocument tests for exactly that.
    return std::string();
}

std::string PointText(const CPointI& pt)
{
    return "(" + std::to_string(pt.x) + ", " + std::to_string(pt.y) + ")";
}
} // namespace

DOC_SNAPSHOT::DOC_SNAPSHOT(const COVDoc& doc)
    : canvas(doc.m_sizeCavas), bChanged(doc.m_bChanged), nCurLayer(doc.m_nCurLayer),
      selection(PlaneOf(doc.m_chSelection))
{
    for (const auto& p : doc.m_rgpLayers)
    {
        LAYER layer;
        // The address serves as identity and is not dereferenced here or in SameDocument, so it
        // may outlive the layer.
        layer.pLayer = p.get();
        // A null entry still gets a LAYER with default values, so indexes in the snapshot match
        // those in the document.
        if (p)
        {
            layer.nId = p->m_nLayerID;
            layer.szName = p->m_szName;
            layer.nOpacity = p->m_nOpacity;
            layer.nBlendMode = p->m_nBlendMode;
            layer.bVisible = p->m_bVisible;
            layer.bFloating = p->m_bFloating;
            layer.ptOffset = p->m_ptOffset;
            layer.image = PlaneOf(p->m_Bmp);
        }
        rgLayers.push_back(std::move(layer));
    }
    for (const auto& p : doc.m_rgpMasks)
    {
        MASK mask;
        mask.pMask = p.get();
        if (p)
        {
            mask.szName = p->m_szName;
            mask.ptOffset = p->m_ptOffset;
            mask.channel = PlaneOf(p->m_chMask);
        }
        rgMasks.push_back(std::move(mask));
    }
}

::testing::AssertionResult SameDocument(const DOC_SNAPSHOT& actual, const DOC_SNAPSHOT& expected)
{
    auto fail = [](const std::string& sz) { return ::testing::AssertionFailure() << sz; };
    // The document-wide values come first; a mismatch returns at once, so later differences go
    // unreported.
    if (actual.canvas != expected.canvas)
        return fail("canvas " + std::to_string(actual.canvas.width) + " x " + std::to_string(actual.canvas.height) +
                    ", expected " + std::to_string(expected.canvas.width) + " x " +
                    std::to_string(expected.canvas.height));
    if (actual.bChanged != expected.bChanged)
        return fail("changed flag " + std::to_string(actual.bChanged) + ", expected " +
                    std::to_string(expected.bChanged));
    if (actual.nCurLayer != expected.nCurLayer)
        return fail("current layer " + std::to_string(actual.nCurLayer) + ", expected " +
                    std::to_string(expected.nCurLayer));
    // The counts must agree before the loop, which uses one index for both lists.
    if (actual.rgLayers.size() != expected.rgLayers.size())
        return fail(std::to_string(actual.rgLayers.size()) + " layers, expected " +
                    std::to_string(expected.rgLayers.size()));
    for (size_t i = 0; i < actual.rgLayers.size(); i++)
    {
        const DOC_SNAPSHOT::LAYER& a = actual.rgLayers[i];
        const DOC_SNAPSHOT::LAYER& b = expected.rgLayers[i];
        const std::string szLayer = "layer " + std::to_string(i) + ": ";
        // Identity is checked before content: a layer replaced by an exact copy fails here even if
        // each pixel matches. The id also tells apart a new layer that happens to get a freed
        // layer's address, as long as the ids differ.
        if (a.pLayer != b.pLayer || a.nId != b.nId)
            return fail(szLayer + "another layer object or id");
        if (a.szName != b.szName || a.nOpacity != b.nOpacity || a.nBlendMode != b.nBlendMode ||
            a.bVisible != b.bVisible || a.bFloating != b.bFloating)
            return fail(szLayer + "name or flags differ");
        if (a.ptOffset != b.ptOffset)
            return fail(szLayer + "offset " + PointText(a.ptOffset) + ", expected " + PointText(b.ptOffset));
        const std::string sz = PlaneDifference(a.image, b.image);
        if (!sz.empty())
            return fail(szLayer + "image " + sz);
    }
    // No selection and an allocated but blank one are different here: the first has size 0 x 0,
    // the second the size of its plane.
    const std::string szSelection = PlaneDifference(actual.selection, expected.selection);
    if (!szSelection.empty())
        return fail("selection " + szSelection);
    if (actual.rgMasks.size() != expected.rgMasks.size())
        return fail(std::to_string(actual.rgMasks.size()) + " saved masks, expected " +
                    std::to_string(expected.rgMasks.size()));
    for (size_t i = 0; i < actual.rgMasks.size(); i++)
    {
        const DOC_SNAPSHOT::MASK& a = actual.rgMasks[i];
        const DOC_SNAPSHOT::MASK& b = expected.rgMasks[i];
        const std::string szMask = "saved mask " + std::to_string(i) + ": ";
        // Masks carry no id in the snapshot, so the record's address and name identify them.
        if (a.pMask != b.pMask || a.szName != b.szName)
            return fail(szMask + "another record or name");
        if (a.ptOffset != b.ptOffset)
            return fail(szMask + "offset " + PointText(a.ptOffset) + ", expected " + PointText(b.ptOffset));
        const std::string sz = PlaneDifference(a.channel, b.channel);
        if (!sz.empty())
            return fail(szMask + "channel " + sz);
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> DocumentStream(COVDoc& doc, bool bWithMasks)
{
    CTestStreamFile file;
    // EXPECT_TRUE records the failure and goes on, which lets the function still return its bytes;
    // the ASSERT macros work only in functions returning void.
    EXPECT_TRUE(doc.Serialize(file.Get(), /*bLoad=*/false, bWithMasks)) << "the document stream could not be written";
    return file.Bytes();
}
