// CBatchChromakeyDlg: the batch dialog as the colour-key page opens it, to apply the key the user set up on one photo
// to a whole shoot. The page gives it a scheme of one colour-key step and the current photo (saved from the page's
// keyed image); every photo is saved as a PNG with its alpha beside its source under the suffix "mat" (photo.jpg gives
// photo.mat.png). The output format, writing over the sources and the scheme cannot be changed here; the user can
// still add and remove files, switch the name's parts, edit the affix and choose another folder.
// Usage: as CBatchDlg, with PrepareBatchChromakey (BatchChromakey.h) on its runner after Create. Main thread.
#pragma once

#include "Src/Dialogs/Batch/BatchDlg.h"

class CBatchChromakeyDlg : public CBatchDlg
{
public:
    CBatchChromakeyDlg();
    ~CBatchChromakeyDlg() override;

    // PNG before the dialog's own initialisation, so its controls show it; then the affix "mat" as suffix and the
    // source folder.
    bool OnInitDialog() override;
    // The dialog's rules, then the overwrite switch, the format and the scheme controls disabled, idle or not.
    void UpdateInterface() override;
};
