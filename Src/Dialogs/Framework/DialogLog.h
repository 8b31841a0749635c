// The lines the dialogs write into the program's log while it is on, which road tests of the real program wait on
// and compare: "Dialog opened: <layout>, layer <w>x<h> <crc>" when a dialog opens, "Dialog ended: <layout>, <end
// code>, layer <w>x<h> <crc>" when it has closed (the document's current layer's size and the CRC-32 of its pixels;
// "layer none" without one) and "Selection set: <w>x<h> <crc>" when a dialog made a new selection (its size and the
// CRC-32 of its samples). Each writes nothing while the log is off: the CRCs read every pixel. Main thread.
#pragma once

#include <string>

class CChannel8;
class COVDoc;

void LogDialogOpened(const std::wstring& szLayout, COVDoc* pDoc);
void LogDialogEnded(const std::wstring& szLayout, int nEndCode, COVDoc* pDoc);
void LogSelectionSet(const CChannel8& selection);
