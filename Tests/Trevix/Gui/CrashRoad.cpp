// Status-file reading and the paste step of the crash-recovery roads.
#include "Tests/Trevix/Gui/CrashRoad.h"

#include <cstdio>

#include <wx/defs.h>
#include <wx/string.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Settings/PrivateTempFolder.h"
#include "Src/Settings/TempSweep.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

// Polls and follows the status file of a running program: the path comes from the test's folders,
// the bytes are read and parsed afresh on each call, and a listed page then leads, by its undo
// file's name and a step's offset, to a stored document.
std::string RoadTempFolder(const CShellFolders& folders)
{
    return PrivateTempFolderPath(folders.File("tmp"));
}

std::string RoadStatusFile(const CShellFolders& folders)
{
    return RoadTempFolder(folders) + "/" + CRASH_STATUS_FILE_NAME;
}

std::vector<STATUS_PAGE> RoadStatusPages(const CShellFolders& folders)
{
    const std::vector<uint8_t> rg = ReadBytes(RoadStatusFile(folders));
    return ParseStatusBytes(rg.data(), rg.size());
}

bool RoadWaitForStatus(const CShellFolders& folders, size_t nPages, size_t nSteps)
{
    return CRoadTwin::PumpUntil([&] {
        const std::vector<STATUS_PAGE> rg = RoadStatusPages(folders);
        // The size test comes first so that an empty list never reaches back(); nPages must
        // therefore be at least 1.
        return rg.size() == nPages && rg.back().rgHeads.size() == nSteps;
    });
}

bool RoadReadStep(const STATUS_PAGE& page, COVDoc* pDoc, size_t nStep)
{
    // Steps count from 0: of three steps, 2 is the last and 3 is refused.
    if (nStep >= page.rgHeads.size() || page.rgHeads[nStep].nType != HIS_TYPE_DOCUMENT)
        return false;
    FILE* pFile = std::fopen(wxString(page.szUndoFile).ToStdString().c_str(), "rb");
    if (!pFile)
        return false;
    // The result is kept rather than returned here, so the file is closed whether the seek or the
    // load fails.
    const bool bRead = fseeko(pFile, off_t(page.rgHeads[nStep].uOffset), SEEK_SET) == 0 &&
                       pDoc->Serialize(pFile, /*bLoad=*/true, /*bWithMasks=*/false);
    std::fclose(pFile);
    return bRead;
}

bool RoadPasteALayer(wxPoint ptPicture)
{
    // True means only that the input was sent; the caller waits for the new step with
    // RoadWaitForStatus.
    return RoadInput::Move(ptPicture) && RoadInput::Key('A', wxMOD_CONTROL) && RoadInput::Key('C', wxMOD_CONTROL) &&
           RoadInput::Key('V', wxMOD_CONTROL);
}
