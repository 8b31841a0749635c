// What a test of crash recovery with the started program needs besides the road harness: the status file in the
// private temp folder of the test's folders read as its pages, a wait until it lists a number of pages and steps,
// the document a page's step holds in its undo file, and a step that leaves the base layer's pixels alone
// (select all, copy, paste: a new layer). Main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>

#include "Src/Settings/CrashStatusFile.h"
#include "Tests/Trevix/ShellFixture.h"

class COVDoc;
class CRoadLog;


// The program's private temp folder inside the test's folders, and the status file in it.
std::string RoadTempFolder(const CShellFolders& folders);
std::string RoadStatusFile(const CShellFolders& folders);
// The pages the status file lists now (none when it is missing or unreadable).
std::vector<STATUS_PAGE> RoadStatusPages(const CShellFolders& folders);
// Waits until the status file lists nPages pages, the last of which has nSteps steps; false after a minute.
bool RoadWaitForStatus(const CShellFolders& folders, size_t nPages, size_t nSteps);
// Reads the document that the page's step (a whole-document record; the first step by default) holds in its undo
// file; false when there is no such step, it is of another kind or the file cannot be read.
bool RoadReadStep(const STATUS_PAGE& page, COVDoc* pDoc, size_t nStep = 0);
// Select all, copy, paste with the pointer over the picture: the page gets a layer more and a step in its history.
bool RoadPasteALayer(wxPoint ptPicture);
