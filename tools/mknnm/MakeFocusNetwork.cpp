// mknnm: makes the deblurring network "focus.nnm". It cuts grey crops from photos, blurs each with every lens blur
// of a table (defocus discs and Gaussians, from lightly soft to strongly blurred), fits one 11 × 11 convolution
// filter (with bias) that maps the blurred crops back to the sharp ones by linear least squares over all of them,
// writes it as a network file, loads the file again through the engine and reports the PSNR on held-out photos per
// blur: blurred, the best unsharp mask (tuned on the training photos) and the network. Training on one blur width
// alone gives a filter that oversharpens a lighter blur until the result is worse than its input; the table's
// lightest blur, weighted twice, keeps the filter from that. A barely soft photo (sigma 0.5) is not in the table:
// holding the filter to it too costs most of the gain on a visible blur, which is what the filter is for.
//   mknnm <photo folder> <output .nnm>
// Everything is seeded, so the same photos give the same file.
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NeuralNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int FILTER_SIZE = 11;
constexpr int HALF = FILTER_SIZE / 2;
constexpr int SAMPLES_PER_PHOTO = 120000;  // per photo and blur
constexpr double RIDGE = 1e-6;
constexpr unsigned SEED = 20240611;

struct PLANE
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<float> rg;  // 0 … 1
    float At(int x, int y) const
    {
        x = std::min(std::max(x, 0), nWidth - 1);
        y = std::min(std::max(y, 0), nHeight - 1);
        return rg[static_cast<size_t>(y) * nWidth + x];
    }
};

bool LoadGrey(const std::string& szPath, PLANE& plane)
{
    CKitImage image(KIT_FORMAT_JPG);
    if (!image.Load(szPath.c_str(), KIT_FORMAT_JPG) || !image.IsValid())
        return false;
    plane.nWidth = static_cast<int>(image.GetWidth());
    plane.nHeight = static_cast<int>(image.GetHeight());
    plane.rg.resize(static_cast<size_t>(plane.nWidth) * plane.nHeight);
    for (int y = 0; y < plane.nHeight; ++y)
        for (int x = 0; x < plane.nWidth; ++x)
        {
            const KIT_COLOR c = image.GetPixelColor(x, plane.nHeight - 1 - y);
            plane.rg[static_cast<size_t>(y) * plane.nWidth + x] =
                static_cast<float>((3 * c.r + 6 * c.g + c.b) / 10) / 255.0f;
        }
    return true;
}

// Normalised kernel of a disc with anti-aliased rim (4 × 4 supersampling), side 2·ceil(r) + 1.
std::vector<double> DiscKernel(double dRadius, int& nSide)
{
    const int nHalf = static_cast<int>(std::ceil(dRadius));
    nSide = 2 * nHalf + 1;
    std::vector<double> rg(static_cast<size_t>(nSide) * nSide);
    double dSum = 0.0;
    for (int y = -nHalf; y <= nHalf; ++y)
        for (int x = -nHalf; x <= nHalf; ++x)
        {
            int nIn = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const double dx = x - 0.375 + 0.25 * sx, dy = y - 0.375 + 0.25 * sy;
                    nIn += dx * dx + dy * dy <= dRadius * dRadius;
                }
            rg[static_cast<size_t>(y + nHalf) * nSide + x + nHalf] = nIn;
            dSum += nIn;
        }
    for (double& d : rg)
        d /= dSum;
    return rg;
}

// Edge-replicated convolution with a square kernel, rounded to 8-bit levels as a saved photo would be.
PLANE Convolve(const PLANE& src, const std::vector<double>& rgKernel, int nSide, bool bQuantise)
{
    PLANE dst = src;
    const int nHalf = nSide / 2;
    for (int y = 0; y < src.nHeight; ++y)
        for (int x = 0; x < src.nWidth; ++x)
        {
            double d = 0.0;
            for (int ky = 0; ky < nSide; ++ky)
                for (int kx = 0; kx < nSide; ++kx)
                    d += rgKernel[static_cast<size_t>(ky) * nSide + kx] * src.At(x + kx - nHalf, y + ky - nHalf);
            if (bQuantise)
                d = std::round(std::min(std::max(d, 0.0), 1.0) * 255.0) / 255.0;
            dst.rg[static_cast<size_t>(y) * src.nWidth + x] = static_cast<float>(d);
        }
    return dst;
}

std::vector<double> GaussKernel(double dSigma, int& nSide)
{
    const int nHalf = static_cast<int>(std::ceil(3.0 * dSigma));
    nSide = 2 * nHalf + 1;
    std::vector<double> rg(static_cast<size_t>(nSide) * nSide);
    double dSum = 0.0;
    for (int y = -nHalf; y <= nHalf; ++y)
        for (int x = -nHalf; x <= nHalf; ++x)
            dSum += rg[static_cast<size_t>(y + nHalf) * nSide + x + nHalf] =
                std::exp(-(x * x + y * y) / (2.0 * dSigma * dSigma));
    for (double& d : rg)
        d /= dSum;
    return rg;
}

// PSNR in dB of a result against the sharp photo, values clamped to 0 … 1, over the inner pixels (the border of
// the filter's reach is left out on every method alike).
double Psnr(const PLANE& result, const PLANE& sharp)
{
    double dErr = 0.0;
    int64_t n = 0;
    for (int y = HALF; y < sharp.nHeight - HALF; ++y)
        for (int x = HALF; x < sharp.nWidth - HALF; ++x)
        {
            const double d = std::min(std::max<double>(result.At(x, y), 0.0), 1.0) - sharp.At(x, y);
            dErr += d * d;
            ++n;
        }
    return 10.0 * std::log10(static_cast<double>(n) / dErr);
}

PLANE UnsharpMask(const PLANE& blurred, double dSigma, double dAmount)
{
    int nSide = 0;
    const std::vector<double> rgKernel = GaussKernel(dSigma, nSide);
    const PLANE smooth = Convolve(blurred, rgKernel, nSide, false);
    PLANE out = blurred;
    for (size_t n = 0; n < out.rg.size(); ++n)
        out.rg[n] = static_cast<float>(blurred.rg[n] + dAmount * (blurred.rg[n] - smooth.rg[n]));
    return out;
}

// The network's output for the whole photo, the edges replicated by the margin, through the engine.
bool RunNetwork(CNeuralNetwork& network, const PLANE& blurred, PLANE& out)
{
    CNNImage input;
    if (!input.Create(blurred.nWidth + 2 * HALF, blurred.nHeight + 2 * HALF, 1))
        return false;
    for (int y = 0; y < input.m_nHeight; ++y)
        for (int x = 0; x < input.m_nWidth; ++x)
            input.GetBuffer(x, y)[0] = blurred.At(x - HALF, y - HALF);
    if (!network.RunImageInput(input))
        return false;
    const CNNImage* pOut = network.m_rgpLayers.back()->GetOutputImage();
    out = blurred;
    for (int y = 0; y < out.nHeight; ++y)
        for (int x = 0; x < out.nWidth; ++x)
            out.rg[static_cast<size_t>(y) * out.nWidth + x] = pOut->GetBuffer(x, y)[0];
    return true;
}

// Solves the symmetric positive definite system A·x = b in place by Cholesky; false when A is not.
bool SolveCholesky(std::vector<double>& A, std::vector<double>& b, int n)
{
    for (int j = 0; j < n; ++j)
    {
        double d = A[static_cast<size_t>(j) * n + j];
        for (int k = 0; k < j; ++k)
            d -= A[static_cast<size_t>(j) * n + k] * A[static_cast<size_t>(j) * n + k];
        if (d <= 0.0)
            return false;
        const double l = std::sqrt(d);
        A[static_cast<size_t>(j) * n + j] = l;
        for (int i = j + 1; i < n; ++i)
        {
            double s = A[static_cast<size_t>(i) * n + j];
            for (int k = 0; k < j; ++k)
                s -= A[static_cast<size_t>(i) * n + k] * A[static_cast<size_t>(j) * n + k];
            A[static_cast<size_t>(i) * n + j] = s / l;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= A[static_cast<size_t>(i) * n + k] * b[k];
        b[i] = s / A[static_cast<size_t>(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i)
    {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= A[static_cast<size_t>(k) * n + i] * b[k];
        b[i] = s / A[static_cast<size_t>(i) * n + i];
    }
    return true;
}

// The lens blurs the filter is fitted over: defocus discs (radius) and Gaussians (deviation), in pixels.
struct BLUR
{
    bool bDisc;
    double dSize;
    int nWeight;  // sample count in units of SAMPLES_PER_PHOTO
};
constexpr BLUR BLURS[] = {{true, 1.5, 1},  {true, 2.0, 1},  {true, 2.5, 1}, {false, 0.8, 2},
                          {false, 1.2, 1}, {false, 1.6, 1}, {false, 2.0, 1}};

struct PAIR
{
    std::string szName;
    size_t nBlur = 0;
    PLANE sharp;
    PLANE blurred;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: mknnm <photo folder> <output .nnm>\n");
        return 2;
    }
    const std::string szDir = argv[1];
    const char* rgTrain[] = {"wuffs/harvesters.jpeg", "mei/Android_Depth_Map.jpg", "mei/Multiple_ICC_segments.jpg",
                             "pillow/flower2.jpg", "image-rs/progressive_3.jpg"};
    const char* rgHeldOut[] = {"pillow/icc_profile_big.jpg", "pillow/frozenpond.mpo",
                               "pillow/flower.jpg"};
    auto MakePairs = [&](const char* const* ppszNames, size_t nNames) {
        std::vector<PAIR> rgPairs;
        for (size_t n = 0; n < nNames; ++n)
        {
            PLANE sharp;
            if (!LoadGrey(szDir + "/" + ppszNames[n], sharp))
            {
                std::fprintf(stderr, "cannot read %s\n", ppszNames[n]);
                continue;
            }
            for (size_t nBlur = 0; nBlur < std::size(BLURS); ++nBlur)
            {
                int nSide = 0;
                const std::vector<double> rgKernel = BLURS[nBlur].bDisc ? DiscKernel(BLURS[nBlur].dSize, nSide)
                                                                         : GaussKernel(BLURS[nBlur].dSize, nSide);
                PAIR pair;
                pair.szName = ppszNames[n];
                pair.nBlur = nBlur;
                pair.sharp = sharp;
                pair.blurred = Convolve(sharp, rgKernel, nSide, true);
                rgPairs.push_back(std::move(pair));
            }
        }
        return rgPairs;
    };
    const std::vector<PAIR> rgTrainPairs = MakePairs(rgTrain, std::size(rgTrain));
    const std::vector<PAIR> rgTestPairs = MakePairs(rgHeldOut, std::size(rgHeldOut));
    if (rgTrainPairs.empty() || rgTestPairs.empty())
        return 1;

    // Normal equations over seeded sample positions: FILTER_SIZE² taps and a bias.
    constexpr int N = FILTER_SIZE * FILTER_SIZE + 1;
    std::vector<double> A(static_cast<size_t>(N) * N, 0.0), b(N, 0.0);
    std::mt19937 gen(SEED);
    std::vector<double> rgRow(N);
    for (const PAIR& pair : rgTrainPairs)
    {
        std::uniform_int_distribution<int> dx(HALF, pair.sharp.nWidth - 1 - HALF);
        std::uniform_int_distribution<int> dy(HALF, pair.sharp.nHeight - 1 - HALF);
        for (int s = 0; s < SAMPLES_PER_PHOTO * BLURS[pair.nBlur].nWeight; ++s)
        {
            const int x = dx(gen), y = dy(gen);
            for (int ky = 0; ky < FILTER_SIZE; ++ky)
                for (int kx = 0; kx < FILTER_SIZE; ++kx)
                    rgRow[ky * FILTER_SIZE + kx] = pair.blurred.At(x + kx - HALF, y + ky - HALF);
            rgRow[N - 1] = 1.0;
            const double t = pair.sharp.At(x, y);
            for (int i = 0; i < N; ++i)
            {
                b[i] += rgRow[i] * t;
                for (int j = 0; j <= i; ++j)
                    A[static_cast<size_t>(i) * N + j] += rgRow[i] * rgRow[j];
            }
        }
    }
    const double dScale = A[0];
    for (int i = 0; i < N; ++i)
    {
        for (int j = 0; j < i; ++j)
            A[static_cast<size_t>(j) * N + i] = A[static_cast<size_t>(i) * N + j];
        A[static_cast<size_t>(i) * N + i] += RIDGE * dScale;
    }
    if (!SolveCholesky(A, b, N))
    {
        std::fprintf(stderr, "the normal equations are singular\n");
        return 1;
    }

    std::srand(1);
    CNeuralNetwork network;
    CConvLayer* pConv = static_cast<CConvLayer*>(network.NewLayer(NN_LAYER_CONV));
    if (!pConv || !pConv->CreateLayer(1, FILTER_SIZE, 1, 1, DIRECT))
        return 1;
    for (int t = 0; t < FILTER_SIZE * FILTER_SIZE; ++t)
        pConv->m_rgpNode[0]->m_rgWeight[t] = static_cast<float>(b[t]);
    pConv->m_rgpNode[0]->m_fBias = static_cast<float>(b[N - 1]);
    const std::string szOut = argv[2];
    const std::wstring szWideOut(szOut.begin(), szOut.end());
    if (!pConv->OnWeightsChanged() || !network.Save(szWideOut.c_str()))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    CNeuralNetwork loaded;
    if (!loaded.Load(szWideOut.c_str()))
    {
        std::fprintf(stderr, "the written file does not load\n");
        return 1;
    }

    // The unsharp mask's radius and amount, tuned on the training photos.
    double dBestSigma = 1.0, dBestAmount = 1.0, dBestTrain = -1.0;
    for (double dSigma : {0.8, 1.2, 1.6, 2.0, 2.5})
        for (double dAmount : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0})
        {
            double dSum = 0.0;
            for (const PAIR& pair : rgTrainPairs)
                dSum += Psnr(UnsharpMask(pair.blurred, dSigma, dAmount), pair.sharp);
            if (dSum > dBestTrain)
            {
                dBestTrain = dSum;
                dBestSigma = dSigma;
                dBestAmount = dAmount;
            }
        }
    std::printf("unsharp mask tuned on training photos: sigma %.1f amount %.1f\n", dBestSigma, dBestAmount);
    std::printf("%-20s %9s %9s %9s %9s\n", "held-out, mean of", "blurred", "unsharp", "network", "vs input");
    for (size_t nBlur = 0; nBlur < std::size(BLURS); ++nBlur)
    {
        double rgMean[3] = {};
        int nPhotos = 0;
        for (const PAIR& pair : rgTestPairs)
        {
            if (pair.nBlur != nBlur)
                continue;
            PLANE net;
            if (!RunNetwork(loaded, pair.blurred, net))
                return 1;
            rgMean[0] += Psnr(pair.blurred, pair.sharp);
            rgMean[1] += Psnr(UnsharpMask(pair.blurred, dBestSigma, dBestAmount), pair.sharp);
            rgMean[2] += Psnr(net, pair.sharp);
            ++nPhotos;
        }
        for (double& d : rgMean)
            d /= std::max(nPhotos, 1);
        std::printf("%-8s %-11.1f %9.2f %9.2f %9.2f %+9.2f\n", BLURS[nBlur].bDisc ? "disc" : "Gaussian",
                    BLURS[nBlur].dSize, rgMean[0], rgMean[1], rgMean[2], rgMean[2] - rgMean[0]);
    }
    std::printf("(dB against the sharp photo)\n");
    return 0;
}
