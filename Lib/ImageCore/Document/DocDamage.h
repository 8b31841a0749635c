// Why a document read from a file is refused: the document stream's reasons, the shape every document opened from a
// file must have, and the project container's own reasons. The project reader and the undo store's rebuild give
// these, so the user learns what is wrong instead of editing another document than the one that was saved.
#pragma once

#include <cstdio>
#include <string>

class COVDoc;

enum class DOC_DAMAGE
{
    None,
    Unreadable, // the file cannot be opened
    Head,       // not a document stream, or its head fails its check
    Cut,        // the file ends inside the head, the path or before a layer's class
    Record,     // a record is cut short or fails its own checks (a length reaching past the end of the file, a
                // class, zlib's Adler-32, the codec's checks)
    Canvas,     // a canvas side outside 1..DOC_MAX_CANVAS_SIDE
    NoLayer,    // a document without a layer
    LayerCount, // the layer count disagrees with the layers that follow or with the bytes left behind them
    Metadata,   // the metadata block is cut short, holds fewer or more items than stored, or is damaged
};

// Largest canvas side a document opened from a file may have, unless a layer reaches that far.
constexpr int DOC_MAX_CANVAS_SIDE = 20000;

// Reads the document stream (with selection and saved masks when bWithMasks) as COVDoc::Serialize does, and tells
// why a read failed. A failed read leaves the document empty.
DOC_DAMAGE ReadDocumentStream(COVDoc& doc, FILE* pFile, bool bWithMasks);

// The shape a document read from a file must have: at least one layer, and each canvas side at least 1 and at most
// DOC_MAX_CANVAS_SIDE, or no larger than the farthest edge a layer reaches on that side (a panorama wider than the
// limit saves and opens). None when the document is sound.
DOC_DAMAGE CheckDocumentShape(const COVDoc& doc);

// The source path a document stream at the file's position names, read from its head and path alone, so a stream
// whose layers are damaged still tells which photo it held. Empty when the head or the path cannot be read.
std::wstring ReadDocumentStreamPath(FILE* pFile);
