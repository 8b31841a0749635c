// Derivatives of the network nodes' activations.
#include "Lib/NN/Node.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float CNNode::Derivative(ACTIVATE_FUNC acf, float fLeakRate, float y)
{
    switch (acf)
    {
    case SIGMOND:
        return static_cast<float>(static_cast<double>(y) * (1.0 - static_cast<double>(y)));
    case RELU:
        // The rectifier's output is never negative; an output of 0 comes from a non-positive sum, whose slope is 0.
        return y > 0.0f ? 1.0f : 0.0f;
    case RELU_LEAK:
        return y > 0.0f ? 1.0f : static_cast<float>(LEAK_SLOPE);
    case PRELU:
        return y > 0.0f ? 1.0f : fLeakRate;
    case DIRECT:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void CNNode::ActivateAll(ACTIVATE_FUNC acf, float fLeakRate, float* pValues, int n)
{
    int i = 0;
#if defined(__SSE2__)
    if (acf == RELU_LEAK)
    {
        // The negative side is 0.05 · x in double, rounded to float, as in Activate; the sign test picks it.
        const __m128d slope = _mm_set1_pd(LEAK_SLOPE);
        const __m128 zero = _mm_setzero_ps();
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = _mm_loadu_ps(pValues + i);
            const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x), slope));
            const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), slope));
            const __m128 negative = _mm_movelh_ps(low, high);
            const __m128 keep = _mm_cmpge_ps(x, zero);
            _mm_storeu_ps(pValues + i, _mm_or_ps(_mm_and_ps(keep, x), _mm_andnot_ps(keep, negative)));
        }
    }
#endif
    for (; i < n; ++i)
        pValues[i] = Activate(acf, fLeakRate, pValues[i]);
}
