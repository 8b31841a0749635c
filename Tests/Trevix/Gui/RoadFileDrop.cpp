// Files dropped onto a window through the X server as a file manager drops them: this process is the drag source of
// the drag-and-drop protocol (XDND), offering the files as a "text/uri-list".
#include "Tests/Trevix/Gui/RoadHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <sys/select.h>

// Last: the X headers' macros (None, Bool) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// The protocol version this source speaks; a target that speaks an older one gets its own.
constexpr long XDND_VERSION = 5;

// The files as the list's lines: "file://" and the path with every byte outside the unreserved set escaped.
std::string UriList(const std::vector<std::string>& rgPaths)
{
    std::string szList;
    for (const std::string& szPath : rgPaths)
    {
        szList += "file://";
        for (unsigned char c : szPath)
        {
            const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
            if (bPlain)
                szList += char(c);
            else
            {
                char sz[4];
                std::snprintf(sz, sizeof(sz), "%%%02X", c);
                szList += sz;
            }
        }
        szList += "\r\n";
    }
    return szList;
}

class CXdndSource
{
public:
    explicit CXdndSource(Display* pDisplay) : m_pDisplay(pDisplay)
    {
        m_root = DefaultRootWindow(pDisplay);
        m_window = XCreateSimpleWindow(pDisplay, m_root, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(pDisplay, m_window, PropertyChangeMask);
        auto atom = [&](const char* psz) { return XInternAtom(pDisplay, psz, False); };
        m_aware = atom("XdndAware");
        m_selection = atom("XdndSelection");
        m_enter = atom("XdndEnter");
        m_position = atom("XdndPosition");
        m_status = atom("XdndStatus");
        m_drop = atom("XdndDrop");
        m_finished = atom("XdndFinished");
        m_leave = atom("XdndLeave");
        m_copy = atom("XdndActionCopy");
        m_uriList = atom("text/uri-list");
        m_targets = atom("TARGETS");
    }
    ~CXdndSource() { XDestroyWindow(m_pDisplay, m_window); }

    bool Drop(wxPoint pt, const std::string& szList, int nMs)
    {
        m_szList = szList;
        long nVersion = 0;
        const Window target = AwareWindowAt(pt, &nVersion);
        if (target == 0 || !TakeSelection())
            return false;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        Send(target, m_enter, {long(m_window), std::min(nVersion, XDND_VERSION) << 24, long(m_uriList), 0, 0});
        Send(target, m_position, {long(m_window), 0, (long(pt.x) << 16) | long(pt.y), long(m_time), long(m_copy)});
        XEvent evt;
        // The target answers the position with its status; only a window that accepts gets the drop.
        bool bAccepted = false;
        while (NextEvent(&evt, tEnd))
            if (evt.type == ClientMessage && evt.xclient.message_type == m_status)
            {
                bAccepted = (evt.xclient.data.l[1] & 1) != 0;
                break;
            }
        if (!bAccepted)
        {
            Send(target, m_leave, {long(m_window), 0, 0, 0, 0});
            return false;
        }
        Send(target, m_drop, {long(m_window), 0, long(m_time), 0, 0});
        // The target asks for the list, then says it is done.
        while (NextEvent(&evt, tEnd))
        {
            if (evt.type == SelectionRequest)
                AnswerRequest(evt.xselectionrequest);
            else if (evt.type == ClientMessage && evt.xclient.message_type == m_finished)
                return true;
        }
        return false;
    }

private:
    // The deepest window under the point, from the top-level down, that announces the protocol; 0 when none.
    Window AwareWindowAt(wxPoint pt, long* pVersion)
    {
        Window w = m_root;
        for (;;)
        {
            Window child = 0;
            int x = 0, y = 0;
            if (!XTranslateCoordinates(m_pDisplay, m_root, w, pt.x, pt.y, &x, &y, &child) || child == 0)
                return 0;
            w = child;
            Atom type = 0;
            int nFormat = 0;
            unsigned long nItems = 0, nAfter = 0;
            unsigned char* pData = nullptr;
            if (XGetWindowProperty(m_pDisplay, w, m_aware, 0, 1, False, XA_ATOM, &type, &nFormat, &nItems, &nAfter,
                                   &pData) == Success &&
                pData)
            {
                const bool bAware = type == XA_ATOM && nItems == 1;
                *pVersion = long(*reinterpret_cast<unsigned long*>(pData));
                XFree(pData);
                if (bAware)
                    return w;
            }
        }
    }

    // Owns the drop's selection from a time stamp of the server (a property change on the source window).
    bool TakeSelection()
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        XChangeProperty(m_pDisplay, m_window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent evt;
        while (NextEvent(&evt, tEnd))
            if (evt.type == PropertyNotify)
            {
                m_time = evt.xproperty.time;
                XSetSelectionOwner(m_pDisplay, m_selection, m_window, m_time);
                return XGetSelectionOwner(m_pDisplay, m_selection) == m_window;
            }
        return false;
    }

    void AnswerRequest(const XSelectionRequestEvent& req)
    {
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = req.requestor;
        reply.xselection.selection = req.selection;
        reply.xselection.target = req.target;
        reply.xselection.time = req.time;
        reply.xselection.property = req.property;
        if (req.target == m_uriList)
            XChangeProperty(m_pDisplay, req.requestor, req.property, m_uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_szList.data()), int(m_szList.size()));
        else if (req.target == m_targets)
        {
            const Atom rgTargets[] = {m_targets, m_uriList};
            XChangeProperty(m_pDisplay, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(rgTargets), 2);
        }
        else
            reply.xselection.property = 0;
        XSendEvent(m_pDisplay, req.requestor, False, 0, &reply);
        XFlush(m_pDisplay);
    }

    void Send(Window target, Atom type, std::initializer_list<long> rgData)
    {
        XEvent evt = {};
        evt.xclient.type = ClientMessage;
        evt.xclient.display = m_pDisplay;
        evt.xclient.window = target;
        evt.xclient.message_type = type;
        evt.xclient.format = 32;
        int i = 0;
        for (long v : rgData)
            evt.xclient.data.l[i++] = v;
        XSendEvent(m_pDisplay, target, False, NoEventMask, &evt);
        XFlush(m_pDisplay);
    }

    // The next event of this connection; false once the time is up.
    bool NextEvent(XEvent* pEvent, std::chrono::steady_clock::time_point tEnd)
    {
        const int fd = ConnectionNumber(m_pDisplay);
        for (;;)
        {
            if (XPending(m_pDisplay) > 0)
            {
                XNextEvent(m_pDisplay, pEvent);
                return true;
            }
            const auto tLeft = tEnd - std::chrono::steady_clock::now();
            if (tLeft <= std::chrono::steady_clock::duration::zero())
                return false;
            const long nUs = long(std::chrono::duration_cast<std::chrono::microseconds>(tLeft).count());
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval tv = {nUs / 1000000, nUs % 1000000};
            select(fd + 1, &set, nullptr, nullptr, &tv);
        }
    }

    Display* m_pDisplay;
    Window m_root = 0;
    Window m_window = 0;
    Time m_time = CurrentTime;
    std::string m_szList;
    Atom m_aware = 0, m_selection = 0, m_enter = 0, m_position = 0, m_status = 0, m_drop = 0, m_finished = 0,
         m_leave = 0, m_copy = 0, m_uriList = 0, m_targets = 0;
};
} // namespace

bool RoadInput::DropFiles(wxPoint ptScreen, const std::vector<std::string>& rgPaths, int nMs)
{
    if (rgPaths.empty())
        return false;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    bool bOk;
    {
        CXdndSource source(pDisplay);
        bOk = source.Drop(ptScreen, UriList(rgPaths), nMs);
    }
    XCloseDisplay(pDisplay);
    return bOk;
}
