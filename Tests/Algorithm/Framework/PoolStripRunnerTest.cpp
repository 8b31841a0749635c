// The image core's strips on the helper pool, shown on their user, the raster codec: records written and read on the
// pool equal those of the calling thread alone, and the job's abort stops a 24-megapixel record, before it starts or
// while its words are written, within the slab in hand.
#include "Src/Algorithm/Framework/PoolStripRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"

namespace
{
// 6000 x 4000: 96 MB of pixel words, opaque, every pixel different in colour.
constexpr uint32_t LARGE_WIDTH = 6000;
constexpr uint32_t LARGE_HEIGHT = 4000;
constexpr size_t HEADER_BYTES = 4;
// The codec hands the file its words a slab of 2^18 pixels at a time: 1 MB.
constexpr size_t SLAB_WORD_BYTES = size_t(4) << 18;

std::unique_ptr<CHalvicImage16> LargeImage()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(LARGE_WIDTH, LARGE_HEIGHT))
        return nullptr;
    for (uint32_t i = 0; i < p->m_nTotalPixel; ++i)
        p->m_pBits[i] = CPixel16(uint16_t(i * 7), uint16_t(i * 13), uint16_t(i * 29), 65535);
    return p;
}

std::vector<uint8_t> Encode(const CHalvicImage16& img)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().Encode(&img, file.Get()));
    return file.Bytes();
}

// A write-only stream that counts what reaches it and asks the worker's job to abort once more than the record's
// header has arrived, that is while the first slab of words is being written.
struct ABORTING_SINK
{
    CAlgorithmThread* pWorker = nullptr;
    size_t nBytes = 0;

    static ssize_t Write(void* pCookie, const char* /*pBuf*/, size_t nSize)
    {
        auto* pSink = static_cast<ABORTING_SINK*>(pCookie);
        pSink->nBytes += nSize;
        if (pSink->nBytes > HEADER_BYTES)
            pSink->pWorker->Abort();
        return static_cast<ssize_t>(nSize);
    }
};
} // namespace

TEST(PoolStripRunner, CodecRecordsOnThePoolEqualTheCallingThreadsAlone)
{
    // Eight slabs, the last one short, with a soft alpha so that the alpha stream is made in a strip of its own.
    auto img = TestImages::Noise16(1900, 1100, 3, /*bNoisyAlpha=*/true);
    const std::vector<uint8_t> rgAlone = Encode(*img);
    CHalvicImage16 decodedAlone;
    {
        CTestStreamFile file(rgAlone);
        ASSERT_TRUE(CLosslessCodec().Decode(file.Get(), &decodedAlone));
    }
    for (int nHelpers : {1, 4})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_EQ(CPoolStripRunner::Instance().StripThreads(), nHelpers);
        std::vector<uint8_t> rgJob;
        CHalvicImage16 decodedJob;
        ASSERT_TRUE(worker.RunFunction([&] {
            rgJob = Encode(*img);
            CTestStreamFile file(rgJob);
            return CLosslessCodec().Decode(file.Get(), &decodedJob);
        }));
        EXPECT_TRUE(rgJob == rgAlone) << "a job's record";
        EXPECT_TRUE(TestImages::ImagesNear(decodedJob, decodedAlone, 0));
        // Started on a thread of no pool (the main thread), the strips use g_AThread's pool.
        EXPECT_TRUE(Encode(*img) == rgAlone) << "the main thread's record";
    }
}

TEST(PoolStripRunner, AbortBeforeALargeRecordWritesNoSlab)
{
    auto img = LargeImage();
    ASSERT_NE(img, nullptr);
    for (int nHelpers : {0, 4})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        CTestStreamFile file;
        EXPECT_FALSE(worker.RunFunction([&] {
            CAlgorithmThread::Current()->Abort();
            return CLosslessCodec().Encode(img.get(), file.Get());
        }));
        EXPECT_EQ(file.Bytes().size(), HEADER_BYTES) << "the header only";
    }
}

TEST(PoolStripRunner, AbortWhileALargeRecordIsWrittenStopsAfterTheSlabInHand)
{
    auto img = LargeImage();
    ASSERT_NE(img, nullptr);
    for (int nHelpers : {0, 4})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        ABORTING_SINK sink;
        sink.pWorker = &worker.Worker();
        FILE* pFile = fopencookie(&sink, "w", cookie_io_functions_t{nullptr, ABORTING_SINK::Write, nullptr, nullptr});
        ASSERT_NE(pFile, nullptr);
        EXPECT_FALSE(worker.RunFunction([&] { return CLosslessCodec().Encode(img.get(), pFile); }));
        std::fclose(pFile);
        // The slab whose words were being written when the abort came is finished; no later one is started.
        EXPECT_GT(sink.nBytes, HEADER_BYTES);
        EXPECT_LE(sink.nBytes, HEADER_BYTES + SLAB_WORD_BYTES);
    }
}
