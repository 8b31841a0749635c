// The editor page's direct commands as the router runs them: quarter turns and flips of the whole document (base layer
// current) and of one layer, four right turns giving the document back, a document transform failing half way put
// back from the copy, a turn the transform refuses changing nothing; automatic levels, contrast and white balance on
// the whole layer with their steps and records, and a failure changing nothing; deblurring without its network and
// with it, from the menu and from F2; smart erase with and without a selection; and undo of every command giving the
// document stream back byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditDirectCommands.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/Commands/DirectEditFixture.h"

namespace
{
using LOG = std::vector<std::string>;

// A canvas that is not square, so the turns show in its size.
constexpr uint32_t CANVAS_W = 24;
constexpr uint32_t CANVAS_H = 16;
// The floating layer of the two-layer document: 10 x 6 at (3, 2).
constexpr uint32_t LAYER_W = 10;
constexpr uint32_t LAYER_H = 6;
const CPointI LAYER_OFFSET(3, 2);

struct TURN_CASE
{
    uint32_t nCommand;
    uint16_t nStepID;
    const char* pszKey;
    bool (CSimpleTransform::*pfnDocument)(COVDoc*);
    bool (CSimpleTransform::*pfnImage)(CHalvicImage16*);
    bool bSwapsCanvas;
};

const TURN_CASE TURN_CASES[] = {
    {CMD_ROTATE_RIGHT, 2, "hisRR", &CSimpleTransform::RotateRight, &CSimpleTransform::RotateRight, true},
    {CMD_ROTATE_LEFT, 3, "hisRL", &CSimpleTransform::RotateLeft, &CSimpleTransform::RotateLeft, true},
    {CMD_FLIP_H, 4, "hisFH", &CSimpleTransform::FlipHorizon, &CSimpleTransform::FlipHorizon, false},
    {CMD_FLIP_V, 5, "hisFV", &CSimpleTransform::FlipVertical, &CSimpleTransform::FlipVertical, false},
};

void PrintTo(const TURN_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszKey;
}

class DirectEdit : public DirectEditFixture
{
protected:
    void TearDown() override
    {
        SetDocumentTransformRunner(nullptr);
        DirectEditFixture::TearDown();
    }
    // The two-layer document with a selection and two saved masks; the base layer current when asked.
    void OpenLayeredDocument(bool bBaseCurrent)
    {
        OpenPhoto(CANVAS_W, CANVAS_H);
        AddLayer(LAYER_W, LAYER_H, LAYER_OFFSET, /*nSeed=*/11);
        Select([](int x, int y) { return static_cast<uint8_t>((x * 13 + y * 29) & 0xFF); });
        AddMask(L"one", 0, 0, CANVAS_W, CANVAS_H, 0x5A);
        AddMask(L"two", 4, 3, 9, 5, 0xC3);
        Doc().SetCurLayer(bBaseCurrent ? 0 : 1);
        Doc().TakeContentChangedFlag();
    }
};

class DirectEditTurn : public DirectEdit, public ::testing::WithParamInterface<TURN_CASE>
{
};
} // namespace

TEST_P(DirectEditTurn, TheBaseLayerTurnsTheWholeDocumentAsOneReplayableStep)
{
    const TURN_CASE& c = GetParam();
    OpenLayeredDocument(/*bBaseCurrent=*/true);
    // What the document transform makes of a copy: every layer, the selection and the masks.
    COVDoc expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Doc()));
    CSimpleTransform transform;
    ASSERT_TRUE((transform.*c.pfnDocument)(&expected));
    const size_t nSteps = His().m_rgHeads.size();
    const COVLayer* pBase = Doc().GetLayer(0).get();

    Command(c.nCommand);

    const CSizeI expectedCanvas = c.bSwapsCanvas ? CSizeI(CANVAS_H, CANVAS_W) : CSizeI(CANVAS_W, CANVAS_H);
    EXPECT_EQ(expectedCanvas, Doc().m_sizeCavas);
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(pBase, Doc().GetLayer(0).get()) << "the layers stay the same objects";
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TestImages::ImagesNear(expected.GetLayer(i)->m_Bmp, Layer(i), 0));
        EXPECT_EQ(expected.GetLayer(i)->m_ptOffset, Doc().GetLayer(i)->m_ptOffset);
    }
    ASSERT_NE(nullptr, Doc().GetCurSelection());
    EXPECT_EQ(0, std::memcmp(expected.m_chSelection.m_pBits, Doc().m_chSelection.m_pBits,
                             expected.m_chSelection.m_nbyteSize));
    ASSERT_EQ(2u, Doc().m_rgpMasks.size());
    for (size_t i = 0; i < 2; ++i)
    {
        const SEL_MASK& want = *expected.m_rgpMasks[i];
        const SEL_MASK& got = *Doc().m_rgpMasks[i];
        EXPECT_EQ(want.m_ptOffset, got.m_ptOffset) << i;
        EXPECT_EQ(want.m_chMask.m_nWidth, got.m_chMask.m_nWidth) << i;
        EXPECT_EQ(0, std::memcmp(want.m_chMask.m_pBits, got.m_chMask.m_pBits, want.m_chMask.m_nbyteSize)) << i;
    }
    EXPECT_TRUE(Doc().TakeContentChangedFlag());

    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str(c.pszKey)), head.szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_EQ(0, head.nLayerIndex);
    EXPECT_EQ(1, head.bAutomation);
    EXPECT_EQ(c.nStepID, head.nParamType);
    EXPECT_EQ(0, head.nParamLen) << "no record";
    // The right turn of a pixel: result (x, y) is source (y, h - 1 - x) on the base layer.
    if (c.nCommand == CMD_ROTATE_RIGHT)
    {
        EXPECT_EQ(expected.GetLayer(0)->m_Bmp.GetPixel(5, 2), Layer(0).GetPixel(5, 2));
    }
}

TEST_P(DirectEditTurn, ALayerAboveTheBaseTurnsAloneAsALayerStep)
{
    const TURN_CASE& c = GetParam();
    OpenLayeredDocument(/*bBaseCurrent=*/false);
    CHalvicImage16 expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Layer(1)));
    CSimpleTransform transform;
    ASSERT_TRUE((transform.*c.pfnImage)(&expected));
    DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();

    Command(c.nCommand);

    EXPECT_TRUE(TestImages::ImagesNear(expected, Layer(1), 0));
    // Everything but that image is as it was: canvas, offset, the base layer, the selection and the masks.
    before.rgLayers[1].image = DOC_SNAPSHOT(Doc()).rgLayers[1].image;
    before.bChanged = 1;
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str(c.pszKey)), head.szName);
    EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
    EXPECT_EQ(1, head.nLayerIndex);
    EXPECT_EQ(Doc().GetLayer(1)->m_nLayerID, head.nLayerID);
    EXPECT_EQ(1, head.bAutomation);
    EXPECT_EQ(c.nStepID, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
}

TEST_P(DirectEditTurn, AFailingDocumentTransformIsPutBackFromTheCopyAndRecordsNothing)
{
    const TURN_CASE& c = GetParam();
    OpenLayeredDocument(/*bBaseCurrent=*/true);
    const std::vector<uint8_t> before = Stream(/*bWithMasks=*/true);
    const DOC_SNAPSHOT snapshot(Doc());
    const size_t nSteps = His().m_rgHeads.size();
    // The transform gets half way: the document is turned, a layer and the selection damaged, then it fails.
    SetDocumentTransformRunner([&](uint32_t nCommand, COVDoc* pDoc) {
        EXPECT_EQ(c.nCommand, nCommand);
        CSimpleTransform transform;
        EXPECT_TRUE((transform.*c.pfnDocument)(pDoc));
        CHalvicImage16& image = pDoc->GetLayer(1)->m_Bmp;
        std::fill(image.m_pBits, image.m_pBits + image.m_nWidth * image.m_nHeight, CPixel16(1, 2, 3, 4));
        pDoc->m_chSelection.Free();
        pDoc->m_rgpMasks.pop_back();
        return false;
    });

    Command(c.nCommand);

    EXPECT_EQ(before, Stream(/*bWithMasks=*/true)) << "the document stream is back byte for byte";
    const DOC_SNAPSHOT after(Doc());
    for (size_t i = 0; i < snapshot.rgLayers.size(); ++i)
        EXPECT_EQ(snapshot.rgLayers[i].pLayer, after.rgLayers[i].pLayer) << "layer " << i << " is the same object";
    EXPECT_EQ(nSteps, His().m_rgHeads.size()) << "nothing recorded";
}

TEST_P(DirectEditTurn, ATurnTheDocumentTransformRefusesLeavesEverythingAsItWasAndRecordsNothing)
{
    const TURN_CASE& c = GetParam();
    OpenLayeredDocument(/*bBaseCurrent=*/true);
    // The floating layer's place after any turn or mirror would leave the int range, so the transform refuses the
    // edit; it runs on the document itself, without a copy to fall back on.
    Doc().GetLayer(1)->m_ptOffset = CPointI(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
    const DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();

    Command(c.nCommand);

    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    EXPECT_EQ(nSteps, His().m_rgHeads.size()) << "nothing recorded";
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditTurn, ::testing::ValuesIn(TURN_CASES),
                         [](const ::testing::TestParamInfo<TURN_CASE>& info) { return info.param.pszKey; });

TEST_F(DirectEdit, FourRightTurnsGiveTheStartingDocumentByteForByte)
{
    OpenLayeredDocument(/*bBaseCurrent=*/true);
    const std::vector<uint8_t> before = Stream(/*bWithMasks=*/true);
    for (int i = 0; i < 4; ++i)
    {
        Command(CMD_ROTATE_RIGHT);
        if (i < 3)
        {
            EXPECT_NE(before, Stream(/*bWithMasks=*/true)) << "turn " << i;
        }
    }
    EXPECT_EQ(before, Stream(/*bWithMasks=*/true));
}

TEST_F(DirectEdit, FreeRotationIsNotATurn)
{
    OpenLayeredDocument(/*bBaseCurrent=*/true);
    const DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();
    // The router sends 10004 to the free-rotation dialog, never to OnRotate, which would not act on it either.
    ASSERT_NE(nullptr, CEditCommandRoutes::Find(CMD_ROTATE_FREE));
    EXPECT_STREQ("OnRotateCavas", CEditCommandRoutes::Find(CMD_ROTATE_FREE)->pszHandler);
    m_pPage->OnRotate(CMD_ROTATE_FREE);
    m_pPage->OnRotate(CMD_AUTO_LEVEL);
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    EXPECT_EQ(nSteps, His().m_rgHeads.size());
}

namespace
{
struct LEVEL_CASE
{
    const char* pszName;
    uint32_t nCommand;
    uint16_t nStepID;
    const char* pszKey;
    uint8_t nRecord;
    std::function<bool(const CHalvicImage16*, CHalvicImage16*)> fnAlgorithm;
};

const LEVEL_CASE LEVEL_CASES[] = {
    {"AutoLevel", CMD_AUTO_LEVEL, 13, "hisAutoLevel", 0,
     [](const CHalvicImage16* s, CHalvicImage16* d) { return CAutoLevel().AutoLevel(s, d, 2.0); }},
    {"AutoLevel16", CMD_AUTO_LEVEL_16, 13, "hisAutoLevel", 1,
     [](const CHalvicImage16* s, CHalvicImage16* d) { return CAutoLevel().AutoLevel16(s, d, 2.0); }},
    {"AutoContrast", CMD_AUTO_CONTRAST, 14, "hisAutoContrast", 0,
     [](const CHalvicImage16* s, CHalvicImage16* d) { return CAutoLevel().AutoContrast(s, d, 2); }},
    {"AutoContrast16", CMD_AUTO_CONTRAST_16, 14, "hisAutoContrast", 1,
     [](const CHalvicImage16* s, CHalvicImage16* d) { return CAutoLevel().AutoContrast16(s, d, 2); }},
};

void PrintTo(const LEVEL_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DirectEditLevel : public DirectEdit, public ::testing::WithParamInterface<LEVEL_CASE>
{
};

// A photo whose levels leave room to stretch: noise squeezed into 10000..50000.
void SqueezeLevels(CHalvicImage16& image)
{
    for (uint32_t i = 0; i < image.m_nWidth * image.m_nHeight; ++i)
    {
        CPixel16& px = image.m_pBits[i];
        px.r = static_cast<uint16_t>(10000 + px.r * 40000u / 65535);
        px.g = static_cast<uint16_t>(12000 + px.g * 30000u / 65535);
        px.b = static_cast<uint16_t>(15000 + px.b * 20000u / 65535);
    }
}
} // namespace

TEST_P(DirectEditLevel, TheWholeLayerChangesEvenWithASelectionAndTheStepStoresTheVariant)
{
    const LEVEL_CASE& c = GetParam();
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(LAYER_W, LAYER_H, LAYER_OFFSET, /*nSeed=*/5);
    SqueezeLevels(Layer(1));
    SelectRect(0, 0, 4, 4);
    CHalvicImage16 expected;
    ASSERT_TRUE(c.fnAlgorithm(&Layer(1), &expected));
    ASSERT_FALSE(TestImages::ImagesNear(expected, Layer(1), 0)) << "the photo gives the command work to do";
    const size_t nSteps = His().m_rgHeads.size();

    Command(c.nCommand);

    EXPECT_TRUE(TestImages::ImagesNear(expected, Layer(1), 0)) << "the whole layer, not the selected corner";
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str(c.pszKey)), head.szName);
    EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
    EXPECT_EQ(1, head.nLayerIndex);
    EXPECT_EQ(1, head.bAutomation);
    EXPECT_EQ(c.nStepID, head.nParamType);
    EXPECT_EQ(std::vector<uint8_t>{c.nRecord}, LastRecord());
}

TEST_P(DirectEditLevel, AFailureChangesAndRecordsNothing)
{
    const LEVEL_CASE& c = GetParam();
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(LAYER_W, LAYER_H, LAYER_OFFSET, /*nSeed=*/5);
    // A layer without pixels: the algorithm refuses it.
    Layer(1).Free();
    const DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();
    Command(c.nCommand);
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    EXPECT_EQ(nSteps, His().m_rgHeads.size());
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditLevel, ::testing::ValuesIn(LEVEL_CASES),
                         [](const ::testing::TestParamInfo<LEVEL_CASE>& info) { return info.param.pszName; });

TEST_F(DirectEdit, AutomaticWhiteBalanceChangesTheWholeLayerAsStepFifteenWithoutRecord)
{
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(LAYER_W, LAYER_H, LAYER_OFFSET, /*nSeed=*/9);
    SqueezeLevels(Layer(1));
    SelectRect(0, 0, 4, 4);
    // The reference (0, 0, 0, 0): the algorithm finds the grey itself.
    CHalvicImage16 expected;
    CPixel16 pxAutomatic(0, 0, 0, 0);
    CWhiteBalance balance;
    balance.m_pSrcImage = &Layer(1);
    balance.m_pDstImage = &expected;
    balance.m_pParam = &pxAutomatic;
    ASSERT_TRUE(balance.DoAlgorithm());
    ASSERT_FALSE(TestImages::ImagesNear(expected, Layer(1), 0));
    const size_t nSteps = His().m_rgHeads.size();

    Command(CMD_AUTO_WB);

    EXPECT_TRUE(TestImages::ImagesNear(expected, Layer(1), 0));
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str("menuColorAuto")), head.szName);
    EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
    EXPECT_EQ(1, head.nLayerIndex);
    EXPECT_EQ(1, head.bAutomation);
    EXPECT_EQ(15, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
}

namespace
{
// The resource folder of g_App points at a folder of the test's while it lives, with the log on into a file there.
// The folder reaches everything of the real resource folder (the dialog layouts among them) but its "NN" folder.
class CResourceFolderStandIn
{
public:
    explicit CResourceFolderStandIn(const CTempDir& dir)
        : m_szOldFolder(g_App.m_szResFolder), m_bOldLog(g_App.m_bLog), m_szLog(dir.File("trevix.log"))
    {
        const std::filesystem::path real(m_szOldFolder);
        for (const auto& entry : std::filesystem::directory_iterator(real))
            if (entry.path().filename() != "NN")
                std::filesystem::create_symlink(entry.path(), dir.File(entry.path().filename().string()));
        g_App.m_szResFolder = wxString(dir.Path() + "/").ToStdWstring();
        g_App.m_StringTab.AddString(L"logpath", wxString(m_szLog).wc_str());
        g_App.m_StringTab.Sort();
        g_App.m_bLog = true;
    }
    ~CResourceFolderStandIn()
    {
        g_App.m_bLog = m_bOldLog;
        g_App.m_szResFolder = m_szOldFolder;
    }
    CResourceFolderStandIn(const CResourceFolderStandIn&) = delete;
    CResourceFolderStandIn& operator=(const CResourceFolderStandIn&) = delete;

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> rg;
        std::ifstream in(m_szLog);
        for (std::string sz; std::getline(in, sz);)
            rg.push_back(sz);
        return rg;
    }

private:
    std::wstring m_szOldFolder;
    bool m_bOldLog;
    std::string m_szLog;
};
} // namespace

TEST_F(DirectEdit, DeblurringWithoutItsNetworkChangesAndRecordsNothingAndWritesOneLogLine)
{
    OpenPhoto(CANVAS_W, CANVAS_H);
    CTempDir dir;
    CResourceFolderStandIn resources(dir);
    const DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();

    m_pPage->OnDeblurring();

    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    EXPECT_EQ(nSteps, His().m_rgHeads.size());
    EXPECT_TRUE(m_host.m_rgCalls.empty()) << "no box";
    EXPECT_TRUE(m_pWorker->Jobs().empty()) << "no job";
    const std::vector<std::string> rgLines = resources.LogLines();
    ASSERT_EQ(1u, rgLines.size());
    EXPECT_NE(std::string::npos, rgLines[0].find("focus.nnm")) << rgLines[0];
}

TEST_F(DirectEdit, DeblurringWithItsNetworkRecordsAStepThatIsNotReplayableAndF2DoesTheSame)
{
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(/*w=*/4, /*h=*/4, CPointI(0, 0), /*nSeed=*/2);
    Doc().SetCurLayer(0);
    CTempDir dir;
    ASSERT_EQ(0, mkdir(dir.File("NN").c_str(), 0700));
    {
        std::ifstream in(TestEnv::SourceDir() + "/Resources/Data/NN/focus.nnm", std::ios::binary);
        std::ofstream out(dir.File("NN/focus.nnm"), std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(in.good() && out.good()) << "the network file was not copied";
    }
    CResourceFolderStandIn resources(dir);
    // The menu command, then the test shortcut (F2 with shift and control).
    const std::vector<std::function<void()>> rgStarts = {
        [this] { Command(CMD_DEBLUR); },
        [this] {
            m_h.Key(WXK_F2, /*bShift=*/true, /*bAlt=*/false, /*bCtrl=*/true);
            m_h.Pump();
        },
    };
    for (size_t i = 0; i < rgStarts.size(); ++i)
    {
        SCOPED_TRACE(i == 0 ? "menu" : "F2");
        CHalvicImage16 before;
        ASSERT_TRUE(before.DuplicateFrom(&Layer(0)));
        const size_t nSteps = His().m_rgHeads.size();
        ExpectProgressRun([](CProgDlg& box) { EXPECT_EQ(std::wstring(Str("menuDeblur")), box.GetTitle()); });
        rgStarts[i]();
        ExpectNoScriptLeft();
        EXPECT_FALSE(TestImages::ImagesNear(before, Layer(0), 0)) << "the network changed the photo";
        ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
        const HIS_HEAD& head = LastHead();
        EXPECT_EQ(std::wstring(Str("hisDeblur")), head.szName);
        EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
        EXPECT_EQ(0, head.nLayerIndex);
        EXPECT_EQ(0, head.bAutomation);
        EXPECT_EQ(0, head.nParamType);
        EXPECT_EQ(0, head.nParamLen);
    }
    // With its network found the command logs nothing of its own: only the progress box's dialog lines.
    for (const std::string& szLine : resources.LogLines())
        EXPECT_TRUE(szLine.find("Dialog opened: ") != std::string::npos ||
                    szLine.find("Preview ended: ") != std::string::npos ||
                    szLine.find("Dialog ended: ") != std::string::npos)
            << szLine;
}

TEST_F(DirectEdit, SmartEraseWithoutASelectionSaysSoAndChangesNothing)
{
    OpenPhoto(CANVAS_W, CANVAS_H);
    const DOC_SNAPSHOT before(Doc());
    const size_t nSteps = His().m_rgHeads.size();
    ExpectBox("message", CDialogSprite::ID_OK);
    Command(CMD_SMART_ERASE);
    ExpectNoScriptLeft();
    EXPECT_EQ((LOG{"box:" + wxString(Str("smartEraseNeedSelection")).ToStdString()}), m_host.m_rgCalls);
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
    EXPECT_EQ(nSteps, His().m_rgHeads.size());
}

TEST_F(DirectEdit, SmartEraseWithASelectionRunsTheViewsSmartErase)
{
    // Big enough for the fill's search blocks around the hole.
    OpenPhoto(/*w=*/48, /*h=*/32);
    SelectRect(20, 12, 6, 6);
    const size_t nSteps = His().m_rgHeads.size();
    ExpectProgressRun([](CProgDlg& box) { EXPECT_EQ(std::wstring(Str("selinpaint")), box.GetTitle()); });
    Command(CMD_SMART_ERASE);
    ExpectNoScriptLeft();
    ASSERT_EQ(1u, m_pWorker->Jobs().size());
    EXPECT_EQ(&Layer(0), m_pWorker->Jobs()[0].pSrc);
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hismarterase")), LastHead().szName);
    EXPECT_EQ(nullptr, Doc().GetCurSelection()) << "the view dropped the selection after the fill";
}

namespace
{
// Each command that records a step, on a two-layer document (current layer 1 unless the case says the base).
struct UNDO_CASE
{
    const char* pszName;
    uint32_t nCommand;
    bool bBaseCurrent;
    bool bProgressBox;
};

const UNDO_CASE UNDO_CASES[] = {
    {"RotateRightBase", CMD_ROTATE_RIGHT, true, false},  {"RotateLeftLayer", CMD_ROTATE_LEFT, false, false},
    {"FlipHBase", CMD_FLIP_H, true, false},              {"FlipVLayer", CMD_FLIP_V, false, false},
    {"AutoLevel", CMD_AUTO_LEVEL, false, false},         {"AutoLevel16", CMD_AUTO_LEVEL_16, false, false},
    {"AutoContrast", CMD_AUTO_CONTRAST, false, false},   {"AutoContrast16", CMD_AUTO_CONTRAST_16, true, false},
    {"AutoWB", CMD_AUTO_WB, false, false},               {"Sharpen", CMD_SHARPEN, false, true},
    {"SharpenTexture", CMD_SHARPEN_TEXTURE, true, true}, {"EdgeShrink", CMD_EDGE_SHRINK, false, true},
    {"Blur", CMD_BLUR, false, true},
};

void PrintTo(const UNDO_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DirectEditUndo : public DirectEdit, public ::testing::WithParamInterface<UNDO_CASE>
{
};
} // namespace

TEST_P(DirectEditUndo, GivesTheDocumentStreamBeforeTheCommandBackByteForByte)
{
    const UNDO_CASE& c = GetParam();
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(LAYER_W, LAYER_H, LAYER_OFFSET, /*nSeed=*/3);
    SqueezeLevels(Layer(1));
    Doc().SetCurLayer(c.bBaseCurrent ? 0 : 1);
    // The two-layer document is the step undo goes back to.
    ASSERT_TRUE(His().Backup(HIS_TYPE_DOCUMENT, 0, L"set up", false, 0, nullptr, 0));
    // The undo store's records keep the layers; the selection and the masks are not part of them.
    const std::vector<uint8_t> before = Stream(/*bWithMasks=*/false);
    const size_t nSteps = His().m_rgHeads.size();
    if (c.bProgressBox)
        ExpectProgressRun();
    Command(c.nCommand);
    ExpectNoScriptLeft();
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    ASSERT_NE(before, Stream(/*bWithMasks=*/false)) << "the command changed the document";
    Undo();
    EXPECT_EQ(before, Stream(/*bWithMasks=*/false));
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditUndo, ::testing::ValuesIn(UNDO_CASES),
                         [](const ::testing::TestParamInfo<UNDO_CASE>& info) { return info.param.pszName; });
