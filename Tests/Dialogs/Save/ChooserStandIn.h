// A file chooser for the save dialogs' tests: it answers with the paths queued, in turn (none left, or an empty
// one: cancelled), records every request, and puts the chooser that was installed back when it goes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"

class CChooserStandIn
{
public:
    CChooserStandIn()
    {
        m_fnOld = SetDialogFileChooser([this](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
            rgRequests.push_back(request);
            if (lstPaths.empty())
                return false;
            szPath = lstPaths.front();
            lstPaths.pop_front();
            return !szPath.empty();
        });
    }
    ~CChooserStandIn() { SetDialogFileChooser(m_fnOld); }
    CChooserStandIn(const CChooserStandIn&) = delete;
    CChooserStandIn& operator=(const CChooserStandIn&) = delete;

    std::deque<std::wstring> lstPaths;
    std::vector<FILE_CHOOSER_REQUEST> rgRequests;

private:
    DialogFileChooserFn m_fnOld;
};
