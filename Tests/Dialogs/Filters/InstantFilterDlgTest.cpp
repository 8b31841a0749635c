// The instant filter dialog on the headless window with a hand-stepped worker and a temp scheme folder: the parent
// path rule, the listing (no ".." at a root, ".." first one level down and back, folders before schemes by name
// without case, ".OVSCM" not listed, a file without steps left out, a failing thumbnail kept as the placeholder, an
// empty folder listing nothing), the preview of the selected scheme mixed by the amount, OK before any preview and
// after browsing on, and the step it records: the path as 4-byte characters with a zero, which the scheme runner
// replays to the same layer.
#include "Src/Dialogs/Filters/InstantFilterDlg.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

using namespace SchemeTestKit;
namespace fs = std::filesystem;

namespace
{
constexpr uint16_t STEP_FLIP_H = 4; // a step that runs on its own: the picture flipped left to right
// The layer is wider than it is high, so a result with its two sides swapped fails the size and
// pixel comparisons below.
constexpr int LAYER_WIDTH = 40;
constexpr int LAYER_HEIGHT = 24;

// The runner's nested-scheme folders for one test.
class CNestedFolders
{
public:
    // The folder list in force is copied in the initializer, before the body replaces it. Reading
    // it any later would save the new list and lose the old one.
    explicit CNestedFolders(const std::vector<std::string>& rg) : m_rgSaved(GetNestedSchemeFolders())
    {
        SetNestedSchemeFolders(rg);
    }
    // This also runs when a failed ASSERT returns early from the test body, so the changed folders
    // do not reach the tests that follow.
    ~CNestedFolders() { SetNestedSchemeFolders(m_rgSaved); }

private:
    std::vector<std::string> m_rgSaved;
};

// The window, a stepped worker, the host with a one-layer document and its history, and a scheme root folder.
class InstantFilterDlgTest : public ::testing::Test
{
protected:
    // The worker is given the address of the window inside m_env, and m_install the address of the
    // worker, so both targets must be constructed first. The order of the members below sees to
    // that.
    InstantFilterDlgTest() : m_worker(&m_env.m_h), m_install(&m_worker)
    {
        m_host.m_rcWork = wxRect(0, 0, 800, 600);
        auto pLayer = TestImages::Noise16(LAYER_WIDTH, LAYER_HEIGHT, /*nSeed=*/5);
        // EXPECT is used here because googletest's fatal ASSERT macros contain a return that a
        // constructor cannot hold. The image stays owned by pLayer, which frees it when the
        // constructor ends.
        EXPECT_EQ(1, m_doc.AddImageLayer(pLayer.get(), L"background", -1));
        // The history is created with the layer already in the document, so the tests count their
        // recorded steps from this state on.
        EXPECT_TRUE(m_history.Create(&m_doc));
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
        fs::create_directories(Root());
    }

    // The path ends in a separator, which the tests rely on when they append a bare name, as in
    // Root() + "Warm".
    std::string Root() const { return m_env.m_dir.File("Schemes/"); }
    std::wstring RootWide() const { return Wide(Root()); }

    // The root folders are set before Create, the same order as in the one test that gives two
    // roots itself. The result is Create's own, and the tests assert it before they run the
    // dialog.
    bool Open(CInstantFilterDlg& dlg)
    {
        dlg.SetRootFolders({RootWide()});
        return dlg.Create(CInstantFilterDlg::LAYOUT_NAME, wxRect());
    }

    // The names come back in the order of the dialog's entries, so comparing the whole vector
    // checks the sorting as well as which names are present.
    static std::vector<std::wstring> Names(const CInstantFilterDlg& dlg)
    {
        std::vector<std::wstring> rg;
        for (const auto& pEntry : dlg.GetEntries())
            rg.push_back(pEntry->m_szName);
        return rg;
    }

    // The position among the entries is also used as the item number in the list control, so the
    // two must stay in step. A name that is not listed gives -1.
    static int IndexOf(const CInstantFilterDlg& dlg, const std::wstring& szName)
    {
        const auto& rg = dlg.GetEntries();
        for (size_t i = 0; i < rg.size(); ++i)
            if (szName == rg[i]->m_szName)
                return static_cast<int>(i);
        return -1;
    }

    // The message is posted, not handled on the spot: the new folder can be read only after some
    // frames, which is why the scripts put Frames(2) behind it. The name must be listed, since -1
    // would turn into a huge unsigned item number.
    static void Activate(CInstantFilterDlg& dlg, const std::wstring& szName)
    {
        dlg.PostMessage(MSG_LIST_ACTIVATE, static_cast<uint64_t>(IndexOf(dlg, szName)), 0, &dlg.GetList());
    }

    // This acts on the list directly, yet the preview it leads to is looked for two frames later.
    // SELECT_REPLACE drops the former selection, so one item is selected at a time.
    static void Select(CInstantFilterDlg& dlg, const std::wstring& szName)
    {
        dlg.GetList().SelectItem(IndexOf(dlg, szName), CListSprite::SELECT_REPLACE);
    }

    // The layer as it was opened.
    std::unique_ptr<CHalvicImage16> Original()
    {
        // The noise is rebuilt from the same size and seed as in the constructor. Change the seed
        // in one place only and the comparisons with the opened layer fail.
        return TestImages::Noise16(LAYER_WIDTH, LAYER_HEIGHT, /*nSeed=*/5);
    }

    // The declaration order matters: members are built from top to bottom and destroyed in
    // reverse, so m_install goes before the worker it points to, and the worker before the window
    // it uses.
    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
};

using TestImages::SameImages;

// The flip works in place, so it is done on a duplicate and the caller's image stays as it is.
// Calling the transform directly gives an expected picture that does not pass through the scheme
// runner.
std::unique_ptr<CHalvicImage16> Flipped(const CHalvicImage16& image)
{
    auto p = std::make_unique<CHalvicImage16>();
    p->DuplicateFrom(&image);
    CSimpleTransform().FlipHorizon(p.get());
    return p;
}

// ==================================================================== the parent path

TEST(SchemeParentFolder, CutsAfterTheSecondToLastSeparator)
{
    // A separator at the very end is passed over and the path is cut after the one before it: in
    // "/a/" the last one is skipped and the cut falls after the first, leaving "/". The results
    // that were cut keep their final separator, so they can serve as input again.
    const struct
    {
        const wchar_t* pszFolder;
        const wchar_t* pszParent;
    } rgCases[] = {
        {L"/usr/share/Schemes/Warm/", L"/usr/share/Schemes/"},
        {L"/usr/share/Schemes/Warm", L"/usr/share/Schemes/"}, // no final separator: the last name goes
        {L"/a/", L"/"},
        {L"/", L"/"},                                         // the root stays
        {L"C:\\Schemes\\Warm\\", L"C:\\Schemes\\"},           // every separator the rule names counts
        {L"C:Warm", L"C:"},
        {L"Warm/", L"Warm/"},                                 // nothing before the name: the path whole
        {L"Warm", L"Warm"},
        {L"", L""},
    };
    // The input folder is streamed into the message, so a failure tells which row of the table it
    // came from.
    for (const auto& c : rgCases)
        EXPECT_EQ(c.pszParent, SchemeParentFolder(c.pszFolder)) << wxString(c.pszFolder);
}

// ==================================================================== the listing

TEST_F(InstantFilterDlgTest, TheRootListsFoldersThenSchemesByNameAndLeavesOutWhatIsNoScheme)
{
    fs::create_directories(Root() + "Warm");
    // The leading space belongs to the folder's name and must come through to the list unchanged.
    fs::create_directories(Root() + " Early");
    fs::create_directories(Root() + ".hidden");
    WriteScheme(Root() + "b.ovscm", {Step(STEP_FLIP_H)});
    WriteScheme(Root() + "A.ovscm", {Step(STEP_FLIP_H), Step(STEP_FLIP_H)});
    WriteScheme(Root() + "caps.OVSCM", {Step(STEP_FLIP_H)});
    WriteScheme(Root() + ".secret.ovscm", {Step(STEP_FLIP_H)});
    // The content is a valid scheme, so it can be left out of the list for its file name alone.
    WriteScheme(Root() + "notes.txt", {Step(STEP_FLIP_H)});
    WriteScheme(Root() + "empty.ovscm", {});
    // The link leads to a scheme that is itself listed, yet it is expected to be missing. Making
    // it must succeed, or its absence from the list would prove nothing.
    ASSERT_EQ(0, symlink((Root() + "b.ovscm").c_str(), (Root() + "link.ovscm").c_str()));
    // A step the runner cannot run: the scheme is listed, its thumbnail is not made.
    WriteScheme(Root() + "fails.ovscm", {Step(999)});

    CInstantFilterDlg dlg;
    ASSERT_TRUE(Open(dlg));
    m_env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        // Eleven names were written to the folder and five are listed. "Warm" stands before "A"
        // because folders come first, whatever their letters.
        EXPECT_EQ(std::vector<std::wstring>({L" Early", L"Warm", L"A", L"b", L"fails"}), Names(dlg));
        CListSprite& list = dlg.GetList();
        ASSERT_EQ(5, list.GetItemCount());
        EXPECT_EQ(CListSprite::SHOW_ICONS, list.GetShowMode());
        // Width and height are compared first, and && stops there when they differ, so memcmp does
        // not read a's byte count from a picture of another size.
        auto same = [](const CHalvicImage8& a, const CHalvicImage8& b) {
            return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
                   std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
        };
        EXPECT_TRUE(same(dlg.GetFolderThumb(), list.GetItem(0)->m_bmpThumbnail));
        EXPECT_TRUE(same(dlg.GetUnknownThumb(), list.GetItem(4)->m_bmpThumbnail)) << "a failing scheme keeps it";
        // A scheme's thumbnail is its effect on the 200-pixel copy: "b" flips it.
        const CHalvicImage16& source = dlg.GetThumbSource();
        EXPECT_EQ(200u, source.m_nWidth);
        // Multiplying first keeps the integer division exact: 200 * 24 is 4800, and 4800 / 40
        // gives 120 rows. Dividing 24 by 40 first would give 0.
        EXPECT_EQ(200u * LAYER_HEIGHT / LAYER_WIDTH, source.m_nHeight);
        CHalvicImage8 expected;
        // The picture is flipped in 16 bits and reduced to 8 bits afterwards, so the comparison
        // covers the conversion too. Item 3 is "b", after two folders and "A".
        ASSERT_TRUE(Flipped(source)->To8Bit(&expected, 1));
        EXPECT_TRUE(same(expected, list.GetItem(3)->m_bmpThumbnail));
        // The list stands below control 1057 in the control column.
        const wxRect& rcTop = dlg.GetDlgItem(CInstantFilterDlg::IDC_LIST_TOP)->m_rectInParent;
        // The list keeps 10 pixels free at each side and ends 60 above the dialog's lower edge. If
        // the control above ended at y 100 in a dialog 600 high, the list would start at 110 and
        // be 600 - 60 - 110 = 430 high.
        EXPECT_EQ(wxRect(10, rcTop.y + rcTop.height + 10, dlg.GetOrgSize().x - 20,
                         dlg.m_rectInParent.height - 60 - (rcTop.y + rcTop.height + 10)),
                  list.m_rectInParent);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(InstantFilterDlgTest, ParentEntryAppearsOnlyBelowARootAndLeadsBack)
{
    // One call makes both levels, "Warm" and the folder inside it whose name starts with a space.
    fs::create_directories(Root() + "Warm/ deep");
    WriteScheme(Root() + "Warm/x.ovscm", {Step(STEP_FLIP_H)});
    WriteScheme(Root() + "top.ovscm", {Step(STEP_FLIP_H)});

    CInstantFilterDlg dlg;
    ASSERT_TRUE(Open(dlg));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("root",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(std::vector<std::wstring>({L"Warm", L"top"}), Names(dlg));
                                        Activate(dlg, L"Warm");
                                    })
                                .Frames(2)
                                .Do("one level down",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(RootWide() + L"Warm/", dlg.GetCurFolder());
                                        // A space sorts before the dot of "..": that folder comes first.
                                        EXPECT_EQ(std::vector<std::wstring>({L" deep", L"..", L"x"}), Names(dlg));
                                        // ".." is an ordinary entry with that name, so it is found
                                        // and activated in the same way as a folder.
                                        Activate(dlg, L"..");
                                    })
                                .Frames(2)
                                .Do("back at the root",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(RootWide(), dlg.GetCurFolder());
                                        EXPECT_EQ(std::vector<std::wstring>({L"Warm", L"top"}), Names(dlg));
                                        // A folder that cannot be opened leaves the list as it was.
                                        dlg.OnChangeFolder(RootWide() + L"gone/");
                                        // OnChangeFolder was called directly, not posted, so its
                                        // effect on the list can be checked at once without
                                        // waiting for frames.
                                        EXPECT_EQ(std::vector<std::wstring>({L"Warm", L"top"}), Names(dlg));
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(InstantFilterDlgTest, TheRootShowsEveryRootFolderAndAnEmptyOneListsNothing)
{
    const std::string szUser = m_env.m_dir.File("user/Schemes/");
    fs::create_directories(szUser);
    {
        // The first dialog lives in its own block and is gone before the scheme files are written,
        // so the second one starts from a fresh listing.
        CInstantFilterDlg dlg;
        ASSERT_TRUE(Open(dlg));
        m_env.m_h.RunModal(dlg, CModalScript().Do("empty", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_TRUE(dlg.GetEntries().empty());
            EXPECT_EQ(0, dlg.GetList().GetItemCount());
        }).Click(CDialogSprite::ID_CANCEL));
    }
    WriteScheme(Root() + "program.ovscm", {Step(STEP_FLIP_H)});
    WriteScheme(szUser + "mine.ovscm", {Step(STEP_FLIP_H)});
    CInstantFilterDlg dlg;
    // Open would set a single root, so this dialog is set up by hand with two.
    dlg.SetRootFolders({RootWide(), Wide(szUser)});
    ASSERT_TRUE(dlg.Create(CInstantFilterDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("both", [&](CSpriteHarness&, CPopupSprite&) {
        // "mine" lies in the second root and still comes first: the schemes of both roots are
        // merged and sorted by name, not grouped by root.
        EXPECT_EQ(std::vector<std::wstring>({L"mine", L"program"}), Names(dlg));
    }).Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== preview and OK

TEST_F(InstantFilterDlgTest, TheSliderPreviewsAgainAndAtFullAmountTheSchemeShowsUnmixed)
{
    WriteScheme(Root() + "flip.ovscm", {Step(STEP_FLIP_H)});
    auto pOriginal = Original();
    auto pFlipped = Flipped(*pOriginal);
    CInstantFilterDlg dlg;
    ASSERT_TRUE(Open(dlg));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("select",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The job list must be empty here so that the count of one in the next
                         // step can be put down to the selection.
                         EXPECT_TRUE(m_worker.Jobs().empty()) << "nothing previews before a scheme is chosen";
                         Select(dlg, L"flip");
                     })
                 .Frames(2)
                 .Do("full amount",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         ASSERT_EQ(1u, m_worker.Jobs().size());
                         ASSERT_TRUE(m_worker.RunToEnd());
                         EXPECT_TRUE(SameImages(*pFlipped, *m_doc.GetCurImage()));
                         auto* pSlider =
                             dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(CInstantFilterDlg::IDC_AMOUNT));
                         ASSERT_TRUE(pSlider);
                         // The slider opens at 100, which explains the unmixed result just
                         // checked, and its range starts at 1, so an amount of zero is out of its
                         // reach.
                         EXPECT_EQ(100, pSlider->GetRawValue());
                         EXPECT_EQ(1, pSlider->GetMin());
                         // With bNotify true the change is reported to the dialog, which is what
                         // starts the second preview.
                         pSlider->SetValue(50, /*bNotify=*/true);
                     })
                 .Frames(2)
                 .Do("half",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Jobs already run stay in the list, so the size counts the previews
                         // since the start: one for the selection, one for the slider.
                         ASSERT_EQ(2u, m_worker.Jobs().size());
                         ASSERT_TRUE(m_worker.RunToEnd());
                         // Red, green and blue halfway between the layer and its flipped copy (integer division).
                         const CPixel16 a = pOriginal->GetPixel(3, 2), b = pFlipped->GetPixel(3, 2);
                         const CPixel16 c = m_doc.GetCurImage()->GetPixel(3, 2);
                         // The sum is made before the division, which then cuts off: for 100 in
                         // the layer and 301 in the flipped copy, (15050 + 5000) / 100 gives 200,
                         // not 200.5.
                         EXPECT_EQ((b.r * 50 + a.r * 50) / 100, c.r);
                         EXPECT_EQ((b.g * 50 + a.g * 50) / 100, c.g);
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*pOriginal, *m_doc.GetCurImage())) << "Cancel gives the layer back";
}

TEST_F(InstantFilterDlgTest, OKBeforeAnyPreviewDoesNothingAndAfterBrowsingOnAppliesThePreviewedScheme)
{
    fs::create_directories(Root() + "More");
    WriteScheme(Root() + "flip.ovscm", {Step(STEP_FLIP_H)});
    // Two flips cancel out. If OK applied this scheme in place of "flip", the layer would equal
    // the original and the comparison after the run would fail.
    WriteScheme(Root() + "twice.ovscm", {Step(STEP_FLIP_H), Step(STEP_FLIP_H)});
    auto pOriginal = Original();
    CInstantFilterDlg dlg;
    ASSERT_TRUE(Open(dlg));
    // The count is taken before the run, so the check below holds whatever steps the history
    // already has.
    const size_t nHeads = m_history.m_rgHeads.size();
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Click(CDialogSprite::ID_OK)
                 .Frames(2)
                 .Do("still open",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // An end code of 0 means the dialog has not been closed: the OK click had
                         // no previewed scheme to apply.
                         EXPECT_EQ(0, dlg.GetEndCode());
                         Select(dlg, L"flip");
                     })
                 .Frames(2)
                 .Do("previewed, then a folder selected and opened",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The preview has to finish before the script browses on. After that the
                         // list no longer holds "flip", so OK must work from what was previewed
                         // and not from the current selection.
                         ASSERT_TRUE(m_worker.RunToEnd());
                         Select(dlg, L"More");
                         Activate(dlg, L"More");
                     })
                 .Frames(2)
                 .Do("in the folder", [&](CSpriteHarness&, CPopupSprite&) {
                     EXPECT_EQ(std::vector<std::wstring>({L".."}), Names(dlg));
                 })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    EXPECT_TRUE(SameImages(*Flipped(*pOriginal), *m_doc.GetCurImage()));
    // Exactly one step is added. This must be an ASSERT because back() on an empty vector is
    // undefined.
    ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_STREQ(L"flip", head.szName) << "the scheme's own name";
    EXPECT_EQ(CInstantFilterDlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    const std::wstring szPath = RootWide() + L"flip.ovscm";
    // The final zero counts as a character, and each takes 4 bytes: a path of 20 characters gives
    // 21 * 4 = 84 bytes.
    ASSERT_EQ(int32_t((szPath.size() + 1) * 4), head.nParamLen);
    ASSERT_NE(nullptr, head.GetParam());
    EXPECT_EQ(PathBytes(Root() + "flip.ovscm"),
              std::vector<uint8_t>(head.GetParam(), head.GetParam() + head.nParamLen));

    // The step replayed through the scheme runner gives the same layer.
    CNestedFolders folders({Root()});
    // The recorded bytes go unchanged into a step with the dialog's id, so the runner has to find
    // the scheme from them alone, with Root() as its nested folder.
    auto pReplay = Scheme({Step(CInstantFilterDlg::STEP_ID,
                                std::vector<uint8_t>(head.GetParam(), head.GetParam() + head.nParamLen))});
    CAutomationScheme runner;
    CHalvicImage16 replayed;
    // The replay starts from the original noise. The document's layer is already flipped, and a
    // second flip would turn it back.
    runner.m_pSrcImage = pOriginal.get();
    runner.m_pDstImage = &replayed;
    runner.m_pParam = pReplay.get();
    ASSERT_TRUE(runner.DoAlgorithm());
    EXPECT_TRUE(SameImages(replayed, *m_doc.GetCurImage()));
}

TEST_F(InstantFilterDlgTest, AMixedResultIsRecordedButNotReplayable)
{
    WriteScheme(Root() + "flip.ovscm", {Step(STEP_FLIP_H)});
    CInstantFilterDlg dlg;
    ASSERT_TRUE(Open(dlg));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("half",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // The amount is set without a notification and before a
                                        // scheme is selected, so the preview that follows the
                                        // selection is mixed at 50 from the start.
                                        dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(CInstantFilterDlg::IDC_AMOUNT))
                                            ->SetValue(50, /*bNotify=*/false);
                                        Select(dlg, L"flip");
                                    })
                                .Frames(2)
                                .Do("run", [&](CSpriteHarness&, CPopupSprite&) { m_worker.RunToEnd(); })
                                .Click(CDialogSprite::ID_OK));
    // The preview was run before the OK click, since OK without one records nothing. The check
    // also guards the two calls of back() below.
    ASSERT_FALSE(m_history.m_rgHeads.empty());
    EXPECT_STREQ(L"flip", m_history.m_rgHeads.back().szName);
    EXPECT_EQ(0, m_history.m_rgHeads.back().bAutomation) << "a replay would run the scheme unmixed";
}

TEST(InstantFilterStepBytes, ThePathAsFourByteLittleEndianUnitsWithAZero)
{
    // Five characters and the zero make six units, or 24 bytes. The last character, U+1F600, lies
    // beyond 16 bits and still takes one unit, written low byte first as 00 F6 01 00.
    const std::vector<uint8_t> rg = CInstantFilterDlg::StepBytes(L"/s/\u00e9\U0001F600");
    const std::vector<uint8_t> expected = {'/', 0, 0, 0, 's', 0, 0, 0, '/', 0, 0, 0, 0xE9, 0, 0, 0,
                                           0x00, 0xF6, 0x01, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, rg);
    // An empty path still yields its closing zero, which is one unit of 4 bytes.
    EXPECT_EQ(4u, CInstantFilterDlg::StepBytes(L"").size());
}
} // namespace
