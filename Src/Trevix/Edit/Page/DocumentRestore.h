// Puts a document back as a copy of it (made with COVDoc::DuplicateFrom before an edit) holds it, for edits of the
// whole document that can fail half way. Main thread.
#pragma once

class COVDoc;

// The document takes the copy's canvas, current layer, selection, saved masks and layers. Its own layer objects take
// the copy's content, so their ids (which the undo store's records name) and whoever holds them stay; only a changed
// layer count swaps the lists. The copy is left to be discarded. False when a layer or the selection could not be
// copied back.
bool RestoreDocumentFromCopy(COVDoc& doc, COVDoc& copy);
