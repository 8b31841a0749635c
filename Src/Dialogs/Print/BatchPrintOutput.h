// CBatchPrintOutput: the window-free output half of the batch print dialog. When the user presses OK it turns the
// copy rows into print preparation tasks (one per row, each a 300 ppi bitmap in a temp file) and starts them on the
// algorithm worker; when the preparation ends it runs the print job, in which it prints each page's copies from
// their prepared bitmaps, centred in their cells and turned when a cell holds its copy crosswise. It is the print
// job's printing interface and owns the print manager. What it shows (a failure's message box, the page being
// printed) goes to the dialog that owns it through IBatchPrintOutputHost.
//
// Threads: every call on the main thread. The preparation reads the photos' paths and the tasks on the worker, so
// the photos and copies must not change while the busy state is not idle.
#pragma once

#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintDialog.h"
#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Lib/ImageCore/PrintManage/SheetPacker.h"
#include "Src/Algorithm/Print/PrintPrepare.h"

class CMessageSprite;
class CPrintBackend;
class IAlgorithmWorker;

// What one row of the batch print dialog's copy list stands for.
struct COPY_ITEM
{
    bool bPhotoRow = false; // the row that names a photo; the rows of its copies follow it
    int nPresetIndex = -1;  // the size preset of a row of preset copies; -1 for a custom copy
    int nPhotoIndex = 0;    // index into the photo list
    double dWidth = 0;      // inches of the row's copies; 0 for a photo row
    double dHeight = 0;
};

// The dialog around the output.
class IBatchPrintOutputHost
{
public:
    // Shows the string-table text of pszKey in a message box (error icon, OK), used as a format with pszArgument
    // when that is not null.
    virtual void ShowPrintError(const wchar_t* pszKey, const wchar_t* pszArgument) = 0;
    // The print job is at page nPage (from 0): the preview slides to it and marks it.
    virtual void OnPrintingPage(int nPage) = 0;

protected:
    ~IBatchPrintOutputHost() = default;
};

class CBatchPrintOutput : public CPrintDialog
{
public:
    // Busy states.
    static constexpr int BUSY_IDLE = 0;
    static constexpr int BUSY_PREPARING = 1;
    static constexpr int BUSY_PRINTING = 2;
    // Prefix of a copy row's temp file, formatted with the row's index.
    static constexpr const wchar_t* TEMP_PREFIX = L"prt%03d";
    static constexpr int TEMP_PREFIX_LEN = 32;
    // Message keys.
    static constexpr const wchar_t* KEY_PREPARE_FAILED = L"errwhenprintprepare";
    static constexpr const wchar_t* KEY_UNEXPECTED = L"unexpect";

    // The photos and the packing are the dialog's and outlive this object; pBackend null: the program's backend.
    CBatchPrintOutput(const PHOTO_LIST& rgPhotos, const CSheetPacker& packer, IBatchPrintOutputHost* pHost,
                      CPrintBackend* pBackend = nullptr);

    // One task per copy row (photo rows skipped, in row order): the row's photo, a temp file named from the row's
    // index, the row's size at 300 pixels per inch (truncated), the crop mode as fit mode, the photo's index as
    // source id. Every copy of a preset row shares one prepared bitmap; each custom row has its own.
    void BuildTasks(const std::vector<COPY_ITEM>& rgRows, int nCropMode);
    // Makes pReceiver the receiver of the worker's messages and starts the preparation (step id 0): busy
    // preparing. False, idle, when the worker takes no job.
    bool StartPreparation(IAlgorithmWorker& worker, CMessageSprite* pReceiver);
    // The preparation's end. Success: busy printing, the worker's messages stop, and the print job runs (it
    // returns when the job is over or cancelled); returns true, and the dialog closes with OK. Failure: the message
    // names the photo of the task that failed ("unexpect" when no task is named); returns false, and the dialog
    // closes with Cancel without printing.
    bool OnStepEnd(IAlgorithmWorker& worker, bool bOk);

    // CPrintDialog. Pages count from 1 here, as the print job counts.
    bool HasPage(int nPage) override;
    // Prints every copy of page nPage (from 0) in packing order. The first copy that cannot be printed ends the
    // page: "unexpect" is shown and the job stops (false).
    bool OnPrintPage(int nPageNum, CPrintPage* pPage) override;
    // Prints one copy from its prepared bitmap: centred in its cell at its size (shrunk into the cell when it is up
    // to the packing's tolerance larger), turned a quarter anticlockwise when the cell holds it crosswise, in the
    // page's device pixels. False when its bitmap is not prepared or unreadable, or when it does not fit its cell.
    bool PrintCopy(const ONE_COPY* pCopy, CPrintPage* pPage);

    // The preview's first visible page while page nPrintingPage prints: the page before it, kept so that the last
    // row of pages is full, and not below 0.
    static int FirstVisiblePage(int nPrintingPage, int nPagesPerRow, int nPageCount);
    // pDst = src turned a quarter anticlockwise: its right column becomes the top row. False when pDst cannot be
    // made.
    static bool TurnAnticlockwise(const CHalvicImage8& src, CHalvicImage8* pDst);
    // A copy's size in print pixels: inches x 300, truncated.
    static int PrintPixels(double dInches);

    CPrintPrepare m_Algorithm;
    CPrintManage m_PrintManage;
    int m_nBusy = BUSY_IDLE;
    int m_nPrintingPage = -1; // the page the print job is at; -1 before the first

private:
    // Makes the prepared bitmap of pszFile the held one unless it is held already: the copies of a preset row share
    // one file, so the next copy is drawn without reading it (or turning it) again.
    bool HoldPrepared(const wchar_t* pszFile);

    const PHOTO_LIST& m_rgPhotos;
    const CSheetPacker& m_Packer;
    IBatchPrintOutputHost* m_pHost;
    std::wstring m_szHeldFile; // the prepared file m_imgHeld was read from; empty when none is held
    CHalvicImage8 m_imgHeld;
    CHalvicImage8 m_imgHeldTurned; // m_imgHeld turned a quarter anticlockwise; empty until a copy needs it
};
