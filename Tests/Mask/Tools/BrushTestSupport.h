// What the mask brush tests share: the settings store on folders of this run (never the user's own), and a plain
// reference of the brush's capsule sweep that walks the whole rectangle of the stroke at every segment, as the rule
// is written, in double precision.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/TestEnv.h"

namespace BrushTest
{
// Points the settings store at folders of a temp directory that lives as long as the test program.
inline void UseTempSettings()
{
    static CTempDir* s_pDir = new CTempDir;
    SHELL_PATHS paths;
    auto sub = [](const std::string& szName) {
        const std::string sz = s_pDir->Path() + "/" + szName;
        mkdir(sz.c_str(), 0700);
        return wxString(sz);
    };
    paths.szUserData = sub("data");
    paths.szMachineData = sub("machine");
    paths.szUserConfig = sub("config");
    paths.szHome = sub("home");
    paths.szTempBase = sub("tmp");
    paths.szExecutable = wxString(s_pDir->Path() + "/bin/Trevix");
    ASSERT_TRUE(g_Data.Init(paths, /*bSweepTemp=*/false));
}

// The stroke's paint mask painted by the literal capsule rule: every segment walks the whole rectangle the stroke
// has touched so far.
class CLiteralStroke
{
public:
    CLiteralStroke(int w, int h) : m_w(w), m_h(h), m_rgMask(size_t(w) * size_t(h), 0) {}

    void Segment(const CChannel8& profile, int nOpacity, wxPoint a, wxPoint b)
    {
        const int S = int(profile.m_nWidth);
        const int half = S / 2;
        const int rest = S - half;
        int l = std::min(a.x, b.x) - half;
        int t = std::min(a.y, b.y) - half;
        int r = std::max(a.x, b.x) + rest + 1;
        int btm = std::max(a.y, b.y) + rest + 1;
        if (m_bHas)
        {
            l = std::min(l, m_l);
            t = std::min(t, m_t);
            r = std::max(r, m_r);
            btm = std::max(btm, m_b);
        }
        m_l = std::max(l, 0);
        m_t = std::max(t, 0);
        m_r = std::min(r, m_w);
        m_b = std::min(btm, m_h);
        m_bHas = true;

        std::vector<double> R(1026, 0.0);
        for (int i = 0; i < rest; ++i)
            R[size_t(i)] = profile.Get(half + i, int(profile.m_nHeight) / 2);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double D = std::sqrt(dx * dx + dy * dy);
        for (int y = m_t; y < m_b; ++y)
            for (int x = m_l; x < m_r; ++x)
            {
                uint8_t& v = m_rgMask[size_t(y) * size_t(m_w) + size_t(x)];
                if (v == 255)
                    continue;
                const double da = double(x - a.x) * (x - a.x) + double(y - a.y) * (y - a.y);
                const double db = double(x - b.x) * (x - b.x) + double(y - b.y) * (y - b.y);
                const double m = da + (dx * dx + dy * dy) - db;
                const double k = db + (dx * dx + dy * dy) - da;
                double d;
                if (m > 0 && k > 0)
                {
                    const double q = m / (2 * D);
                    d = std::sqrt(std::max(da - q * q, 0.0));
                }
                else if (m < 0)
                    d = std::sqrt(da);
                else
                    d = std::sqrt(db);
                const int ti = d < 0 ? 0 : int(d);
                if (ti > rest + 1)
                    continue;
                const double u = d - ti;
                int nv = int(R[size_t(ti)] * (1 - u) + R[size_t(ti) + 1] * u + 0.5);
                nv = nv * nOpacity / 100;
                v = uint8_t(std::max(int(v), nv));
            }
    }

    // Segment mode's widening, as written: every label painted above 128 anywhere is taken, then the whole mask
    // becomes 255 on taken labels and 0 elsewhere.
    void Widen(const CChannel16& labels)
    {
        std::vector<uint8_t> rgTaken(65536, 0);
        for (size_t i = 0; i < m_rgMask.size(); ++i)
            if (m_rgMask[i] > 128)
                rgTaken[labels.m_pBits[i]] = 1;
        for (size_t i = 0; i < m_rgMask.size(); ++i)
            m_rgMask[i] = rgTaken[labels.m_pBits[i]] ? 255 : 0;
    }

    uint8_t At(int x, int y) const { return m_rgMask[size_t(y) * size_t(m_w) + size_t(x)]; }

private:
    int m_w, m_h;
    std::vector<uint8_t> m_rgMask;
    bool m_bHas = false;
    int m_l = 0, m_t = 0, m_r = 0, m_b = 0;
};
} // namespace BrushTest
