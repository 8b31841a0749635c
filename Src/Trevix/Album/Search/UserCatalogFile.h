// The user's catalogues in "UserSearchTree.db": the catalogue root's children in pre-order, each a record of a u16
// length (7855), a 32-character name, the 7725-byte condition and a u16 child count, until the end of the file. No
// header. Every record read back becomes a node with m_bUserNode and m_bHasCondition set. The file is written whole
// through a temp file and a rename, so a failed save leaves the old file. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CSearchNode;

// File name of the catalogues in the user data folder.
extern const wchar_t* const USER_CATALOG_FILE;

namespace UserCatalogFile
{
constexpr int NAME_CHARS = 32;
constexpr uint16_t RECORD_LENGTH = 7855; // name + condition, as written
// A record needs room for its name and its child count; longer ones than this are not ours.
constexpr uint16_t MIN_RECORD_LENGTH = 130;
constexpr uint16_t MAX_RECORD_LENGTH = 8192;
// Hostile files end here: deeper catalogues and further records are not read (those read so far are kept).
constexpr int MAX_DEPTH = 32;
constexpr int MAX_NODES = 4096;

// Writes one record of the node and, recursively, those of its user-catalogue children.
bool WriteNodeToFile(std::vector<uint8_t>& rgOut, const CSearchNode& node);
// Writes the catalogue root's children; false (the old file intact) when the file cannot be written.
bool SaveUserTree(const CSearchNode& catalogRoot, const std::wstring& szFile);
// Reads the file into the catalogue root, only while the root has no children. A missing or unreadable file leaves
// the root empty; a short or malformed record (length 0, under 130 or over 8192, cut short, too deep, too many
// records) ends the reading with the catalogues read before it kept. True when the root has children afterwards.
bool LoadUserTree(CSearchNode& catalogRoot, const std::wstring& szFile);
// The same from bytes already in memory.
bool LoadUserTree(CSearchNode& catalogRoot, const uint8_t* pData, size_t nSize);
} // namespace UserCatalogFile
