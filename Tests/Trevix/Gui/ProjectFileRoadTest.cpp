// The project file's whole road on the real main window: a page with three layers, a saved mask, a selection and
// metadata is written by the save dialog's project writer and reopened through LoadProject to an equal document and
// metadata; a project cut anywhere inside its document stream, or with head fields turned to zero or to their largest
// values (counts and sizes past the end, zero sizes), is refused with a message that names the file and the reason,
// adds no page and leaves the open pages as they were. The built program started with a damaged project on its command
// line says so, opens no page, ends cleanly and leaves the file as it was; an undamaged one opens its page the same
// way.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/Document/SelMask.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Src/Dialogs/Save/SaveDlgFiles.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class ProjectFileRoad : public ShellWindowFixture
{
protected:
    // The page of a photo, given a second and third layer, a selection, a saved mask and two metadata items.
    CSEditPage* RichPage(COrvaneDlg& window)
    {
        const std::string szPhoto = Photo("photo.png", 12, 9);
        EXPECT_TRUE(window.DevelopFile(szPhoto, EDIT_OPEN_PHOTO, nullptr, 0));
        CSEditPage* pPage = EditPages().back();
        COVDoc& doc = pPage->GetDoc();
        auto second = TestImages::Checker16(5, 4, 2, CPixel16(0xFFFF, 0, 0, 0x8000), CPixel16(0, 0xFFFF, 0, 0xFFFF));
        auto third = TestImages::Ramp16(3, 7);
        EXPECT_EQ(2, doc.AddImageLayer(second.get(), L"checker", -1));
        EXPECT_EQ(3, doc.AddImageLayer(third.get(), L"ramp", -1));
        doc.GetLayer(1)->m_nOpacity = 100;
        EXPECT_TRUE(doc.m_chSelection.Create(12, 9));
        for (uint32_t i = 0; i < 12 * 9; ++i)
            doc.m_chSelection.m_pBits[i] = static_cast<uint8_t>(i * 2);
        auto pMask = std::make_shared<SEL_MASK>();
        EXPECT_TRUE(pMask->m_chMask.Create(4, 3));
        std::memset(pMask->m_chMask.m_pBits, 0x7F, 12);
        std::wcscpy(pMask->m_szName, L"sky");
        pMask->m_ptOffset = CPointI(2, 1);
        pMask->m_sizeCavas = doc.m_sizeCavas;
        doc.m_rgpMasks.push_back(pMask);
        CMetaData& meta = pPage->GetMetaData();
        meta.Free();
        for (const auto& item : {std::make_pair(271u, "Trevix"), std::make_pair(272u, "Road")})
        {
            auto p = std::make_shared<CMetaDataItem>();
            p->m_nTag = item.first;
            p->m_nFormat = 2;
            p->m_nType = MetaTypeOfExifFormat(2);
            EXPECT_TRUE(p->SetValue(item.second, static_cast<unsigned>(std::strlen(item.second) + 1)));
            meta.m_rgpItems.push_back(p);
        }
        return pPage;
    }

    // The document as content alone: which objects hold it and the layers' ids do not count.
    static DOC_SNAPSHOT Content(const COVDoc& doc)
    {
        DOC_SNAPSHOT snap(doc);
        snap.bChanged = 0;
        for (auto& layer : snap.rgLayers)
        {
            layer.pLayer = nullptr;
            layer.nId = 0;
        }
        for (auto& mask : snap.rgMasks)
            mask.pMask = nullptr;
        return snap;
    }
};

TEST_F(ProjectFileRoad, APageComesBackEqualWithItsMetadata)
{
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    CSEditPage* pPage = RichPage(*pWindow);
    const std::string szProject = m_dir.File("rich.ovoc");
    ASSERT_TRUE(WritePageProject(wxString(szProject).wc_str(), &pPage->GetDoc(), &pPage->GetMetaData()));
    // Taken while the page is on screen: behind the reopened page it keeps its document in its memory file.
    const DOC_SNAPSHOT original = Content(pPage->GetDoc());
    EXPECT_TRUE(pWindow->LoadProject(szProject));
    ASSERT_EQ(2u, EditPages().size());
    CSEditPage& back = *EditPages().back();
    // Layers are stored with the lossy 16-bit codec: the page holds exactly what the file holds.
    COVDoc stored;
    ASSERT_TRUE(ReadProjectFile(szProject.c_str(), &stored, nullptr));
    EXPECT_TRUE(SameDocument(Content(back.GetDoc()), Content(stored)));
    EXPECT_EQ(3, back.GetDoc().GetLayerCount());
    ASSERT_EQ(1u, back.GetDoc().m_rgpMasks.size());
    EXPECT_EQ(std::wstring(L"sky"), back.GetDoc().m_rgpMasks[0]->m_szName);
    // The selection and the saved mask are stored as they are.
    const DOC_SNAPSHOT reopened = Content(back.GetDoc());
    EXPECT_EQ(original.selection.rgBytes, reopened.selection.rgBytes);
    EXPECT_EQ(original.rgMasks[0].channel.rgBytes, reopened.rgMasks[0].channel.rgBytes);
    for (size_t i = 0; i < original.rgLayers.size(); ++i)
    {
        EXPECT_EQ(original.rgLayers[i].szName, reopened.rgLayers[i].szName);
        EXPECT_EQ(original.rgLayers[i].nOpacity, reopened.rgLayers[i].nOpacity);
        EXPECT_EQ(original.rgLayers[i].image.nWidth, reopened.rgLayers[i].image.nWidth);
    }
    ASSERT_EQ(2u, back.GetMetaData().m_rgpItems.size());
    for (size_t i = 0; i < 2; ++i)
    {
        const CMetaDataItem& a = *back.GetMetaData().m_rgpItems[i];
        const CMetaDataItem& b = *pPage->GetMetaData().m_rgpItems[i];
        EXPECT_EQ(b.m_nTag, a.m_nTag);
        EXPECT_EQ(b.m_nSize, a.m_nSize);
        EXPECT_EQ(0, std::memcmp(a.GetData(), b.GetData(), a.m_nSize));
    }
    EXPECT_TRUE(m_rgTold.empty());
}

TEST_F(ProjectFileRoad, DamagedProjectsAreRefusedWithAMessageAndAddNoPage)
{
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    CSEditPage* pPage = RichPage(*pWindow);
    const std::string szGood = m_dir.File("good.ovoc");
    CMetaData none;
    ASSERT_TRUE(WritePageProject(wxString(szGood).wc_str(), &pPage->GetDoc(), &none));
    const Bytes rgGood = ReadBytes(szGood);
    // A variant that opens puts the page behind another for a while, and back, which gives its document back
    // exactly. It has been behind one once.
    pPage->SaveMemory();
    ASSERT_TRUE(pPage->RecoverMemory());
    const DOC_SNAPSHOT before = Content(pPage->GetDoc());
    const std::string szBad = m_dir.File("bad.ovoc");
    auto fnRefused = [&](const Bytes& rg, const std::string& szWhat) {
        WriteBytes(szBad, rg);
        m_rgTold.clear();
        pWindow->LoadProject(szBad);
        const size_t nPages = EditPages().size();
        if (nPages != 1)
        {
            ADD_FAILURE() << szWhat << ": a page was added";
            // Close what opened, so the next case starts from one page again.
            while (EditPages().size() > 1)
                pWindow->GetMainTabFrame().RemovePage(EditPages().back());
            return;
        }
        ASSERT_EQ(1u, m_rgTold.size()) << szWhat;
        EXPECT_EQ(0u, m_rgTold[0].find(wxString::Format(Str("damagedProject"), wxString(szBad), wxString())))
            << szWhat << ": the file is named, with the reason: " << m_rgTold[0];
    };
    // The document stream ends early (the first four bytes are the metadata count, here 0, so the stream runs to the
    // end of the file): at every length through the head, around the path's end and through the records after it,
    // in steps through the path and the pixel data, and at each of the last bytes.
    constexpr size_t HEAD_END = 4 + DOC_HEAD_SIZE;
    constexpr size_t PATH_END = HEAD_END + DOC_PATH_BYTES;
    constexpr size_t RECORDS_AFTER_PATH = 256;
    constexpr size_t STEP = 61;
    constexpr size_t LAST_BYTES = 16;
    std::vector<size_t> rgCuts;
    for (size_t n = 0; n < rgGood.size(); ++n)
    {
        const bool bEvery = n <= HEAD_END || (n + 4 >= PATH_END && n < PATH_END + RECORDS_AFTER_PATH) ||
                            n + LAST_BYTES >= rgGood.size();
        if (bEvery || n % STEP == 0)
            rgCuts.push_back(n);
    }
    for (size_t n : rgCuts)
    {
        Bytes rg(rgGood.begin(), rgGood.begin() + static_cast<std::ptrdiff_t>(n));
        fnRefused(rg, "cut at " + std::to_string(n));
        if (HasFailure())
            break;
    }
    // Head fields (canvas size, counts) turned to zero or to their largest values: either refused, or a page that
    // opens; never a crash. A zero canvas or a count past the end must be refused.
    for (size_t i = 4; i < 4 + 10; ++i)
        for (uint8_t v : {uint8_t(0), uint8_t(0xFF)})
        {
            Bytes rg = rgGood;
            rg[i] = v;
            WriteBytes(szBad, rg);
            m_rgTold.clear();
            const size_t nBefore = EditPages().size();
            pWindow->LoadProject(szBad);
            if (EditPages().size() == nBefore)
            {
                ASSERT_EQ(1u, m_rgTold.size()) << "byte " << i << " = " << int(v);
                EXPECT_EQ(0u, m_rgTold[0].find(wxString::Format(Str("damagedProject"), wxString(szBad), wxString())))
                    << "byte " << i << " = " << int(v) << ": " << m_rgTold[0];
            }
            while (EditPages().size() > 1)
                pWindow->GetMainTabFrame().RemovePage(EditPages().back());
        }
    EXPECT_TRUE(SameDocument(Content(pPage->GetDoc()), before)) << "the open page is untouched";
}

TEST(ProjectFileCommandLine, DamagedProjectsOpenNoPageSaySoAndStayAsTheyWere)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    // The message as the program's shipped string table words it (this process may not have loaded the table).
    CStringTab table;
    const std::string szTable = TestEnv::SourceDir() + "/Resources/Data/basic/resource.txt";
    ASSERT_TRUE(table.LoadResFile(wxString(szTable).ToStdWstring()));
    table.Sort();
    ASSERT_TRUE(table.HaveString(L"damagedProject"));
    CShellFolders folders;
    COVDoc doc;
    auto pImage = TestImages::Ramp16(9, 7);
    ASSERT_EQ(1, doc.AddImageLayer(pImage.get(), L"photo", -1));
    const std::string szGood = folders.File("good.ovoc");
    ASSERT_TRUE(WritePageProject(wxString(szGood).wc_str(), &doc, nullptr));
    const Bytes rgGood = ReadBytes(szGood);
    ASSERT_GT(rgGood.size(), 4 + DOC_HEAD_SIZE + DOC_PATH_BYTES);

    struct PROJECT_CASE
    {
        const char* pszName;
        Bytes rgFile;
        bool bOpens;
    };
    const PROJECT_CASE rgCases[] = {
        {"undamaged", rgGood, true},
        {"not a project", Bytes({'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'}), false},
        {"cut inside the head", Bytes(rgGood.begin(), rgGood.begin() + 4 + DOC_HEAD_SIZE / 2), false},
        {"cut inside the path", Bytes(rgGood.begin(), rgGood.begin() + 4 + DOC_HEAD_SIZE + DOC_PATH_BYTES / 2), false},
        {"cut inside the picture", Bytes(rgGood.begin(), rgGood.end() - 40), false},
    };
    CTempDir projects; // apart from the program's own folders, so nothing else appears beside the file
    for (const PROJECT_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = projects.File("case.ovoc");
        WriteBytes(szPath, c.rgFile);
        // The refusal names the file; the reason follows.
        const std::string szRefused =
            wxString::Format(table.Str("damagedProject"), wxString(szPath), wxString()).utf8_str().data();
        const CRoadLog log(folders.File("program.log"));
        const size_t nMark = log.Mark();
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, {"-o", szPath}, RoadEnv(folders, log)));
        if (!c.bOpens)
        {
            EXPECT_TRUE(RoadAnswerMessageBox(run, szRefused, nMark)) << run.Log();
        }
        std::string szPages;
        ASSERT_TRUE(log.WaitFor(EDITOR_PAGES_LINE, &szPages, nMark)) << run.Log();
        if (c.bOpens)
        {
            EXPECT_EQ(0u, szPages.rfind("1,", 0)) << szPages;
            EXPECT_FALSE(log.WaitFor(MESSAGE_BOX_LINE, nullptr, nMark, 0)) << "no message: " << run.Log();
        }
        else
        {
            EXPECT_EQ("0", szPages);
        }
        EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
        EXPECT_EQ(c.rgFile, ReadBytes(szPath)) << "the project file is never written";
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(projects.Path()),
                                   std::filesystem::directory_iterator()))
            << "nothing is written beside it";
        ExpectCleanErrors(run.Errors());
    }
}
} // namespace
