// The folder node and the reading of folders: what a read lists and counts, the shown names and photo counts, the
// cut path, the look-up of a path's node, the roots and the check marks.
#include "Src/Trevix/Album/Folder/FolderNode.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderRoots.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

using namespace FolderModelTest;

namespace
{
// An icon list of eight 1-pixel pictures, so the tests can tell which picture a node points to.
class CIcons
{
public:
    CIcons()
    {
        for (int i = 0; i < 8; i++)
        {
            CHalvicImage8 image;
            image.Create(1, 1);
            m_list.Add(&image);
        }
    }
    const CHalvicImageList* Get() const { return &m_list; }
    // Hands out the list's own pointer, so comparing it with a node's m_pIcon tells which index
    // the node was given.
    CHalvicImage8* operator[](int n) const { return m_list[unsigned(n)]; }

private:
    CHalvicImageList m_list;
};

std::wstring W(const std::string& sz)
{
    return WideFromFileName(sz);
}

// A root folder node for the folder (which gets a final "/"), under an invisible root.
struct ROOTED
{
    CFolderNode invisible;
    // Points into invisible's children, so it is usable only while the tree lives and its roots
    // are not set up again.
    CFolderNode* pRoot = nullptr;
};

void MakeRoot(ROOTED& tree, const std::string& szFolder, const CHalvicImageList* pIcons)
{
    // InitRootFolder also reads the root one level deep: afterwards the folder's own sub-folders
    // and photo count are known, but the sub-folders themselves are still unread.
    InitRootFolder(&tree.invisible, pIcons, {W(szFolder + "/")});
    // at() throws when no root was added, which ends the test instead of handing on a bad pointer.
    tree.pRoot = static_cast<CFolderNode*>(tree.invisible.m_rgChilds.at(0));
}

std::vector<std::wstring> ChildNames(const CFolderNode* pNode)
{
    std::vector<std::wstring> rg;
    // A node without a name is listed as empty text, so it shows up in a comparison instead of
    // crashing the test.
    for (const CTreeNode* p : pNode->m_rgChilds)
        rg.emplace_back(p->m_strName.m_pStr ? p->m_strName.m_pStr : L"");
    // The order in which a folder is read is not fixed, so the names are sorted before they are
    // compared with a literal list.
    std::sort(rg.begin(), rg.end());
    return rg;
}

CFolderNode* Child(CFolderNode* pNode, const std::wstring& szName)
{
    // Matches the shown name, not the sub-path. A name long enough to be cut for showing is
    // therefore not found by its full text; the result is then null.
    for (CTreeNode* p : pNode->m_rgChilds)
        if (p->m_strName.m_pStr && szName == p->m_strName.m_pStr)
            return static_cast<CFolderNode*>(p);
    return nullptr;
}

// Appends a sub-folder node by hand (no read), so a test can fix the listing order.
CFolderNode* AddChild(CFolderNode* pParent, const std::wstring& szName)
{
    auto* pNode = new CFolderNode;
    // The sub-path carries the final "/" and the shown name does not, the same form that a read
    // gives its nodes. Paths are the sub-paths joined from the root down, so a missing slash here
    // would run two names together.
    pNode->m_strSubPath = (szName + L"/").c_str();
    pNode->m_strName = szName.c_str();
    pNode->m_bFolder = 1;
    pNode->m_pParent = pParent;
    pParent->m_rgChilds.push_back(pNode);
    return pNode;
}
} // namespace

TEST(FolderNodeRead, ListsVisibleSubFoldersAndCountsPhotosSkippingHiddenEntriesAndLinks)
{
    CTempDir dir;
    const std::string d = dir.Path();
    MakeFile(d + "/a.jpg");
    // The upper-case extension must count like a lower-case one.
    MakeFile(d + "/b.PNG");
    MakeFile(d + "/raw.nef");
    MakeFile(d + "/notes.txt");
    MakeFile(d + "/.hidden.jpg");
    MakeFolder(d + "/.hiddendir");
    MakeFolder(d + "/sub1");
    MakeFolder(d + "/sub2");
    MakeFile(d + "/sub1/inner.jpg");
    MakeLink(d + "/sub1", d + "/linkdir");
    MakeLink(d + "/a.jpg", d + "/link.jpg");
    MakeFolder(d + "/folder.jpg"); // a folder named like a photo is a folder

    CIcons icons;
    ROOTED tree;
    // This is the one read under test; everything below looks at what it left in the tree.
    MakeRoot(tree, d, icons.Get());
    CFolderNode* pRoot = tree.pRoot;

    EXPECT_EQ(3, pRoot->m_nPhotoCount) << "a.jpg, b.PNG and raw.nef; not the link, the hidden file or the folder";
    EXPECT_EQ(icons[CFolderNode::ICON_PHOTO_FOLDER], pRoot->m_pIcon);
    EXPECT_EQ((std::vector<std::wstring>{L"folder.jpg", L"sub1", L"sub2"}), ChildNames(pRoot));
    for (CTreeNode* p : pRoot->m_rgChilds)
    {
        const auto* pChild = static_cast<CFolderNode*>(p);
        SCOPED_TRACE(std::string(FileNameFromWide(pChild->m_strName.m_pStr)));
        EXPECT_EQ(1, pChild->m_bFolder);
        EXPECT_EQ(pRoot, pChild->m_pParent);
        EXPECT_EQ(icons[CFolderNode::ICON_FOLDER], pChild->m_pIcon);
        EXPECT_TRUE(pChild->m_rgChilds.empty()) << "depth 1 reads only the node's own folder";
        // sub1 does hold inner.jpg, yet its count stays 0 until sub1 itself is read.
        EXPECT_EQ(0, pChild->m_nPhotoCount);
        EXPECT_EQ(std::wstring(pChild->m_strName.m_pStr) + L"/", pChild->m_strSubPath.m_pStr);
    }
}

TEST(FolderNodeRead, DepthReadsThatManyLevelsAndNothingBelowOne)
{
    CTempDir dir;
    MakeFolder(dir.File("a"));
    MakeFolder(dir.File("a/b"));
    MakeFolder(dir.File("a/b/c"));
    MakeFile(dir.File("a/b/p.jpg"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());

    // MakeRoot has already listed "a", so the one child must still be there after a read of depth
    // 0.
    SearchNode(tree.pRoot, 0, icons.Get());
    ASSERT_EQ(1u, tree.pRoot->m_rgChilds.size()) << "depth 0 changes nothing";

    // Depth 3 reads the root, then a, then a/b. That gives b its photo count and its child c,
    // while c is only listed.
    SearchNode(tree.pRoot, 3, icons.Get());
    CFolderNode* pA = Child(tree.pRoot, L"a");
    ASSERT_NE(nullptr, pA);
    CFolderNode* pB = Child(pA, L"b");
    ASSERT_NE(nullptr, pB);
    EXPECT_EQ(1, pB->m_nPhotoCount);
    CFolderNode* pC = Child(pB, L"c");
    ASSERT_NE(nullptr, pC);
    EXPECT_TRUE(pC->m_rgChilds.empty());
    SearchNode(nullptr, 1, icons.Get()); // nothing to read, no crash
}

TEST(FolderNodeRead, ReReadRebuildsChildrenAndKeepsThePhotoIconWithoutPhotos)
{
    CTempDir dir;
    MakeFile(dir.File("p.jpg"));
    MakeFolder(dir.File("old"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    ASSERT_EQ(icons[CFolderNode::ICON_PHOTO_FOLDER], tree.pRoot->m_pIcon);

    // The disk changes behind the tree's back: the only photo and "old" go, "new" comes. The next
    // read must replace the children, not add to them.
    std::remove(dir.File("p.jpg").c_str());
    rmdir(dir.File("old").c_str());
    MakeFolder(dir.File("new"));
    SearchNode(tree.pRoot, 1, icons.Get());
    EXPECT_EQ(0, tree.pRoot->m_nPhotoCount);
    EXPECT_EQ(icons[CFolderNode::ICON_PHOTO_FOLDER], tree.pRoot->m_pIcon) << "a read without photos keeps the icon";
    EXPECT_EQ(std::vector<std::wstring>{L"new"}, ChildNames(tree.pRoot));
}

TEST(FolderNodeRead, AFolderThatCannotBeOpenedLeavesNoChildren)
{
    CTempDir dir;
    MakeFolder(dir.File("gone"));
    MakeFolder(dir.File("gone/x"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    CFolderNode* pGone = Child(tree.pRoot, L"gone");
    ASSERT_NE(nullptr, pGone);
    // Gives "gone" a child while it still exists; otherwise the empty list after the failed read
    // would prove nothing.
    SearchNode(pGone, 1, icons.Get());
    ASSERT_EQ(1u, pGone->m_rgChilds.size());
    rmdir(dir.File("gone/x").c_str());
    rmdir(dir.File("gone").c_str());
    // The folder never held a photo, so its count is 0 already. The planted 7 shows that a failed
    // read resets the count.
    pGone->m_nPhotoCount = 7;
    SearchNode(pGone, 1, icons.Get());
    EXPECT_TRUE(pGone->m_rgChilds.empty());
    EXPECT_EQ(0, pGone->m_nPhotoCount);
}

TEST(FolderNodeRead, CountsAHundredPhotosAndShowsThemAsPlus)
{
    CTempDir dir;
    // 100 is the smallest count shown as "+", and the node itself must still hold the exact
    // number.
    for (int i = 0; i < 100; i++)
        MakeFile(dir.File("p" + std::to_string(i) + ".jpg"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    EXPECT_EQ(100, tree.pRoot->m_nPhotoCount);
    EXPECT_EQ(L"+", CFolderNode::PhotoCountText(tree.pRoot->m_nPhotoCount));
}

TEST(FolderNodeShown, PhotoCountTextFollowsTheHundredRule)
{
    // The cases sit on both sides of each edge: 0 and below give no text, 99 is the last count
    // written as a number and 100 the first that becomes "+".
    const struct
    {
        int nCount;
        const wchar_t* pszText;
    } cases[] = {{0, L""}, {-1, L""}, {1, L"1"}, {9, L"9"}, {10, L"10"}, {99, L"99"}, {100, L"+"}, {12345, L"+"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nCount);
        EXPECT_EQ(c.pszText, CFolderNode::PhotoCountText(c.nCount));
    }
}

TEST(FolderNodeShown, LongFolderNamesAreCutForShowingButNotInThePath)
{
    // 127 characters are the most a shown name may have. At 128 the name is cut to 125 and ".." is
    // added, which makes 127 again, and 200 gives the same length.
    const struct
    {
        size_t nLength;
        size_t nShown; // characters of the name shown before ".."; the whole name when equal
    } cases[] = {{127, 127}, {128, 125}, {130, 125}, {200, 125}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nLength);
        CTempDir dir;
        const std::string szName(c.nLength, 'n');
        MakeFolder(dir.File(szName));
        CIcons icons;
        ROOTED tree;
        MakeRoot(tree, dir.Path(), icons.Get());
        ASSERT_EQ(1u, tree.pRoot->m_rgChilds.size());
        auto* pChild = static_cast<CFolderNode*>(tree.pRoot->m_rgChilds[0]);
        const std::wstring szWide(c.nLength, L'n');
        const std::wstring szShown =
            c.nShown == c.nLength ? szWide : std::wstring(c.nShown, L'n') + L"..";
        EXPECT_EQ(szShown, pChild->m_strName.m_pStr);
        // The path must use all of szWide, since a cut name would not open the folder on disk.
        EXPECT_EQ(W(dir.Path()) + L"/" + szWide + L"/", pChild->GetPathText());
    }
}

TEST(FolderNodeShown, NamesThatAreNotUtf8KeepTheirBytesInThePath)
{
    CTempDir dir;
    for (const std::string& szName : AwkwardNames())
    {
        SCOPED_TRACE(szName);
        // The folder and the photo in it both carry the awkward name, so the conversion is tried
        // on a path part that has to be opened and on an entry that is read.
        const std::string szFolder = dir.File("f " + szName);
        MakeFolder(szFolder);
        MakeFile(szFolder + "/" + szName);
        CIcons icons;
        ROOTED tree;
        MakeRoot(tree, dir.Path(), icons.Get());
        // The root's read only listed this folder. The look-up has to open it by the converted
        // name to find the photo counted below.
        CFolderNode* pNode = LookIntoNode(&tree.invisible, W(szFolder), icons.Get());
        ASSERT_NE(nullptr, pNode);
        EXPECT_EQ(szFolder + "/", FileNameFromWide(pNode->GetPathText()));
        EXPECT_EQ(1, pNode->m_nPhotoCount) << "the folder was opened by its real name";
        // Removed before the next pass, so each pass reads a temp folder with a single awkward
        // name in it.
        std::remove((szFolder + "/" + szName).c_str());
        rmdir(szFolder.c_str());
    }
}

TEST(FolderNodePath, GetPathCutsAtTheBufferLessOne)
{
    CFolderNode invisible;
    CFolderNode* pRoot = AddChild(&invisible, L"/home/u");
    pRoot->m_strSubPath = L"/home/u/";
    CFolderNode* pChild = AddChild(pRoot, L"Pictures");
    const std::wstring szFull = L"/home/u/Pictures/";
    EXPECT_EQ(szFull, pChild->GetPathText());
    // The full path has 17 characters. A buffer of 5 gets "/hom" and returns 4; 18 is the first
    // size that holds the whole path with its terminator, and the sizes up to 20 must not change
    // the result.
    for (int n = 1; n <= int(szFull.size()) + 3; n++)
    {
        SCOPED_TRACE(n);
        // Filled with "#" and four characters longer than GetPath is told, so a write past the end
        // lands in memory the test owns and can be seen.
        std::wstring szBuffer(size_t(n) + 4, L'#');
        const int nEnd = pChild->GetPath(&szBuffer[0], n);
        const int nExpected = std::min(n - 1, int(szFull.size()));
        EXPECT_EQ(nExpected, nEnd);
        // c_str() makes the copy stop at the first zero. With "#" everywhere else, the texts are
        // equal only if GetPath wrote the terminator right after the cut path.
        EXPECT_EQ(szFull.substr(0, size_t(nExpected)), std::wstring(szBuffer.c_str()));
        EXPECT_EQ(L'#', szBuffer[size_t(n)]) << "nothing written past the n characters";
    }
    wchar_t c = L'#';
    EXPECT_EQ(0, pChild->GetPath(&c, 0));
    EXPECT_EQ(L'#', c) << "a buffer of 0 characters is not touched";
    EXPECT_EQ(L"/home/u/", pRoot->GetPathText()) << "a root's path is its own, the invisible root adds nothing";
}

TEST(FolderNodeLookup, APathWithOrWithoutTheFinalSlashFindsItsFolderBeforeALongerSibling)
{
    CTempDir dir;
    MakeFolder(dir.File("a"));
    MakeFolder(dir.File("a1"));
    MakeFolder(dir.File("a/deep"));
    CIcons icons;
    CFolderNode invisible;
    CFolderNode* pRoot = AddChild(&invisible, W(dir.Path() + "/"));
    // The name given to AddChild ends in a slash already and AddChild adds another, so the
    // sub-path is set again with just one.
    pRoot->m_strSubPath = W(dir.Path() + "/").c_str();
    // a1 is listed before a: the order in which a prefix comparison would pick the wrong one.
    CFolderNode* pA1 = AddChild(pRoot, L"a1");
    CFolderNode* pA = AddChild(pRoot, L"a");

    const std::wstring szBase = W(dir.Path()) + L"/";
    // The same node pointers must come back: the root has children, so the look-up has to use them
    // and not read the folder anew.
    EXPECT_EQ(pA, LookIntoNode(&invisible, szBase + L"a/", icons.Get()));
    EXPECT_EQ(pA, LookIntoNode(&invisible, szBase + L"a", icons.Get()));
    EXPECT_EQ(pA1, LookIntoNode(&invisible, szBase + L"a1", icons.Get()));
    // "a" was added by hand and has no children yet, so "deep" can be found only if the look-up
    // reads "a" from disk first.
    CFolderNode* pDeep = LookIntoNode(&invisible, szBase + L"a/deep", icons.Get());
    ASSERT_NE(nullptr, pDeep);
    EXPECT_EQ(pA, pDeep->m_pParent) << "a was read on the way";
    EXPECT_EQ(szBase + L"a/deep/", pDeep->GetPathText());
}

TEST(FolderNodeLookup, PathsOutsideTheTreeFindNothing)
{
    CTempDir dir;
    MakeFolder(dir.File("real"));
    MakeFolder(dir.File(".hidden"));
    MakeLink(dir.File("real"), dir.File("link"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    const std::wstring szBase = W(dir.Path()) + L"/";
    // "missing/" is not on disk; ".hidden/" and "link/" are, but a read leaves them out.
    // "real/missing" must not settle for the parent it did find, and "rea" must not match as the
    // beginning of "real".
    const wchar_t* cases[] = {L"missing/", L".hidden/", L"link/", L"real/missing", L"rea"};
    for (const wchar_t* pszCase : cases)
    {
        SCOPED_TRACE(std::string(FileNameFromWide(pszCase)));
        EXPECT_EQ(nullptr, LookIntoNode(&tree.invisible, szBase + pszCase, icons.Get()));
    }
    EXPECT_EQ(nullptr, LookIntoNode(&tree.invisible, L"/elsewhere/", icons.Get()));
    EXPECT_EQ(nullptr, LookIntoNode(&tree.invisible, L"", icons.Get()));
    // The counter-check: the same tree does find a listed folder, so the nulls above do not come
    // from a broken root.
    EXPECT_NE(nullptr, LookIntoNode(&tree.invisible, szBase + L"real", icons.Get()));
}

TEST(FolderNodeLookup, TheFoundFolderIsReadWhenItHasNoChildren)
{
    CTempDir dir;
    MakeFolder(dir.File("x"));
    MakeFolder(dir.File("x/y"));
    MakeFile(dir.File("x/p.jpg"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    // MakeRoot listed x without reading it, so the child y and the photo count can come only from
    // the look-up.
    CFolderNode* pX = LookIntoNode(&tree.invisible, W(dir.File("x")), icons.Get());
    ASSERT_NE(nullptr, pX);
    EXPECT_EQ(1u, pX->m_rgChilds.size());
    EXPECT_EQ(1, pX->m_nPhotoCount);
}

TEST(FolderNodeRoots, InitRootFolderAppendsEachRootReadOnceAndClearsTheOldTree)
{
    CTempDir one, two;
    MakeFolder(one.File("inOne"));
    MakeFolder(two.File("inTwo"));
    MakeFile(two.File("p.tif"));
    CIcons icons;
    CFolderNode invisible;
    // Left over from an earlier tree: if it were kept, there would be three children below instead
    // of two.
    AddChild(&invisible, L"stale");
    const std::vector<std::wstring> rgRoots = {W(one.Path() + "/"), W(two.Path() + "/")};
    ASSERT_TRUE(InitRootFolder(&invisible, icons.Get(), rgRoots));
    ASSERT_EQ(2u, invisible.m_rgChilds.size());
    for (size_t i = 0; i < 2; i++)
    {
        auto* pRoot = static_cast<CFolderNode*>(invisible.m_rgChilds[i]);
        EXPECT_EQ(rgRoots[i], pRoot->m_strName.m_pStr) << "a root shows its whole path";
        EXPECT_EQ(rgRoots[i], pRoot->GetPathText());
        EXPECT_EQ(1, pRoot->m_bFolder);
        EXPECT_EQ(1u, pRoot->m_rgChilds.size());
    }
    EXPECT_EQ(0, invisible.m_bFolder) << "the invisible root is no folder";
    EXPECT_EQ(1, static_cast<CFolderNode*>(invisible.m_rgChilds[1])->m_nPhotoCount);
    // A folder under the second root shows that the look-up goes on when the first root does not
    // match.
    EXPECT_NE(nullptr, LookIntoNode(&invisible, rgRoots[1] + L"inTwo", icons.Get()));
}

TEST(FolderNodeRoots, DefaultRootsAreTheHomeFolderAndAMountRootEachEndingInASlash)
{
    // Read from the real environment of the machine, so only the number and the form of the roots
    // can be checked here, not their text.
    const std::vector<std::wstring> rgRoots = DefaultRootFolders();
    ASSERT_EQ(2u, rgRoots.size());
    for (const std::wstring& sz : rgRoots)
    {
        ASSERT_FALSE(sz.empty());
        EXPECT_EQ(L'/', sz.back());
        EXPECT_EQ(std::wstring::npos, sz.find(L"//"));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"/media/someone/", L"/run/media/someone/", L"/mnt/"}),
              MountRootFolders(L"someone"));
    // Set only now, after the checks on the real home folder. Two final slashes must shrink to
    // one, since sub-folder names are joined straight onto this text.
    CScopedEnv home("HOME", "/some/home//");
    EXPECT_EQ(L"/some/home/", DefaultRootFolders()[0]) << "the home root has exactly one final slash";
}

TEST(FolderNodeCheck, CheckMarksLoadedDescendantsAndNewChildrenCopyTheMark)
{
    CTempDir dir;
    MakeFolder(dir.File("a"));
    MakeFolder(dir.File("a/b"));
    MakeFolder(dir.File("a/b/c"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    CFolderNode* pA = Child(tree.pRoot, L"a");
    ASSERT_NE(nullptr, pA);
    // Loads b but not c: the test needs one descendant that is in the tree when the mark is set
    // and one that comes later.
    SearchNode(pA, 1, icons.Get());
    CFolderNode* pB = Child(pA, L"b");
    ASSERT_NE(nullptr, pB);

    pA->Check(true);
    EXPECT_TRUE(pA->m_bChecked);
    EXPECT_TRUE(pB->m_bChecked) << "a loaded sub-folder is checked with its parent";
    EXPECT_FALSE(tree.pRoot->m_bChecked) << "the parent is not touched";
    // c enters the tree only here, after a was checked, so its mark must come from its parent b.
    SearchNode(pB, 1, icons.Get());
    CFolderNode* pC = Child(pB, L"c");
    ASSERT_NE(nullptr, pC);
    EXPECT_TRUE(pC->m_bChecked) << "a sub-folder read later copies the mark";

    // Clears b and its loaded child c but leaves a marked. From here m_bChecked, the node's own
    // mark, and IsChecked, which also looks at the ancestors, give different answers for c.
    pB->Check(false);
    EXPECT_FALSE(pB->m_bChecked);
    EXPECT_FALSE(pC->m_bChecked);
    EXPECT_TRUE(pC->IsChecked()) << "an ancestor's mark still covers it";
    // With a cleared as well, no mark is left on the way from c up to the root.
    pA->Check(false);
    EXPECT_FALSE(pC->IsChecked());
    tree.pRoot->Check(true);
    EXPECT_TRUE(pC->IsChecked());
    EXPECT_TRUE(pC->m_bChecked) << "checking the root sets every loaded node";
}

TEST(FolderNodeCheck, FreeLeavesNoFolderNoPathAndNoChildren)
{
    CTempDir dir;
    MakeFolder(dir.File("a"));
    CIcons icons;
    ROOTED tree;
    MakeRoot(tree, dir.Path(), icons.Get());
    // Set by hand so that the check for false below shows that Free resets it.
    tree.pRoot->m_bExpanded = true;
    tree.pRoot->Free();
    // Free empties the node but does not delete it: the invisible root still lists it and its
    // fields can still be read.
    EXPECT_EQ(0, tree.pRoot->m_bFolder);
    EXPECT_EQ(nullptr, tree.pRoot->m_strSubPath.m_pStr);
    EXPECT_EQ(nullptr, tree.pRoot->m_strName.m_pStr);
    EXPECT_TRUE(tree.pRoot->m_rgChilds.empty());
    EXPECT_FALSE(tree.pRoot->m_bExpanded);
}

TEST(FolderNodeNameText, EveryByteSequenceComesBackUnchanged)
{
    std::vector<std::string> rgNames = AwkwardNames();
    // Starts at 1 because a zero byte cannot be part of a file name. From 0x80 up, the byte is
    // followed by a plain "x", which is never valid UTF-8, so each high byte has to survive by
    // itself.
    for (int c = 1; c < 256; c++)
        rgNames.push_back(std::string(1, char(c)) + "x");
    rgNames.push_back("\xED\xA0\x80");         // an encoded surrogate is not valid UTF-8
    rgNames.push_back("\xC0\xAF");             // an overlong "/"
    rgNames.push_back("\xF4\x90\x80\x80");     // beyond U+10FFFF
    rgNames.push_back("\xE2\x82");             // cut short
    for (const std::string& szName : rgNames)
    {
        SCOPED_TRACE(szName);
        // File names are opened by the bytes that come back from the wide text, so one changed
        // byte would name a different file.
        EXPECT_EQ(szName, FileNameFromWide(WideFromFileName(szName)));
    }
}

TEST(FolderNodeNameText, ValidUtf8IsReadAsItsCharactersAndOtherBytesAsStandIns)
{
    // The last character lies beyond U+FFFF and must become one wchar_t, which has 32 bits on this
    // platform.
    EXPECT_EQ(L"\u00E9t\u00E9 \u65E5\U0001F600", WideFromFileName("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80"));
    // A byte that is not UTF-8 becomes 0xDC00 plus its value, so 0xFF gives 0xDCFF. The literal is
    // split because "b" is a hex digit and would otherwise be taken into the escape.
    EXPECT_EQ(std::wstring(L"a") + wchar_t(0xDCFF) + L"b", WideFromFileName("a\xFF" "b"));
    EXPECT_EQ("\xC3\xA9", FileNameFromWide(L"\u00E9"));
    // A null name reads as empty text; the cast gives the null pointer a definite type for the
    // call.
    EXPECT_EQ("", FileNameFromWide(static_cast<const wchar_t*>(nullptr)));
}
