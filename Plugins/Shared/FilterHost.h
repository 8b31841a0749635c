// The host editor's filter plug-in interface, as far as the three Trevix plug-ins use it: the call selectors, the
// result codes, and the fields of the filter record the host hands to every call. The host's own headers are not
// available here; this layer is written from what the plug-ins read and write, so a host (or the test host) that
// fills these fields can run them.
#pragma once

#include <cstdint>

// The entry's selectors.
constexpr int16_t FILTER_SELECTOR_ABOUT = 0;
constexpr int16_t FILTER_SELECTOR_PARAMETERS = 1;
constexpr int16_t FILTER_SELECTOR_PREPARE = 2;
constexpr int16_t FILTER_SELECTOR_START = 3;
constexpr int16_t FILTER_SELECTOR_CONTINUE = 4;
constexpr int16_t FILTER_SELECTOR_FINISH = 5;

// Result codes: the error text is in the record's error string; any other failure.
constexpr int16_t FILTER_ERR_REPORT_STRING = -30904;
constexpr int16_t FILTER_ERR_OTHER = -1;

struct FILTER_POINT
{
    int16_t v = 0; // height (vertical)
    int16_t h = 0; // width (horizontal)
};

struct FILTER_RECT
{
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0; // exclusive
    int16_t right = 0;  // exclusive
};

// 16.16 fixed point.
using FilterFixed = int32_t;

struct FILTER_HANDLE_PROCS
{
    // Releases a handle the host gave the plug-in in its data word.
    void (*unlockProc)(intptr_t handle) = nullptr;
};

struct FilterRecord
{
    FILTER_POINT imageSize; // read: the layer's height and width
    int16_t planes = 0;     // read: 3 (red, green, blue) or 4 (with transparency)
    int16_t depth = 0;      // read: 8 or 16 bits a sample; 16-bit samples run 0..32768
    // Written: what the next advanceState delivers.
    FILTER_RECT inRect;
    FILTER_RECT outRect;
    FILTER_RECT maskRect;
    int16_t inLoPlane = 0;
    int16_t inHiPlane = 0;
    int16_t outLoPlane = 0;
    int16_t outHiPlane = 0;
    FilterFixed inputRate = 0;
    FilterFixed maskRate = 0;
    int16_t inputPadding = 0;
    int16_t outputPadding = 0;
    int16_t maskPadding = 0;
    // The host delivers the requested rectangles; 0 on success.
    int16_t (*advanceState)() = nullptr;
    // Delivered: the planes of every pixel interleaved, rows inRowBytes apart; the output buffer has the same layout.
    void* inData = nullptr;
    int32_t inRowBytes = 0;
    int32_t inColumnBytes = 0;
    void* outData = nullptr;
    int32_t outRowBytes = 0;
    int32_t outColumnBytes = 0;
    // Written: the memory the plug-in wants besides the buffers.
    int32_t bufferSpace = 0;
    int32_t maxSpace = 0;
    // Where an error text goes: one length byte, then the characters (at most 255).
    unsigned char* errorString = nullptr;
    FILTER_HANDLE_PROCS* handleProcs = nullptr;
};

// The entry every plug-in exports (extern "C"): the selector, the record, the plug-in data word and the result.
using PluginMainFn = void (*)(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);
