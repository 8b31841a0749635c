// Stroke growing with a learned pixel classifier: training on the stroke pixels, per-row classification, a reduced
// sample labelled from strokes and classifier, label growth guided by colour steps and the classifier, and an
// unknown band whose width follows how well the classifier separates the sides. One call at a time; the passes over
// the whole photo (gathering the training pixels, classifying, sampling, enlarging the result) run as row bands of
// the helper pool, each band writing only its own rows, while training and growth run on the calling thread.
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/NNVector.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"

namespace
{
// Network: three hidden layers of 8 leaky rectifiers, one identity output.
constexpr int HIDDEN_NODES = 8;
constexpr int HIDDEN_LAYERS = 3;
constexpr float HIDDEN_LEARNING_SPEED = 0.1f;
constexpr float OUTPUT_LEARNING_SPEED = 0.02f;
constexpr float INIT_DEVIATION = 0.2f;
constexpr int INIT_NORMAL = 1;
constexpr float MOMENTUM = 0.9f;
// Output PSNR (natural logarithm) above which the classifier counts as reliable.
constexpr float RELIABLE_PSNR = 28.0f;
// Feature scales: the sum of nine 16-bit values, and one 16-bit range.
constexpr double MEAN_SCALE = 589824.0;
constexpr double RANGE_SCALE = 65536.0;
// Growth: the first difference threshold, its step and its end; the classifier windows of the two labels.
constexpr int GROW_FIRST = 4;
constexpr int GROW_STEP = 4;
constexpr int GROW_LAST = 260;
constexpr int OBJECT_WINDOW_LOW = 220;   // object: 220 < a <= 256
constexpr int BACKGROUND_WINDOW_HIGH = 32; // background: 0 < a <= 32
// Cells whose mean classifier output is above / below these take the label outright when the verdict is 1.
constexpr int SURE_OBJECT = 253;
constexpr int SURE_BACKGROUND = 2;
// Band: the sample's long side over the widest radius, the window half-side, the contrast of full separation and
// the exponent of the narrowing.
constexpr int BAND_DIVISOR = 40;
constexpr int BAND_WINDOW_HALF = 4;
constexpr double BAND_FULL_CONTRAST = 192.0;
constexpr double BAND_EXPONENT = 0.3;

struct CELL
{
    int x;
    int y;
};

// The classification of the inner rows as strips of the helper pool. A network keeps its last outputs, so each strip
// runs a copy of the trained one; every row is classified exactly as on one thread. A strip polls the job's abort
// before each row and leaves the rest of its rows when it is set: the count of rows done tells a finished run.
class CClassifyRows : public CRowStripAlgorithm
{
public:
    const CNeuralNetwork* m_pNetwork = nullptr;
    const CHalvicImage16* m_pImage = nullptr;
    CChannel8* m_pMap = nullptr;

    // Classifies inner rows 1..H-2 into m_pMap; false on a failure or when an abort left rows out.
    bool Run()
    {
        const int nRows = int(m_pImage->m_nHeight) - 2;
        const uint64_t nPixels = uint64_t(nRows) * (m_pImage->m_nWidth - 2);
        return RunRowStrips(nRows, nPixels) && m_nRowsDone.load() == nRows;
    }

    // Strip progress stays silent: the grower reports none.
    void OnFinishTask(ALGORITHM_TASK* /*pTask*/) override {}

    bool ProcessRows(int nFrom, int nTo) override
    {
        const int W = int(m_pImage->m_nWidth);
        CNeuralNetwork net;
        CNNVector inputs;
        if (!net.DuplicateFrom(*m_pNetwork) || !inputs.Create(CStrokeGrow2::FEATURES, W - 2))
            return false;
        const CFlatLayer* pOutput = static_cast<const CFlatLayer*>(net.m_rgpLayers.back());
        for (int y = 1 + nFrom; y < 1 + nTo; ++y)
        {
            if (AssertAbort())
                return true;
            const CPixel16* pRow = m_pImage->GetBuffer(0, y);
            for (int x = 1; x < W - 1; ++x)
                CStrokeGrow2::GetPxVec(pRow + x, W, inputs.GetData(x - 1));
            if (!net.RunVectorFwd(inputs))
                return false;
            const CNNVector& out = pOutput->m_vecOutput;
            uint8_t* pMap = m_pMap->GetBuffer(0, y);
            for (int x = 1; x < W - 1; ++x)
            {
                const double v = double(out.GetData(x - 1)[0]) * 255.0;
                pMap[x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
            ++m_nRowsDone;
        }
        return true;
    }

private:
    std::atomic<int> m_nRowsDone{0};
};
} // namespace

CStrokeGrow2::CStrokeGrow2() = default;

CStrokeGrow2::~CStrokeGrow2() = default;

uint8_t CStrokeGrow2::PixelDistance2(CPixel8 p, CPixel8 q)
{
    return static_cast<uint8_t>(std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r)}));
}

int CStrokeGrow2::BatchStart(int i, int n)
{
    int s = i % n;
    if (s + BATCH >= n)
        s = n - BATCH;
    return s;
}

int CStrokeGrow2::SampleScale(int nLong)
{
    int s = 1;
    while (nLong / s > SAMPLE_SIDE && s < MAX_SCALE)
        ++s;
    return s;
}

void CStrokeGrow2::GetPxVec(const CPixel16* p, int nWidth, float* pOut)
{
    const CPixel16* pUp = p - nWidth;
    const CPixel16* pDown = p + nWidth;
    uint32_t nR = 0, nG = 0, nB = 0;
    for (int dx = -1; dx <= 1; ++dx)
    {
        nR += uint32_t(pUp[dx].r) + p[dx].r + pDown[dx].r;
        nG += uint32_t(pUp[dx].g) + p[dx].g + pDown[dx].g;
        nB += uint32_t(pUp[dx].b) + p[dx].b + pDown[dx].b;
    }
    auto range = [](int a, int b, int c) { return double(std::max({a, b, c}) - std::min({a, b, c})) / RANGE_SCALE; };
    pOut[0] = float(nR / MEAN_SCALE);
    pOut[1] = float(nG / MEAN_SCALE);
    pOut[2] = float(nB / MEAN_SCALE);
    pOut[3] = float(range(pUp->r, p->r, pDown->r));
    pOut[4] = float(range(pUp->g, p->g, pDown->g));
    pOut[5] = float(range(pUp->b, p->b, pDown->b));
    pOut[6] = float(range(p[-1].r, p->r, p[1].r));
    pOut[7] = float(range(p[-1].g, p->g, p[1].g));
    pOut[8] = float(range(p[-1].b, p->b, p[1].b));
}

bool CStrokeGrow2::CreateNN()
{
    m_Network.Free();
    CFlatLayer* pPrevious = nullptr;
    for (int i = 0; i <= HIDDEN_LAYERS; ++i)
    {
        const bool bOutput = i == HIDDEN_LAYERS;
        CFlatLayer* pLayer = static_cast<CFlatLayer*>(m_Network.NewLayer(NN_LAYER_FLAT));
        if (pLayer == nullptr ||
            !pLayer->CreateLayer(bOutput ? 1 : HIDDEN_NODES, pPrevious ? 0 : FEATURES, pPrevious,
                                 bOutput ? DIRECT : RELU_LEAK))
            return false;
        pLayer->InitWeights(INIT_DEVIATION, INIT_NORMAL);
        pLayer->SetLearningSpeed(bOutput ? OUTPUT_LEARNING_SPEED : HIDDEN_LEARNING_SPEED);
        pLayer->SetUseOldDelta(MOMENTUM);
        pPrevious = pLayer;
    }
    return true;
}

bool CStrokeGrow2::GatherTrainPairs(std::vector<_TRAIN_PAIR_>* pPairs) const
{
    pPairs->clear();
    const int W = int(m_pImage->m_nWidth), H = int(m_pImage->m_nHeight);
    const int nInnerRows = H - 2;
    const uint64_t nInnerPixels = nInnerRows > 0 && W > 2 ? uint64_t(nInnerRows) * uint64_t(W - 2) : 0;
    auto isStroke = [](uint8_t v) { return v == STROKE_IN || v == STROKE_OUT; };
    try
    {
        // The stroke pixels off the border in scanning order, found in row bands: each row's count first, then each
        // row writes its own places.
        std::vector<uint32_t> rgRowPlace(size_t(std::max(H, 0)) + 1, 0);
        ForRowBands(nInnerRows, nInnerPixels, 1, [&](int nFrom, int nTo) {
            for (int y = 1 + nFrom; y < 1 + nTo; ++y)
            {
                const uint8_t* pStroke = m_pStroke->GetBuffer(0, y);
                rgRowPlace[size_t(y) + 1] = uint32_t(std::count_if(pStroke + 1, pStroke + W - 1, isStroke));
            }
        });
        for (size_t y = 1; y < rgRowPlace.size(); ++y)
            rgRowPlace[y] += rgRowPlace[y - 1];
        const int n = int(rgRowPlace.back());
        if (n < MIN_TRAIN_PAIRS)
            return false;
        std::vector<uint32_t> rgOffset(static_cast<size_t>(n));
        ForRowBands(nInnerRows, nInnerPixels, 1, [&](int nFrom, int nTo) {
            for (int y = 1 + nFrom; y < 1 + nTo; ++y)
            {
                const uint8_t* pStroke = m_pStroke->GetBuffer(0, y);
                uint32_t* pOut = rgOffset.data() + rgRowPlace[size_t(y)];
                for (int x = 1; x < W - 1; ++x)
                    if (isStroke(pStroke[x]))
                        *pOut++ = uint32_t(y) * uint32_t(W) + uint32_t(x);
            }
        });
        // The pairs in scanning order, in bands that read the photo row after row.
        std::vector<_TRAIN_PAIR_> rgScanned(static_cast<size_t>(n));
        ForRowBands(n, uint64_t(n) * FEATURES, 1, [&](int nFrom, int nTo) {
            for (int i = nFrom; i < nTo; ++i)
            {
                const uint32_t o = rgOffset[size_t(i)];
                GetPxVec(m_pImage->m_pBits + o, W, rgScanned[size_t(i)].rgFeature);
                rgScanned[size_t(i)].nLabel = m_pStroke->m_pBits[o] == STROKE_IN ? 1 : 0;
            }
        });
        // Any uniform shuffle serves; drawing its seed from the C library's generator keeps runs repeatable under
        // srand. The places 0..n-1 are shuffled instead of the 40-byte pairs: the shuffle's draws depend only on the
        // count, so the swaps are the same. The pairs are then gathered in that order in bands.
        std::vector<uint32_t>& rgOrder = rgOffset;
        for (size_t i = 0; i < rgOrder.size(); ++i)
            rgOrder[i] = uint32_t(i);
        std::mt19937 rng(static_cast<uint32_t>(std::rand()));
        std::shuffle(rgOrder.begin(), rgOrder.end(), rng);
        pPairs->resize(size_t(n));
        ForRowBands(n, uint64_t(n) * FEATURES, 1, [&](int nFrom, int nTo) {
            for (int i = nFrom; i < nTo; ++i)
                (*pPairs)[size_t(i)] = rgScanned[rgOrder[size_t(i)]];
        });
    }
    catch (...)
    {
        pPairs->clear();
        return false;
    }
    return true;
}

bool CStrokeGrow2::TrainNN()
{
    if (!CreateNN())
        return false;
    const int W = int(m_pImage->m_nWidth), H = int(m_pImage->m_nHeight);
    std::vector<_TRAIN_PAIR_> rgPairs;
    if (!GatherTrainPairs(&rgPairs))
        return false;
    const int n = int(rgPairs.size());

    CNNVector inputs, targets;
    if (!inputs.Create(FEATURES, BATCH) || !targets.Create(1, BATCH))
        return false;
    const int nPresentations = std::max(n, MIN_PRESENTATIONS);
    for (int i = 0; i < nPresentations; i += BATCH)
    {
        const int s = BatchStart(i, n);
        for (int k = 0; k < BATCH; ++k)
        {
            inputs.SetStride(k, rgPairs[size_t(s + k)].rgFeature);
            targets.Set(k, 0, rgPairs[size_t(s + k)].nLabel ? 1.0f : 0.0f);
        }
        if (!m_Network.RunVectorFwd(inputs) || !m_Network.RunVectorBwd(targets, false))
            return false;
    }
    rgPairs = std::vector<_TRAIN_PAIR_>();
    const CFlatLayer* pOutput = static_cast<const CFlatLayer*>(m_Network.m_rgpLayers.back());
    m_nStrokeMatting = pOutput->GetLastPSNR() > RELIABLE_PSNR ? 1 : 0;

    if (!m_NNMap.Create(uint32_t(W), uint32_t(H)))
        return false;
    std::fill(m_NNMap.m_pBits, m_NNMap.m_pBits + m_NNMap.m_nbyteSize, uint8_t(0));
    if (W < 3 || H < 3)
        return true;
    return ClassifyRows();
}

bool CStrokeGrow2::ClassifyRows()
{
    CClassifyRows rows;
    rows.m_pNetwork = &m_Network;
    rows.m_pImage = m_pImage;
    rows.m_pMap = &m_NNMap;
    return rows.Run();
}

bool CStrokeGrow2::CreateSmallSample()
{
    const int W = int(m_pImage->m_nWidth), H = int(m_pImage->m_nHeight);
    const int s = SampleScale(std::max(W, H));
    m_nScale = s;
    const int w = (W + s - 1) / s, h = (H + s - 1) / s;
    if (!m_SmallBmp.Create(uint32_t(w), uint32_t(h)) || !m_SmallTrimap.Create(uint32_t(w), uint32_t(h)))
        return false;
    // Bands of sample rows, each reading its own s photo rows.
    ForRowBands(h, uint64_t(W) * uint64_t(H), 1, [&](int nFrom, int nTo) {
        for (int i = nFrom; i < nTo; ++i)
            for (int j = 0; j < w; ++j)
            {
                const int x0 = j * s, x1 = std::min(x0 + s, W), y0 = i * s, y1 = std::min(y0 + s, H);
                const uint32_t k = uint32_t((x1 - x0) * (y1 - y0));
                uint32_t nR = 0, nG = 0, nB = 0, nNN = 0, o = 0, n = 0;
                for (int y = y0; y < y1; ++y)
                {
                    const CPixel16* pRow = m_pImage->GetBuffer(0, y);
                    const uint8_t* pStroke = m_pStroke->GetBuffer(0, y);
                    const uint8_t* pNN = m_NNMap.GetBuffer(0, y);
                    for (int x = x0; x < x1; ++x)
                    {
                        nR += pRow[x].r;
                        nG += pRow[x].g;
                        nB += pRow[x].b;
                        nNN += pNN[x];
                        o += pStroke[x] == STROKE_OUT;
                        n += pStroke[x] == STROKE_IN;
                    }
                }
                m_SmallBmp.PutPixel(j, i,
                                    CPixel8(g_sRGBTab[nR / k], g_sRGBTab[nG / k], g_sRGBTab[nB / k], uint8_t(nNN / k)));
                uint8_t nLabel = SMALL_UNKNOWN;
                if (k / 2 < o && n == 0)
                    nLabel = SMALL_BACKGROUND;
                if (k / 2 < n && o == 0)
                    nLabel = SMALL_OBJECT;
                m_SmallTrimap.Set(j, i, nLabel);
            }
    });
    return true;
}

bool CStrokeGrow2::BuildDifMap()
{
    const int w = int(m_SmallBmp.m_nWidth), h = int(m_SmallBmp.m_nHeight);
    if (!m_SmallDifBmp.Create(uint32_t(w), uint32_t(h)))
        return false;
    std::fill(m_SmallDifBmp.m_pBits, m_SmallDifBmp.m_pBits + m_SmallDifBmp.m_nTotalPixel, CPixel8());
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            const CPixel8 c = m_SmallBmp.GetPixel(x, y);
            CPixel8* d = m_SmallDifBmp.GetBuffer(x, y);
            d->a = PixelDistance2(m_SmallBmp.GetPixel(x, y - 1), c);
            d->r = PixelDistance2(m_SmallBmp.GetPixel(x, y + 1), c);
            d->g = PixelDistance2(m_SmallBmp.GetPixel(x - 1, y), c);
            d->b = PixelDistance2(m_SmallBmp.GetPixel(x + 1, y), c);
        }
    return true;
}

bool CStrokeGrow2::GrowSmall()
{
    const int w = int(m_SmallTrimap.m_nWidth), h = int(m_SmallTrimap.m_nHeight);
    if (m_nStrokeMatting == 1)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int a = m_SmallBmp.GetPixel(x, y).a;
                if (a > SURE_OBJECT)
                    m_SmallTrimap.Set(x, y, SMALL_OBJECT);
                else if (a < SURE_BACKGROUND)
                    m_SmallTrimap.Set(x, y, SMALL_BACKGROUND);
            }

    std::vector<CELL> rgList;
    auto label = [&](int x, int y) { return m_SmallTrimap.Get(x, y); };
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (label(x, y) != SMALL_UNKNOWN && (label(x - 1, y) == SMALL_UNKNOWN || label(x + 1, y) == SMALL_UNKNOWN ||
                                                 label(x, y - 1) == SMALL_UNKNOWN || label(x, y + 1) == SMALL_UNKNOWN))
                rgList.push_back({x, y});

    int T = GROW_FIRST;
    while (!rgList.empty())
    {
        const size_t m = rgList.size();
        int nLabelled = 0;
        for (size_t e = 0; e < m; ++e)
        {
            const CELL c = rgList[e];
            const uint8_t nLabel = label(c.x, c.y);
            int nLow, nHigh; // the classifier window nLow < a <= nHigh
            if (nLabel == SMALL_OBJECT)
                nLow = OBJECT_WINDOW_LOW, nHigh = 256;
            else if (nLabel == SMALL_BACKGROUND)
                nLow = 0, nHigh = BACKGROUND_WINDOW_HIGH;
            else
                continue;
            const CPixel8 d = m_SmallDifBmp.GetPixel(c.x, c.y);
            struct NEIGHBOUR
            {
                bool bInside;
                int x, y, nDif;
            };
            const NEIGHBOUR rgN[4] = {{c.x > 0, c.x - 1, c.y, d.g},
                                      {c.x < w - 1, c.x + 1, c.y, d.b},
                                      {c.y > 0, c.x, c.y - 1, d.a},
                                      {c.y < h - 1, c.x, c.y + 1, d.r}};
            bool bBlocked = false;
            for (const NEIGHBOUR& nb : rgN)
            {
                if (!nb.bInside || label(nb.x, nb.y) != SMALL_UNKNOWN)
                    continue;
                const int a = m_SmallBmp.GetPixel(nb.x, nb.y).a;
                if (nb.nDif <= T || (a > nLow && a <= nHigh))
                {
                    m_SmallTrimap.Set(nb.x, nb.y, nLabel);
                    rgList.push_back({nb.x, nb.y});
                    ++nLabelled;
                }
                else
                    bBlocked = true;
            }
            if (bBlocked)
                rgList.push_back(c);
        }
        if (nLabelled == 0)
        {
            T += GROW_STEP;
            if (T > GROW_LAST)
                break;
        }
        rgList.erase(rgList.begin(), rgList.begin() + std::ptrdiff_t(m));
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if ((y != 0 && y != h - 1 && x != 0 && x != w - 1) || label(x, y) != SMALL_UNKNOWN)
                continue;
            uint8_t nFound = SMALL_UNKNOWN;
            for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1) && nFound == SMALL_UNKNOWN; ++v)
                for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1) && nFound == SMALL_UNKNOWN; ++u)
                    nFound = label(u, v);
            m_SmallTrimap.Set(x, y, nFound);
        }
    return true;
}

bool CStrokeGrow2::GenerateSmallTrimap()
{
    const int w = int(m_SmallTrimap.m_nWidth), h = int(m_SmallTrimap.m_nHeight);
    const int R = std::max(w, h) / BAND_DIVISOR;
    CChannel8 snapshot;
    if (!snapshot.DuplicateFrom(&m_SmallTrimap))
        return false;
    for (int i = 1; i < h - 1; ++i)
        for (int j = 1; j < w - 1; ++j)
        {
            const uint8_t c = snapshot.Get(j, i);
            if (snapshot.Get(j - 1, i) == c && snapshot.Get(j + 1, i) == c && snapshot.Get(j, i - 1) == c &&
                snapshot.Get(j, i + 1) == c)
                continue;
            double dIn = 0, dOut = 0;
            int kIn = 0, kOut = 0;
            for (int v = std::max(0, i - BAND_WINDOW_HALF); v < std::min(h, i + BAND_WINDOW_HALF + 1); ++v)
                for (int u = std::max(0, j - BAND_WINDOW_HALF); u < std::min(w, j + BAND_WINDOW_HALF + 1); ++u)
                {
                    const int a = m_SmallBmp.GetPixel(u, v).a;
                    if (snapshot.Get(u, v) == SMALL_OBJECT)
                        dIn += a, ++kIn;
                    else
                        dOut += a, ++kOut;
                }
            if (kIn <= 1 || kOut <= 1)
                continue;
            const double d = std::clamp(dIn / kIn - dOut / kOut, 0.0, BAND_FULL_CONTRAST);
            const double f = std::pow((BAND_FULL_CONTRAST - d) / BAND_FULL_CONTRAST, BAND_EXPONENT);
            const int E = int(f * R) + 1;
            for (int v = std::max(0, i - E); v < std::min(h, i + E); ++v)
                std::fill(m_SmallTrimap.GetBuffer(std::max(0, j - E), v), m_SmallTrimap.GetBuffer(std::min(w, j + E), v),
                          SMALL_UNKNOWN);
        }
    return true;
}

namespace
{
// The percent of GrowStroke done after the classifier, the small sample and the growth.
constexpr int PROGRESS_TRAINED = 70;
constexpr int PROGRESS_SAMPLED = 80;
constexpr int PROGRESS_GROWN = 95;
} // namespace

bool CStrokeGrow2::GrowStroke(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                              std::shared_ptr<CChannel8> pArea, const CHalvicImage16* pImage)
{
    m_nStrokeMatting = -1;
    if (pImage == nullptr || pImage->m_pBits == nullptr || !pIn || !pArea || !pStroke || !pStroke->m_pBits ||
        !SameSize(*pStroke, *pImage))
        return false;
    m_pImage = pImage;
    m_pStroke = pStroke;
    if (!TrainNN())
    {
        m_Network.Free();
        CStrokeGrow grower;
        return grower.GrowStroke(pStroke, pIn, pArea, pImage);
    }
    // Training and classifying every pixel take most of the time; the growth on the small sample the rest.
    const auto Done = [this](int nPercent) {
        if (m_fnProgress)
            m_fnProgress(nPercent);
        return true;
    };
    const bool bGrown = Done(PROGRESS_TRAINED) && CreateSmallSample() && BuildDifMap() && Done(PROGRESS_SAMPLED) &&
                        GrowSmall() && GenerateSmallTrimap() && Done(PROGRESS_GROWN);
    m_Network.Free();
    const int W = int(pImage->m_nWidth), H = int(pImage->m_nHeight);
    if (!bGrown || !pIn->Create(uint32_t(W), uint32_t(H)) || !pArea->Create(uint32_t(W), uint32_t(H)))
        return false;
    ForRowBands(H, uint64_t(W) * uint64_t(H), 1, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; ++y)
        {
            const uint8_t* pSmall = m_SmallTrimap.GetBuffer(0, y / m_nScale);
            uint8_t* pInRow = pIn->GetBuffer(0, y);
            uint8_t* pAreaRow = pArea->GetBuffer(0, y);
            for (int x = 0; x < W; ++x)
            {
                const uint8_t c = pSmall[x / m_nScale];
                pInRow[x] = c == SMALL_OBJECT ? 255 : 0;
                pAreaRow[x] = c == SMALL_BACKGROUND ? 0 : 255;
            }
        }
    });
    return true;
}

bool CStrokeGrow2::GrowStrokeByDrop(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                                    std::shared_ptr<CChannel8> pArea, const CChannel16* pSegments)
{
    CStrokeGrow grower;
    return grower.GrowStrokeByDrop(pStroke, pIn, pArea, pSegments);
}
