// What the editor's direct commands (EditDirectCommands.cpp) keep apart from the page: the folder and file of the
// deblurring network, and the whole-document quarter turns and flips, which tests may replace to see a transform
// that fails half way. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class COVDoc;

// The deblurring network: "NN/focus.nnm" in the resource folder.
extern const wchar_t* const DEBLUR_NETWORK_FOLDER;
extern const wchar_t* const DEBLUR_NETWORK_FILE;
// The network's path under a resource folder that ends in "/".
std::wstring DeblurNetworkPath(const std::wstring& szResFolder);

// Turns or mirrors the whole document for a quarter-turn command (CMD_ROTATE_RIGHT, CMD_ROTATE_LEFT, CMD_FLIP_H,
// CMD_FLIP_V) through the runner installed, else CSimpleTransform. False for any other command or when the
// transform fails.
bool RunDocumentTransform(uint32_t nCommand, COVDoc* pDoc);
// Tests: replaces the document transforms; an empty runner restores CSimpleTransform.
using DocumentTransformRunner = std::function<bool(uint32_t nCommand, COVDoc* pDoc)>;
void SetDocumentTransformRunner(DocumentTransformRunner runner);
