// The swap-out stop of the page-memory crash tests: a file layer that passes writes on until half the file is
// written, then logs and waits for its end.
#include "Src/Trevix/Edit/Memory/PageMemorySwitch.h"

#include <cstdlib>

#include <unistd.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

// Singles out one swap-out by its number and wraps the file layer it writes through. CountSwapOut
// compares a run-wide count with the environment value and, on a match, measures the document to
// place the stop. The wrapper adds up the bytes its inner layer reports as written, whatever the
// descriptor, and forwards the other calls unchanged.
const char* const SWAP_STOP_SWITCH = "TREVIX_SWAP_STOP";
const char* const SWAP_STOP_LINE = "Page memory: swap-out stopped, ";

namespace
{
class CStoppingFileLayer : public IPageMemoryFileLayer
{
public:
    CStoppingFileLayer(IPageMemoryFileLayer& inner, uint64_t nStopAt, uint64_t nTotal)
        : m_inner(inner), m_nStopAt(nStopAt), m_nTotal(nTotal)
    {
    }
    int CreateNew(const std::string& szPath) override { return m_inner.CreateNew(szPath); }
    int OpenRead(const std::string& szPath) override { return m_inner.OpenRead(szPath); }
    ssize_t Write(int fd, const void* pData, size_t nSize) override
    {
        // Strictly below, so a write that lands exactly on the stop also ends there: with the stop
        // at 500 and 400 written, 100 more bytes take the path below. The count thus stays under
        // the stop, and the subtraction there cannot wrap.
        if (m_nWritten + nSize < m_nStopAt)
        {
            const ssize_t n = m_inner.Write(fd, pData, nSize);
            if (n > 0)
                m_nWritten += uint64_t(n);
            return n;
        }
        // The rest of the half, then the stop: the process stays here until it is killed.
        const size_t nPart = size_t(m_nStopAt - m_nWritten);
        if (nPart > 0 && m_inner.Write(fd, pData, nPart) == ssize_t(nPart))
            m_nWritten += nPart;
        g_App.WriteLog(wxString::Format(wxS("%s%llu of %llu"), SWAP_STOP_LINE, (unsigned long long)m_nWritten,
                                        (unsigned long long)m_nTotal));
        // pause() returns after a handled signal, hence the loop.
        for (;;)
            pause();
    }
    ssize_t ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset) override
    {
        return m_inner.ReadAt(fd, pData, nSize, nOffset);
    }
    bool Size(int fd, uint64_t* pSize) override { return m_inner.Size(fd, pSize); }
    bool Sync(int fd) override { return m_inner.Sync(fd); }
    bool Close(int fd) override { return m_inner.Close(fd); }
    bool Rename(const std::string& szFrom, const std::string& szTo) override { return m_inner.Rename(szFrom, szTo); }
    bool Remove(const std::string& szPath) override { return m_inner.Remove(szPath); }

private:
    IPageMemoryFileLayer& m_inner;
    uint64_t m_nStopAt;
    uint64_t m_nTotal;
    uint64_t m_nWritten = 0;
};
} // namespace

std::unique_ptr<IPageMemoryFileLayer> CountSwapOut(COVDoc& doc, IPageMemoryFileLayer* pInner)
{
    static int s_nSwapOuts = 0;
    const char* pszSwitch = std::getenv(SWAP_STOP_SWITCH);
    if (!pszSwitch)
        return nullptr;
    // Text that is not a number gives 0, which the count, starting at 1, does not match.
    if (++s_nSwapOuts != std::atoi(pszSwitch))
        return nullptr;
    const uint64_t nTotal = CPageMemoryFile::MeasureFile(doc);
    if (nTotal == 0)
        return nullptr;
    // The wrapper keeps a reference, so pInner must outlive it.
    return std::make_unique<CStoppingFileLayer>(pInner ? *pInner : CSystemFileLayer::Instance(), nTotal / 2, nTotal);
}
