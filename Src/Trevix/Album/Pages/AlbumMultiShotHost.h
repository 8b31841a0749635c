// CAlbumMultiShotHost: the album page as the window of the multi-shot commands. It reads the photo list's selection
// (copied, in the order the list walks it), shows the window's busy wheel and its percentage, runs each alignment
// behind a progress box on the algorithm worker, runs the HDR and stereo merge dialogs, and opens a finished document in a new
// editor page through the main window. Loaders, the same-photo test and the message boxes are the base's.
// Main thread; one command at a time.
#pragma once

#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

class CSAlbumPage;

class CAlbumMultiShotHost : public CMultiShotHost
{
public:
    explicit CAlbumMultiShotHost(CSAlbumPage& page) : m_page(page) {}

    std::vector<MULTI_SHOT> SelectedShots() override;
    void ShowBusy(bool bShow) override;
    void SetBusyProgress(int nPercent) override;
    bool RunAlignment(CShakeMap& map, const std::wstring& szTitle) override;
    bool OpenResult(const std::wstring& szPath, const COVDoc& doc) override;
    // The dialog from "IDD_DLG_HDR" (nothing when it cannot be made), the photos added under the busy wheel
    // ("unexpect" when one cannot be loaded), the modal run, and on OK its document under szResultPath.
    bool RunHDRDialog(const std::vector<HDR_SHOT>& rgPhotos, const std::wstring& szResultPath) override;
    // The dialog from "IDD_DLG_3DMAKER" (nothing when it cannot be made), the pair added under the busy wheel
    // ("unexpect" when a photo cannot be loaded or the sizes differ), then the modal run.
    bool RunStereoDialog(const MULTI_SHOT& left, const MULTI_SHOT& right) override;

private:
    CSAlbumPage& m_page;
};
