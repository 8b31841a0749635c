// Fuzz target: hostile bytes as the user catalogue file UserSearchTree.db. The reader keeps the catalogues before the
// first damage, within the depth and count bounds, every name and text terminated; what it read writes out and reads
// back to the same bytes, from memory and through the file. Never a crash, hang or unbounded allocation.
#include "Src/Trevix/Album/Search/UserCatalogFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "Lib/ImageCore/FileIo.h"
#include "Src/Trevix/Album/Search/SearchNode.h"
#include "Tests/Fuzz/Driver/FuzzFolder.h"

namespace
{
constexpr size_t FUZZ_MAX_BYTES = size_t(4) << 20;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

// Walks the tree read: flags, parents, terminated texts; returns the node count.
int CheckTree(const CTreeNode& node, int nDepth)
{
    Check(nDepth <= UserCatalogFile::MAX_DEPTH);
    int nCount = 0;
    for (const CTreeNode* p : node.m_rgChilds)
    {
        const CSearchNode* pNode = dynamic_cast<const CSearchNode*>(p);
        Check(pNode && pNode->m_pParent == &node && pNode->m_bUserNode && pNode->m_bHasCondition);
        Check(pNode->m_strName.m_pStr && std::wcslen(pNode->m_strName.m_pStr) < UserCatalogFile::NAME_CHARS);
        for (const COMP_ITEM& item : pNode->m_Condition.rgItems)
            Check(std::wmemchr(item.szText, 0, COMP_ITEM::TEXT_CHARS) != nullptr);
        Check(std::wmemchr(pNode->m_Condition.szTags, 0, SEARCH_CONDITION::TAG_CHARS) != nullptr);
        nCount += 1 + CheckTree(*pNode, nDepth + 1);
    }
    return nCount;
}

std::vector<uint8_t> Bytes(const CSearchNode& root)
{
    std::vector<uint8_t> rg;
    for (const CTreeNode* p : root.m_rgChilds)
        UserCatalogFile::WriteNodeToFile(rg, *dynamic_cast<const CSearchNode*>(p));
    return rg;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const CFuzzFolder s_folder("catalogfuzz", "UserSearchTree.db");
    if (!s_folder.IsReady() || nSize > FUZZ_MAX_BYTES)
        return 0;
    CSearchNode root;
    root.m_bUserNode = 1;
    UserCatalogFile::LoadUserTree(root, pData, nSize);
    Check(CheckTree(root, 0) <= UserCatalogFile::MAX_NODES);
    const std::vector<uint8_t> rgOut = Bytes(root);
    Check(rgOut.size() <= size_t(UserCatalogFile::MAX_NODES) * (4 + UserCatalogFile::RECORD_LENGTH));

    // What was read saves and loads back the same, through the file.
    const std::wstring szFile = s_folder.WideFile();
    Check(UserCatalogFile::SaveUserTree(root, szFile));
    CSearchNode back;
    back.m_bUserNode = 1;
    UserCatalogFile::LoadUserTree(back, szFile);
    Check(Bytes(back) == rgOut);
    // A loaded root is never read into again.
    const size_t nChilds = back.m_rgChilds.size();
    UserCatalogFile::LoadUserTree(back, pData, nSize);
    Check(back.m_rgChilds.size() == nChilds);
    return 0;
}
