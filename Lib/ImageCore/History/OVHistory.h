// The undo and redo store of one editor page. Each step's state after the change is a record in one private temp
// file (a whole document, one layer, a rectangle of one layer, or the layers' properties alone); the index of the
// steps stays in memory. Main thread only. The store owns neither the document nor the seams; a null seam does
// nothing. Lock order: render lock, document lock, layer lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/History/HisHead.h"

class COVDoc;
class COVLayer;
class IHistoryPanelSeam;
class IHistoryRenderSeam;
class IHistoryStatusSeam;

constexpr int HIS_PATH_LEN = 512;
// Most entries a stored index may hold; far more steps than an editing session makes.
constexpr uint32_t HIS_MAX_ENTRIES = 65536;

class COVHistory
{
public:
    std::vector<HIS_HEAD> m_rgHeads;        // one entry a step, oldest first
    int m_nCurStep = -1;                    // the step the document shows; -1 without records
    wchar_t m_szFileName[HIS_PATH_LEN] = {}; // the undo file
    COVDoc* m_pDoc = nullptr;
    double m_dChanged = 0.0;                // canvases' worth of layer and rectangle records since the last whole one
    // The document holds a change that no record has (its Backup failed): it is not the current step's state, so
    // the next restore, forward too, starts from a whole-document record.
    bool m_bUnrecorded = false;
    IHistoryPanelSeam* m_pPage = nullptr;   // refreshed after every change of the index or the current step
    IHistoryRenderSeam* m_pRender = nullptr;
    IHistoryStatusSeam* m_pStatus = nullptr;
    // Largest end offset a record may reach. The index keeps offsets and sizes in 32 bits, so a record ending past
    // this is refused rather than wrapped; tests lower it.
    uint64_t m_uFileLimit = UINT32_MAX;

    COVHistory() = default;
    ~COVHistory();
    COVHistory(const COVHistory&) = delete;
    COVHistory& operator=(const COVHistory&) = delete;

    // Binds the document, takes a new undo file name and creates the file empty and exclusively. False when no
    // name can be had or the file cannot be created.
    bool Create(COVDoc* pDoc);
    // Releases every entry with its parameter block; the store has no records afterwards.
    void Free();
    // The undo file's path, writable: crash recovery fills it.
    wchar_t* GetTempFileName() { return m_szFileName; }

    // Records the document's state after a step. nType is the asked record type (HIS_TYPE_*), which the
    // promotion rules may turn into a whole-document record; nLayerIndex -1 means the current layer. For a
    // rectangle record pParam points at the CRectI in layer coordinates and nParamType is kept with it; for an
    // automation step pParam holds the filter's parameter record of nParamLen bytes. While redo entries exist
    // the record is written behind every record, so they are dropped only once it is safely written. False (the
    // failure logged here, once) leaves the index, the redo entries included, and the document as they were; the
    // caller tells the user.
    [[nodiscard]] bool Backup(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bAutomation,
                              uint16_t nParamType, const void* pParam, int nParamLen);
    // Record writers at the file's position: the bytes written, 0 on failure.
    uint64_t BackupAll(FILE* pFile);
    // A rectangle with non-zero width and height writes that part of the layer's image (it must lie inside the
    // image); otherwise the whole layer record.
    uint64_t BackupLayer(FILE* pFile, const std::shared_ptr<COVLayer>& pLayer, const CRectI& rect);
    uint64_t BackupProperties(FILE* pFile);

    // Brings the document to step nTarget: forward by replaying the later records, otherwise (or while the
    // document holds an unrecorded change) from the nearest whole-document record at or before it. False for a target outside the index or a record that cannot be
    // applied; the document is then left as far as it was restored.
    bool Restore(int nTarget, bool bSkipIfCurrent);
    // Applies one record; false also when the record read does not end exactly where its entry says.
    bool RestoreStep(int nIndex);
    bool RestoreAll(FILE* pFile);
    bool RestoreLayer(FILE* pFile, int nLayerID, const CRectI& rect);
    // False, with the document unchanged, when the layer count differs or the record is short.
    bool RestoreProperties(FILE* pFile);
    // Throws away changes made since the current step was recorded.
    bool RestoreTop();
    // Crash recovery: rebuilds the last recorded state into pDoc and binds it. The undo file must lie directly in
    // the private temp folder, every entry must fit the file and the rebuilt document must have the shape of one
    // opened from a file (CheckDocumentShape); on any failure pDoc and the store are unchanged.
    bool RetoreLastToDoc(COVDoc* pDoc);
    bool SaveMemory() { return true; }
    bool LoadMemory() { return false; }

    // The store's part of the crash-recovery status file: the undo file's path (512 code units of 4 bytes), u32
    // entry count and the entries of HIS_HEAD_SIZE bytes each.
    bool WriteIndex(FILE* pFile) const;
    // Reads WriteIndex's form into a store without records. False, with the store unchanged, on a short or
    // oversized index; the entries' values are checked against the undo file by RetoreLastToDoc.
    bool ReadIndex(FILE* pFile);

private:
    // Backup without its log line.
    bool WriteStep(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bAutomation, uint16_t nParamType,
                   const void* pParam, int nParamLen);
    // Where the next record goes: behind the current step's data, or behind every record while redo entries exist.
    uint64_t NextRecordOffset() const;
};
