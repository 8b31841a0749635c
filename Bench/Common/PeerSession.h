// The peer libraries that need a start for the whole process (libvips, GEGL, ImageMagick) started once in a
// benchmark's main and shut down when it returns, in reverse order; each only when its peer was found at configure
// time. A benchmark's main holds one for its life:
//     PeerSession::CPeerSession peers(&argc, &argv);
//     if (!peers.IsReady())
//         return 1;
#pragma once

namespace PeerSession
{
class CPeerSession
{
public:
    CPeerSession(int* pArgc, char*** pArgv);
    ~CPeerSession();
    CPeerSession(const CPeerSession&) = delete;
    CPeerSession& operator=(const CPeerSession&) = delete;

    // False when a peer that is linked failed to start (libvips reports it); the benchmark then stops.
    bool IsReady() const { return m_bReady; }

private:
    bool m_bReady = true;
};
} // namespace PeerSession
