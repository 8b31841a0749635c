// The editor's picture clipboard without a display: it holds a bitmap or a list of file names, as the system
// clipboard would, and gives a file list's first file to the program's image reader as CClipboard::GetBitmap does.
// Installed for the object's life.
#pragma once

#include <string>
#include <vector>

#include "Src/Trevix/Edit/Commands/EditClipboard.h"

class CPictureClipboardStandIn : public IPictureClipboard
{
public:
    CPictureClipboardStandIn() { m_pOld = SetPictureClipboardStandIn(this); }
    ~CPictureClipboardStandIn() override { SetPictureClipboardStandIn(m_pOld); }
    CPictureClipboardStandIn(const CPictureClipboardStandIn&) = delete;
    CPictureClipboardStandIn& operator=(const CPictureClipboardStandIn&) = delete;

    bool PutPicture(const CHalvicImage8& picture) override
    {
        ++m_nPuts;
        m_rgFiles.clear();
        return m_picture.DuplicateFrom(&picture);
    }
    bool GetPicture(CHalvicImage8* pPicture) override
    {
        if (!m_rgFiles.empty())
            return pPicture->LoadFile(m_rgFiles[0].c_str());
        return m_picture.m_pBits && pPicture->DuplicateFrom(&m_picture);
    }

    // A file list in place of the bitmap.
    void SetFiles(std::vector<std::wstring> rgFiles)
    {
        m_picture.Free();
        m_rgFiles = std::move(rgFiles);
    }
    void Clear()
    {
        m_picture.Free();
        m_rgFiles.clear();
    }

    CHalvicImage8 m_picture; // the bitmap; empty when the clipboard holds none
    std::vector<std::wstring> m_rgFiles;
    int m_nPuts = 0;

private:
    IPictureClipboard* m_pOld = nullptr;
};
