// The whole-document quarter turns and flips of the editor's direct commands (EditDirectCommands.cpp), which tests
// may replace to see a transform that fails half way. Main thread.
#pragma once

#include <cstdint>
#include <functional>

class COVDoc;

// Turns or mirrors the whole document for a quarter-turn command (CMD_ROTATE_RIGHT, CMD_ROTATE_LEFT, CMD_FLIP_H,
// CMD_FLIP_V) through the runner installed, else CSimpleTransform. False for any other command or when the
// transform fails; the document is then as it was (CSimpleTransform leaves it so, an installed runner's damage is
// put back from a copy made before it ran).
bool RunDocumentTransform(uint32_t nCommand, COVDoc* pDoc);
// Tests: replaces the document transforms; an empty runner restores CSimpleTransform.
using DocumentTransformRunner = std::function<bool(uint32_t nCommand, COVDoc* pDoc)>;
void SetDocumentTransformRunner(DocumentTransformRunner runner);
