// A host editor for the plug-in tests: one RGB layer of 8 or 16 bits with 3 or 4 planes, a filter record whose
// advanceState delivers the whole layer (input and output buffers interleaved, output a copy of the input), and the
// selector sequence of a filter run. It drives the shared code in process, or a built plug-in loaded with dlopen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "Plugins/Shared/FilterHost.h"

class CTestHost
{
public:
    CTestHost(int w, int h, int nPlanes, int nDepth) : m_nBytes(nDepth / 8)
    {
        m_record.imageSize.h = int16_t(w);
        m_record.imageSize.v = int16_t(h);
        m_record.planes = int16_t(nPlanes);
        m_record.depth = int16_t(nDepth);
        m_rgIn.assign(size_t(w) * h * nPlanes * m_nBytes, 0);
        m_record.errorString = m_rgError;
        m_record.advanceState = &CTestHost::AdvanceState;
    }

    // Sample c of pixel (x, y) of the input layer.
    void Set(int x, int y, int c, uint32_t v)
    {
        const size_t i = (size_t(y) * m_record.imageSize.h + x) * m_record.planes + c;
        if (m_nBytes == 1)
            m_rgIn[i] = uint8_t(v);
        else
            reinterpret_cast<uint16_t*>(m_rgIn.data())[i] = uint16_t(v);
    }
    void Fill(uint32_t v)
    {
        for (int y = 0; y < m_record.imageSize.v; ++y)
            for (int x = 0; x < m_record.imageSize.h; ++x)
                for (int c = 0; c < m_record.planes; ++c)
                    Set(x, y, c, v);
    }
    // Sample c of pixel (x, y) of the output buffer.
    uint32_t Out(int x, int y, int c) const
    {
        const size_t i = (size_t(y) * m_record.imageSize.h + x) * m_record.planes + c;
        return m_nBytes == 1 ? m_rgOut[i] : reinterpret_cast<const uint16_t*>(m_rgOut.data())[i];
    }
    uint32_t In(int x, int y, int c) const
    {
        const size_t i = (size_t(y) * m_record.imageSize.h + x) * m_record.planes + c;
        return m_nBytes == 1 ? m_rgIn[i] : reinterpret_cast<const uint16_t*>(m_rgIn.data())[i];
    }

    // The error text the plug-in left, from its length byte.
    std::string Error() const { return std::string(reinterpret_cast<const char*>(m_rgError + 1), m_rgError[0]); }

    // One call of the entry; the result code.
    int16_t Call(PluginMainFn fn, int16_t nSelector)
    {
        s_pCurrent = this;
        int16_t nResult = 0;
        fn(nSelector, &m_record, &m_nData, &nResult);
        s_pCurrent = nullptr;
        return nResult;
    }
    // Prepare, start, continue, finish; the first non-zero result or 0.
    int16_t RunFilter(PluginMainFn fn)
    {
        for (int16_t nSelector : {FILTER_SELECTOR_PREPARE, FILTER_SELECTOR_START, FILTER_SELECTOR_CONTINUE,
                                  FILTER_SELECTOR_FINISH})
            if (const int16_t n = Call(fn, nSelector))
                return n;
        return 0;
    }

    FilterRecord m_record;
    intptr_t m_nData = 0;
    int16_t m_nAdvanceResult = 0;
    int m_nAdvanceCalls = 0;
    std::vector<uint8_t> m_rgIn;
    std::vector<uint8_t> m_rgOut;

private:
    static int16_t AdvanceState()
    {
        CTestHost& host = *s_pCurrent;
        ++host.m_nAdvanceCalls;
        if (host.m_nAdvanceResult != 0)
            return host.m_nAdvanceResult;
        FilterRecord& r = host.m_record;
        host.m_rgOut = host.m_rgIn;
        r.inData = host.m_rgIn.data();
        r.outData = host.m_rgOut.data();
        r.inColumnBytes = r.outColumnBytes = r.planes * host.m_nBytes;
        r.inRowBytes = r.outRowBytes = r.imageSize.h * r.inColumnBytes;
        return 0;
    }

    static inline CTestHost* s_pCurrent = nullptr;
    int m_nBytes;
    unsigned char m_rgError[256] = {};
};

// A built plug-in, loaded for the life of the object.
class CLoadedPlugIn
{
public:
    explicit CLoadedPlugIn(const std::string& szPath) : m_pHandle(dlopen(szPath.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_pHandle)
            m_fn = reinterpret_cast<PluginMainFn>(dlsym(m_pHandle, "PluginMain"));
    }
    ~CLoadedPlugIn()
    {
        if (m_pHandle)
            dlclose(m_pHandle);
    }
    CLoadedPlugIn(const CLoadedPlugIn&) = delete;
    CLoadedPlugIn& operator=(const CLoadedPlugIn&) = delete;
    PluginMainFn Entry() const { return m_fn; }

private:
    void* m_pHandle;
    PluginMainFn m_fn = nullptr;
};
