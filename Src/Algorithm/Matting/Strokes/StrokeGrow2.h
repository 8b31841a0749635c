// Stroke growing with a learned pixel classifier: a small fully connected network is trained on the pixels under the
// in/out strokes, classifies every pixel, and guides a label growth over a reduced sample of the image; the unknown
// band narrows where the classifier separates the two sides clearly. Falls back to CStrokeGrow when the strokes
// hold too few pixels to train on. One object per request, run by CStrokeGrowRun on the algorithm worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/NeuralNetwork.h"

class CChannel16;

// One training sample: the pixel's features and its label (1 in-stroke, 0 out-stroke). Made empty on purpose: the
// gatherer writes every pair of its list, so a list of millions is not cleared first.
struct _TRAIN_PAIR_
{
    _TRAIN_PAIR_() {}
    float rgFeature[9];
    uint8_t nLabel;
};

// Labels of the small trimap.
constexpr uint8_t SMALL_OBJECT = 128;
constexpr uint8_t SMALL_BACKGROUND = 64;
constexpr uint8_t SMALL_UNKNOWN = 0;

class CStrokeGrow2
{
public:
    // Fewest stroke pixels the classifier trains on.
    static constexpr int MIN_TRAIN_PAIRS = 1000;
    // Fewest presentations of training, and the batch size.
    static constexpr int MIN_PRESENTATIONS = 100000;
    static constexpr int BATCH = 16;
    // Features of a pixel.
    static constexpr int FEATURES = 9;
    // Longest side of the sample, unless the reduction reaches MAX_SCALE.
    static constexpr int SAMPLE_SIDE = 300;
    static constexpr int MAX_SCALE = 8;

    CStrokeGrow2();
    ~CStrokeGrow2();
    CStrokeGrow2(const CStrokeGrow2&) = delete;
    CStrokeGrow2& operator=(const CStrokeGrow2&) = delete;

    // The whole pipeline; on success both masks are recreated at the image size (inside 255 object, area 0
    // background). When the classifier cannot be trained, the result of CStrokeGrow::GrowStroke. False for missing or
    // mismatched inputs, or a failure after training.
    bool GrowStroke(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                    std::shared_ptr<CChannel8> pArea, const CHalvicImage16* pImage);
    // CStrokeGrow::GrowStrokeByDrop with the same arguments.
    bool GrowStrokeByDrop(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                          std::shared_ptr<CChannel8> pArea, const CChannel16* pSegments);
    // -1 not computed, 0 classifier unreliable, 1 reliable.
    int IsSuitableForStrokeMatting() const { return m_nStrokeMatting; }

    // Told the percent of GrowStroke done after each of its stages (null: nobody).
    std::function<void(int nPercent)> m_fnProgress;

    // Builds, trains and runs the classifier into m_NNMap; false (verdict left at -1) for fewer than
    // MIN_TRAIN_PAIRS stroke pixels off the image border, or a failed allocation.
    bool TrainNN();
    // The training pairs of the stroke pixels off the image border, shuffled by a generator seeded from std::rand()
    // (drawn only when there are enough). False (the list empty) for fewer than MIN_TRAIN_PAIRS or a failed
    // allocation.
    bool GatherTrainPairs(std::vector<_TRAIN_PAIR_>* pPairs) const;
    bool CreateNN();
    // Runs the trained classifier over every inner pixel into m_NNMap (created and cleared by TrainNN), as strips of
    // the helper pool. False on a failure, or when the job's abort stopped it (the rows not reached stay 0).
    bool ClassifyRows();
    // Features of the pixel at p (not on the image border) in an image of nWidth pixels a row.
    static void GetPxVec(const CPixel16* p, int nWidth, float* pOut);
    // Reduction factor for a long side: grows from 1 while long / s > SAMPLE_SIDE and s < MAX_SCALE.
    static int SampleScale(int nLong);
    bool CreateSmallSample();
    bool BuildDifMap();
    bool GrowSmall();
    bool GenerateSmallTrimap();
    static uint8_t PixelDistance2(CPixel8 p, CPixel8 q);
    // Batch start of presentation i with n pairs: i mod n, held at n - BATCH when the batch would run past the end.
    static int BatchStart(int i, int n);

    CHalvicImage8 m_SmallBmp;       // sample: r, g, b mean sRGB colour, a mean classifier output
    CHalvicImage8 m_SmallDifBmp;    // direction differences of the sample (b right, g left, r below, a above)
    const CHalvicImage16* m_pImage = nullptr; // not owned
    int m_nScale = 1;
    std::shared_ptr<CChannel8> m_pStroke;
    CChannel8 m_SmallTrimap;        // SMALL_OBJECT, SMALL_BACKGROUND or SMALL_UNKNOWN a cell
    CChannel8 m_NNMap;              // classifier output a pixel, 0..255 (255 object)
    CNeuralNetwork m_Network;
    int m_nStrokeMatting = -1;
};
