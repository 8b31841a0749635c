// Stand-ins for the pages and parts of later pieces that the main window and its tab frame reach: a tab page of any
// kind (album, editor, matting) and a page factory that records what the window asked of it, in order, and can run
// a modal loop from its crash-recovery step the way a recovery question would.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Trevix/PageFactory.h"

class CStandInPage : public CSTabPage
{
public:
    // nKind: SPRITE_KIND_ALBUM_PAGE, SPRITE_KIND_EDIT_PAGE, SPRITE_KIND_MASK_PAGE or 0 (a page of no known kind).
    CStandInPage(const wchar_t* pszName, uint32_t nKind) : CSTabPage(pszName) { m_nClassID |= nKind; }

    // A page covers its whole area: this one with a flat grey.
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(58, 60, 64, 255));
        UpdateRectangle(wxRect(), true);
        return true;
    }
};

class CStandInFactory : public CPageFactory
{
public:
    // The calls, one entry each: "album", "start-album", "tools", "free-tools", "develop:<path>",
    // "project:<path>", "edit-plugin:<path>", "mask-plugin:<mode>", "crash".
    std::vector<std::string> m_rgCalls;
    bool m_bMakeAlbum = true;
    bool m_bAlbumStarts = true;
    bool m_bToolsStart = true;
    // Run inside the crash-recovery step (a modal question, for instance).
    std::function<void()> m_fnInCrashStep;

    CSTabPage* CreateAlbumPage(const wchar_t* pszName) override
    {
        m_rgCalls.push_back("album");
        return m_bMakeAlbum ? new CStandInPage(pszName, SPRITE_KIND_ALBUM_PAGE) : nullptr;
    }
    bool StartAlbum(CSTabPage* /*pAlbum*/, CRenderCore& /*window*/) override
    {
        m_rgCalls.push_back("start-album");
        return m_bAlbumStarts;
    }
    bool CreateTools() override
    {
        m_rgCalls.push_back("tools");
        return m_bToolsStart;
    }
    void FreeTools() override { m_rgCalls.push_back("free-tools"); }
    bool DevelopFile(const wxString& szPath) override
    {
        m_rgCalls.push_back("develop:" + szPath.ToStdString());
        return true;
    }
    bool LoadProject(const wxString& szPath) override
    {
        m_rgCalls.push_back("project:" + szPath.ToStdString());
        return true;
    }
    void OnEditPlugin(const wxString& szInputPath) override
    {
        m_rgCalls.push_back("edit-plugin:" + szInputPath.ToStdString());
    }
    void OnMaskPlugin(const wxString& /*szInputPath*/, int nStartMode) override
    {
        m_rgCalls.push_back("mask-plugin:" + std::to_string(nStartMode));
    }
    void CheckCrashFlags() override
    {
        m_rgCalls.push_back("crash");
        if (m_fnInCrashStep)
            m_fnInCrashStep();
    }
};
