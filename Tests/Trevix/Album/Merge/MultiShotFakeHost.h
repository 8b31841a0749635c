// A window stand-in for the multi-shot commands: a photo-list selection, thumbnails and previews by path (a missing
// path fails to load), same-photo answers by path, scripted answers to questions, and a record of every message,
// busy change, progress value, alignment run and opened result. Loads the program's string table once, so the
// texts shown are the shipped ones.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Tests/Common/TestEnv.h"

// The shipped string table in g_App, loaded once a process.
inline void LoadShippedTexts()
{
    static const bool bLoaded = [] {
        const std::string sz = TestEnv::SourceDir() + "/Resources/Data/basic/resource.txt";
        const bool bOk = g_App.m_StringTab.LoadResFile(std::wstring(sz.begin(), sz.end()));
        g_App.m_StringTab.Sort();
        return bOk;
    }();
    ASSERT_TRUE(bLoaded);
}

inline MULTI_SHOT Shot(const std::wstring& szName, int nKind = 1, const std::wstring& szFolder = L"/photos/")
{
    MULTI_SHOT shot;
    shot.szName = szName;
    shot.szPath = szFolder + szName + (nKind == CMultiShotMerge::KIND_FOLDER ? L"/" : L".jpg");
    shot.nKind = nKind;
    return shot;
}

class CFakeMultiShotHost : public CMultiShotHost
{
public:
    struct MESSAGE
    {
        std::string szKey;
        std::wstring szText;
        int nIcon = -1;
        int nButtons = -1;
        bool bBusyShown = false; // the busy indicator was shown while the box was up
    };
    struct OPENED
    {
        std::wstring szPath;
        std::wstring szDocPath;
        int nLayers = 0;
        int nCurLayer = -1;
        bool bChanged = true;
        CSizeI canvas;
        std::wstring szLayerName;
        uint8_t nFloating = 1;
        CPointI ptOffset;
        std::shared_ptr<CHalvicImage16> pImage = std::make_shared<CHalvicImage16>();
    };

    // --- What the window holds ---
    std::vector<MULTI_SHOT> rgList; // the selection, in list order
    std::map<std::wstring, std::shared_ptr<CHalvicImage8>> thumbs;   // by path
    std::map<std::wstring, std::shared_ptr<CHalvicImage8>> previews; // by path
    std::set<std::wstring> rgNotSame;   // paths whose thumbnail fails the same-photo test
    bool bRealSamePhotoTest = false;    // the base's same-photo test instead of rgNotSame
    int nAnswer = 5103;                 // the answer to every question (5103 yes, 5104 no)
    std::function<void()> fnDuringQuestion; // runs while a question is up (a list refresh, say)
    // The alignment: by default the base's (the real shake map on the calling thread); fnAlign replaces it.
    std::function<bool(CShakeMap&)> fnAlign;

    // --- What happened ---
    std::vector<MESSAGE> rgMessages;
    std::vector<std::wstring> rgThumbLoads, rgPreviewLoads, rgAlignTitles;
    std::vector<int> rgProgress;
    int nBusyShows = 0;
    bool bBusy = false;
    std::vector<OPENED> rgOpened;
    // The HDR dialog: how often it ran, what it got, and its answer.
    int nHDRDialogs = 0;
    std::vector<HDR_SHOT> rgHDRPhotos;
    std::wstring szHDRResultPath;
    bool bHDRDialogOK = true;
    std::function<void()> fnInHDRDialog; // runs when the dialog would load its photos
    // The stereo dialog: the pairs it was run on.
    std::vector<std::pair<MULTI_SHOT, MULTI_SHOT>> rgStereoPairs;

    std::vector<std::string> Keys() const
    {
        std::vector<std::string> rg;
        for (const MESSAGE& m : rgMessages)
            rg.push_back(m.szKey);
        return rg;
    }

    std::vector<MULTI_SHOT> SelectedShots() override { return rgList; }
    bool LoadThumb(const std::wstring& szPath, CHalvicImage8* pThumb) override
    {
        rgThumbLoads.push_back(szPath);
        return CopyOf(thumbs, szPath, pThumb);
    }
    bool LoadPreview(const std::wstring& szPath, CHalvicImage8* pImage) override
    {
        rgPreviewLoads.push_back(szPath);
        return CopyOf(previews, szPath, pImage);
    }
    bool IsSamePhoto(const CHalvicImage8& first, const CHalvicImage8& other, bool bSizeOnly) override
    {
        if (bRealSamePhotoTest)
            return CMultiShotHost::IsSamePhoto(first, other, bSizeOnly);
        m_bLastSizeOnly = bSizeOnly;
        return rgNotSame.count(m_szLastThumb) == 0;
    }
    int ShowMessage(const char* pszKey, const std::wstring& szText, int nIcon, int nButtons) override
    {
        rgMessages.push_back(MESSAGE{pszKey, szText, nIcon, nButtons, bBusy});
        if (nButtons != 5 /*MB_BUTTONS_YES_NO*/)
            return 5100;
        if (fnDuringQuestion)
            fnDuringQuestion();
        return nAnswer;
    }
    void ShowBusy(bool bShow) override
    {
        if (bShow)
            nBusyShows++;
        bBusy = bShow;
    }
    void SetBusyProgress(int nPercent) override { rgProgress.push_back(nPercent); }
    bool RunAlignment(CShakeMap& map, const std::wstring& szTitle) override
    {
        rgAlignTitles.push_back(szTitle);
        return fnAlign ? fnAlign(map) : CMultiShotHost::RunAlignment(map, szTitle);
    }
    bool OpenResult(const std::wstring& szPath, const COVDoc& doc) override
    {
        OPENED opened;
        opened.szPath = szPath;
        opened.szDocPath = doc.m_szPath;
        opened.nLayers = doc.GetLayerCount();
        opened.nCurLayer = doc.m_nCurLayer;
        opened.bChanged = doc.m_bChanged != 0;
        opened.canvas = doc.m_sizeCavas;
        if (opened.nLayers > 0)
        {
            const COVLayer& layer = *doc.GetLayer(0);
            opened.szLayerName = layer.m_szName;
            opened.nFloating = layer.m_bFloating;
            opened.ptOffset = layer.m_ptOffset;
            opened.pImage->DuplicateFrom(&layer.m_Bmp);
        }
        rgOpened.push_back(std::move(opened));
        return true;
    }

    bool RunHDRDialog(const std::vector<HDR_SHOT>& rgPhotos, const std::wstring& szResultPath) override
    {
        rgHDRPhotos = rgPhotos;
        szHDRResultPath = szResultPath;
        nHDRDialogs++;
        if (fnInHDRDialog)
            fnInHDRDialog();
        return bHDRDialogOK;
    }

    bool RunStereoDialog(const MULTI_SHOT& left, const MULTI_SHOT& right) override
    {
        rgStereoPairs.emplace_back(left, right);
        return true;
    }

    bool LastTestWasSizeOnly() const { return m_bLastSizeOnly; }

private:
    bool CopyOf(const std::map<std::wstring, std::shared_ptr<CHalvicImage8>>& images, const std::wstring& szPath,
                CHalvicImage8* pOut)
    {
        m_szLastThumb = szPath;
        const auto it = images.find(szPath);
        return it != images.end() && it->second && pOut->DuplicateFrom(it->second.get());
    }
    std::wstring m_szLastThumb;
    bool m_bLastSizeOnly = false;
};
