// The catalogue file's records: written into one buffer and stored through a temp file and a rename; read with
// every length, depth and count checked against the data.
#include "Src/Trevix/Album/Search/UserCatalogFile.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

const wchar_t* const USER_CATALOG_FILE = L"UserSearchTree.db";

namespace
{
using namespace UserCatalogFile;

// Bytes of the child count behind a record's name and condition.
constexpr size_t COUNT_BYTES = 2;
// The largest file the reader takes: MAX_NODES records of the largest length.
constexpr size_t FILE_LIMIT = size_t(MAX_NODES) * (2 + MAX_RECORD_LENGTH);

void AppendU16(std::vector<uint8_t>& rg, uint16_t v)
{
    rg.push_back(uint8_t(v));
    rg.push_back(uint8_t(v >> 8));
}

uint16_t LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// A reader over the file's bytes that ends for good at the first malformed record.
class CCatalogReader
{
public:
    CCatalogReader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool IsEnded() const { return m_bEnded; }

    // One record and, recursively, its children; null (and the reading ended) when it cannot be read.
    CSearchNode* LoadOneNode(int nDepth)
    {
        if (m_bEnded || nDepth >= MAX_DEPTH || m_nNodes >= MAX_NODES || m_nSize - m_nPos < 2)
            return End();
        const uint16_t nLength = LoadU16(m_pData + m_nPos);
        if (nLength < MIN_RECORD_LENGTH || nLength > MAX_RECORD_LENGTH || m_nSize - m_nPos - 2 < nLength)
            return End();
        const uint8_t* p = m_pData + m_nPos + 2;
        m_nPos += 2 + size_t(nLength);
        ++m_nNodes;

        std::unique_ptr<CSearchNode> pNode(new CSearchNode);
        pNode->m_bHasCondition = 1;
        pNode->m_bUserNode = 1;
        wchar_t szName[NAME_CHARS];
        LoadWideField(p, NAME_CHARS, szName);
        pNode->m_strName = szName;
        // The condition is the bytes between the name and the child count; a shorter one leaves the rest zero.
        uint8_t rgCondition[sizeof(SEARCH_CONDITION)] = {};
        const size_t nConditionBytes = nLength - size_t(MIN_RECORD_LENGTH);
        std::memcpy(rgCondition, p + NAME_CHARS * 4,
                    nConditionBytes < sizeof(rgCondition) ? nConditionBytes : sizeof(rgCondition));
        pNode->m_Condition = LoadCondition(rgCondition);

        const uint16_t nChilds = LoadU16(p + nLength - COUNT_BYTES);
        for (uint16_t i = 0; i < nChilds && !m_bEnded; ++i)
            CSearchNode::AppendChild(pNode.get(), LoadOneNode(nDepth + 1));
        return pNode.release();
    }

private:
    CSearchNode* End()
    {
        m_bEnded = true;
        return nullptr;
    }

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    int m_nNodes = 0;
    bool m_bEnded = false;
};
} // namespace

bool UserCatalogFile::WriteNodeToFile(std::vector<uint8_t>& rgOut, const CSearchNode& node)
{
    AppendU16(rgOut, RECORD_LENGTH);
    wchar_t szName[NAME_CHARS];
    CopyToWideField(node.m_strName.m_pStr, szName, NAME_CHARS);
    const size_t nAt = rgOut.size();
    rgOut.resize(nAt + NAME_CHARS * 4 + sizeof(SEARCH_CONDITION));
    StoreWideField(szName, NAME_CHARS, rgOut.data() + nAt);
    StoreCondition(node.m_Condition, rgOut.data() + nAt + NAME_CHARS * 4);
    // Only catalogues are stored, at most as many as the 16-bit count can say, so the count and the records written
    // always agree.
    std::vector<const CSearchNode*> rgChilds;
    for (const CTreeNode* p : node.m_rgChilds)
    {
        const CSearchNode* pChild = dynamic_cast<const CSearchNode*>(p);
        if (pChild && pChild->m_bUserNode && rgChilds.size() < 0xFFFF)
            rgChilds.push_back(pChild);
    }
    AppendU16(rgOut, uint16_t(rgChilds.size()));
    for (const CSearchNode* pChild : rgChilds)
        WriteNodeToFile(rgOut, *pChild);
    return true;
}

bool UserCatalogFile::SaveUserTree(const CSearchNode& catalogRoot, const std::wstring& szFile)
{
    std::vector<uint8_t> rgOut;
    for (const CTreeNode* p : catalogRoot.m_rgChilds)
    {
        const CSearchNode* pChild = dynamic_cast<const CSearchNode*>(p);
        if (pChild && pChild->m_bUserNode)
            WriteNodeToFile(rgOut, *pChild);
    }
    std::string szPath;
    if (!WideToMultiByte(szFile.c_str(), szPath) || szPath.empty())
        return false;
    return WriteFileReplacing(szPath.c_str(), rgOut.data(), rgOut.size());
}

bool UserCatalogFile::LoadUserTree(CSearchNode& catalogRoot, const uint8_t* pData, size_t nSize)
{
    if (!catalogRoot.m_rgChilds.empty())
        return true;
    CCatalogReader reader(pData, nSize);
    while (!reader.IsEnded())
        CSearchNode::AppendChild(&catalogRoot, reader.LoadOneNode(/*nDepth=*/0));
    return !catalogRoot.m_rgChilds.empty();
}

bool UserCatalogFile::LoadUserTree(CSearchNode& catalogRoot, const std::wstring& szFile)
{
    if (!catalogRoot.m_rgChilds.empty())
        return true;
    std::string szPath;
    std::vector<uint8_t> rgData;
    if (!WideToMultiByte(szFile.c_str(), szPath) || !ReadFileBytes(szPath.c_str(), FILE_LIMIT, rgData))
        return false;
    return LoadUserTree(catalogRoot, rgData.data(), rgData.size());
}
