// IMaskPageHost: what a matting page asks of the main window: to close the page once the opener's return callback
// accepted its result or the user confirmed Cancel. The main window implements it and installs itself with
// CMaskPage::SetHost; tests install a recording host. Main thread only.
#pragma once

class CSTabPage;

class IMaskPageHost
{
public:
    virtual ~IMaskPageHost() = default;
    // Closes the page, takes it out of the tab frame and deletes it; false when it stays open. After true the page
    // no longer exists.
    virtual bool OnClosePage(CSTabPage* pPage) = 0;
};
