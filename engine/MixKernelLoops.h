#pragma once

// The mixing loops of MixKernels.h, included once per instruction set
// (MixKernelsSse2.cpp, MixKernelsAvx.cpp) with the width of its vectors:
// internal linkage throughout, so no copy built for one set is linked in
// place of the other.

#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"
#include "dsp/Smoothing.h"
#include "engine/LayerHighPassLanes.h"
#include "engine/MixKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace
{
template <int W>
struct MixVector;

template <>
struct MixVector<4>
{
    typedef float F __attribute__ ((vector_size (16)));
    typedef int32_t I __attribute__ ((vector_size (16)));

    // {last[3], x[0], x[1], x[2]} in two two-from-each shuffles, which the
    // baseline build does in registers; as one it goes through the stack.
    static F late (F last, F x) { return __builtin_shuffle (__builtin_shuffle (last, x, I { 3, 3, 4, 4 }), x, I { 0, 2, 5, 6 }); }
    // The even and the odd lanes of {a, b}.
    static F evens (F a, F b) { return __builtin_shuffle (a, b, I { 0, 2, 4, 6 }); }
    static F odds (F a, F b) { return __builtin_shuffle (a, b, I { 1, 3, 5, 7 }); }
    // Whether any bit of x is set.
    static bool anyBits (I x) { return _mm_movemask_epi8 (_mm_cmpeq_epi32 ((__m128i) x, __m128i {})) != 0xffff; }
};

#if defined(__AVX__)
template <>
struct MixVector<8>
{
    typedef float F __attribute__ ((vector_size (32)));
    typedef int32_t I __attribute__ ((vector_size (32)));

    // {last[7], x[0] .. x[6]}: the halves {last[4..7], x[0..3]} across the
    // 128-bit lanes, then two shuffles within them.
    static F late (F last, F x)
    {
        const F halves = __builtin_shuffle (last, x, I { 4, 5, 6, 7, 8, 9, 10, 11 });
        const F pairs = __builtin_shuffle (halves, x, I { 3, 3, 8, 8, 7, 7, 12, 12 });
        return __builtin_shuffle (pairs, x, I { 0, 2, 9, 10, 4, 6, 13, 14 });
    }
    // The even and the odd lanes of {a, b}: the 128-bit halves put in order,
    // then one shuffle within them.
    static F evens (F a, F b) { return __builtin_shuffle (lows (a, b), highs (a, b), I { 0, 2, 8, 10, 4, 6, 12, 14 }); }
    static F odds (F a, F b) { return __builtin_shuffle (lows (a, b), highs (a, b), I { 1, 3, 9, 11, 5, 7, 13, 15 }); }
    static F lows (F a, F b) { return __builtin_shuffle (a, b, I { 0, 1, 2, 3, 8, 9, 10, 11 }); }
    static F highs (F a, F b) { return __builtin_shuffle (a, b, I { 4, 5, 6, 7, 12, 13, 14, 15 }); }
    // Whether any bit of x is set.
    static bool anyBits (I x) { return ! _mm256_testz_si256 ((__m256i) x, (__m256i) x); }
};
#endif

template <int W>
struct MixLoops
{
    using F = typename MixVector<W>::F;
    using I = typename MixVector<W>::I;
    static constexpr float guard = EngineUnits::guard;

    static F load (const float* p) noexcept
    {
        F x;
        std::memcpy (&x, p, sizeof (x));
        return x;
    }
    static void store (float* p, F x) noexcept { std::memcpy (p, &x, sizeof (x)); }
    static F splat (float x) noexcept
    {
        F v;
        for (int l = 0; l < W; ++l)
            v[l] = x;
        return v;
    }

    template <bool steady>
    static float fadeAddAndPeak (float* out, const float* x, float g, const float* master, float m, float peak,
                                 int32_t n) noexcept
    {
        F peaks = splat (peak);
        const F ms = splat (m);
        int32_t s = 0;
        // Unrolled: the loop's own count is a third of its step.
#pragma GCC unroll 2
        for (; s + W <= n; s += W)
        {
            const F y = load (x + s) * g + guard;
            store (out + s, load (out + s) + y * (steady ? ms : load (master + s)));
            const F a = (F) ((I) y & 0x7fffffff);
            peaks = peaks < a ? a : peaks;
        }
        for (int l = 0; l < W; ++l)
            peak = std::max (peak, peaks[l]);
        for (; s < n; ++s)
        {
            const float y = x[s] * g + guard;
            out[s] += y * (steady ? m : master[s]);
            peak = std::max (peak, std::abs (y));
        }
        return peak;
    }

    static float fadeAddAndPeakSteady (float* out, const float* x, float g, float m, float peak, int32_t n) noexcept
    {
        return fadeAddAndPeak<true> (out, x, g, nullptr, m, peak, n);
    }

    static float fadeAddAndPeakRamp (float* out, const float* x, float g, const float* master, float peak, int32_t n) noexcept
    {
        return fadeAddAndPeak<false> (out, x, g, master, 0.0f, peak, n);
    }

    // The channels side by side, one pass over the block for all: an add's
    // step is as short as the loop's own count.
    template <size_t C>
    static void addConstantsTo (float* const* out, const float* k, int32_t n) noexcept
    {
        float* o[C];
        F ks[C];
#pragma GCC unroll 6
        for (size_t c = 0; c < C; ++c)
        {
            o[c] = out[c];
            ks[c] = splat (k[c]);
        }
        int32_t s = 0;
        for (; s + W <= n; s += W)
#pragma GCC unroll 6
            for (size_t c = 0; c < C; ++c)
                store (o[c] + s, load (o[c] + s) + ks[c]);
        for (size_t c = 0; c < C; ++c)
            for (int32_t t = s; t < n; ++t)
                o[c][t] += k[c];
    }

    static void addConstants (float* const* out, const float* k, int32_t count, int32_t n) noexcept
    {
        for (; count >= 6; count -= 6, out += 6, k += 6)
            addConstantsTo<6> (out, k, n);
        switch (count)
        {
            case 5: addConstantsTo<5> (out, k, n); break;
            case 4: addConstantsTo<4> (out, k, n); break;
            case 3: addConstantsTo<3> (out, k, n); break;
            case 2: addConstantsTo<2> (out, k, n); break;
            case 1: addConstantsTo<1> (out, k, n); break;
            default: break;
        }
    }

    static void mixVoice (float* l, float* r, const float* source, int32_t count, float p, float q, bool first) noexcept
    {
        int32_t s = 0;
        for (; s + W <= count; s += W)
        {
            const F x = load (source + s);
            F a = x * p + guard;
            F b = x * q + guard;
            if (! first)
            {
                a = load (l + s) + a;
                b = load (r + s) + b;
            }
            store (l + s, a);
            store (r + s, b);
        }
        for (; s < count; ++s)
        {
            const float a = source[s] * p + guard, b = source[s] * q + guard;
            l[s] = first ? a : l[s] + a;
            r[s] = first ? b : r[s] + b;
        }
    }

    static void settledStrip (float* left, float* right, int32_t n, const MixKernels::StripFactors& f, float& dl,
                              float& dr) noexcept
    {
        // Copied out: the stores below could otherwise be the factors.
        const MixLaws::Balance<float> balance = f.balance;
        const float g = f.gain;
        // The delayed inputs are the block's shifted by one lane.
        F lastLeft {}, lastRight {};
        lastLeft[W - 1] = dl;
        lastRight[W - 1] = dr;
        int32_t i = 0;
        for (; i + W <= n; i += W)
        {
            const F xl = load (left + i), xr = load (right + i);
            const F delayedLeft = MixVector<W>::late (lastLeft, xl);
            const F delayedRight = MixVector<W>::late (lastRight, xr);
            const auto out = MixLaws::stripOutput (balance, delayedLeft, delayedRight, g);
            store (left + i, out.left);
            store (right + i, out.right);
            lastLeft = xl;
            lastRight = xr;
        }
        dl = lastLeft[W - 1];
        dr = lastRight[W - 1];
        for (; i < n; ++i)
        {
            const float xl = left[i], xr = right[i];
            const auto out = MixLaws::stripOutput (balance, dl, dr, g);
            left[i] = out.left;
            right[i] = out.right;
            dl = xl;
            dr = xr;
        }
    }

    static void settledStripAlike (float* left, float* right, int32_t n, const MixKernels::StripFactors& f,
                                   float& delayed) noexcept
    {
        const MixLaws::Balance<float> balance = f.balance;
        const float g = f.gain;
        F last {};
        last[W - 1] = delayed;
        int32_t i = 0;
        for (; i + W <= n; i += W)
        {
            const F x = load (left + i);
            const F d = MixVector<W>::late (last, x);
            const auto out = MixLaws::stripOutput (balance, d, d, g);
            store (left + i, out.left);
            store (right + i, out.right);
            last = x;
        }
        float d = last[W - 1];
        for (; i < n; ++i)
        {
            const float x = left[i];
            const auto out = MixLaws::stripOutput (balance, d, d, g);
            left[i] = out.left;
            right[i] = out.right;
            d = x;
        }
        delayed = d;
    }

    static void glidingStrip (float* left, float* right, int32_t n, const float* pairs, float& dl, float& dr) noexcept
    {
        F lastLeft {}, lastRight {};
        lastLeft[W - 1] = dl;
        lastRight[W - 1] = dr;
        int32_t i = 0;
        for (; i + W <= n; i += W)
        {
            const F p0 = load (pairs + 2 * i), p1 = load (pairs + 2 * i + W);
            const F g = MixVector<W>::evens (p0, p1), b = MixVector<W>::odds (p0, p1);
            const F xl = load (left + i), xr = load (right + i);
            const F delayedLeft = MixVector<W>::late (lastLeft, xl);
            const F delayedRight = MixVector<W>::late (lastRight, xr);
            const auto out = MixLaws::stripOutput (MixLaws::balanceAt (b), delayedLeft, delayedRight, g);
            store (left + i, out.left);
            store (right + i, out.right);
            lastLeft = xl;
            lastRight = xr;
        }
        dl = lastLeft[W - 1];
        dr = lastRight[W - 1];
        for (; i < n; ++i)
        {
            const float g = pairs[2 * i], b = pairs[2 * i + 1];
            const float xl = left[i], xr = right[i];
            const auto out = MixLaws::stripOutput (MixLaws::balanceAt (b), dl, dr, g);
            left[i] = out.left;
            right[i] = out.right;
            dl = xl;
            dr = xr;
        }
    }

    static void addSend (float* out, const float* x, float g, bool first, int32_t n) noexcept
    {
        int32_t s = 0;
        if (first)
            for (; s + W <= n; s += W)
                store (out + s, load (x + s) * g + guard);
        else
            for (; s + W <= n; s += W)
                store (out + s, load (out + s) + (load (x + s) * g + guard));
        for (; s < n; ++s)
            out[s] = (first ? 0.0f : out[s]) + (x[s] * g + guard);
    }

    template <bool steady>
    static uint32_t restingReturnWith (float* bl, float* br, float* ol, float* orr, const float* master,
                                       const MixKernels::ReturnFactors& f, int32_t n) noexcept
    {
        const MixLaws::Balance<float> balance = f.balance;
        const float fader = f.fader;
        const F ms = steady && n > 0 ? splat (master[0]) : F {};
        I litLeft {}, litRight {};
        int32_t s = 0;
        for (; s + W <= n; s += W)
        {
            const auto out = MixLaws::returnOutput (balance, load (bl + s), load (br + s), fader);
            store (bl + s, out.left);
            store (br + s, out.right);
            const F m = steady ? ms : load (master + s);
            store (ol + s, load (ol + s) + out.left * m);
            store (orr + s, load (orr + s) + out.right * m);
            litLeft |= (I) (out.left > 1.0f);
            litRight |= (I) (out.right > 1.0f);
        }
        uint32_t lit = 0;
        for (int l = 0; l < W; ++l)
            lit |= (litLeft[l] != 0 ? 1u : 0u) | (litRight[l] != 0 ? 2u : 0u);
        for (; s < n; ++s)
        {
            const auto out = MixLaws::returnOutput (balance, bl[s], br[s], fader);
            bl[s] = out.left;
            br[s] = out.right;
            const float m = master[steady ? 0 : s];
            ol[s] += out.left * m;
            orr[s] += out.right * m;
            lit |= (out.left > 1.0f ? 1u : 0u) | (out.right > 1.0f ? 2u : 0u);
        }
        return lit;
    }

    static uint32_t restingReturn (float* bl, float* br, float* ol, float* orr, const float* master, bool steady,
                                   const MixKernels::ReturnFactors& f, int32_t n) noexcept
    {
        return steady ? restingReturnWith<true> (bl, br, ol, orr, master, f, n)
                      : restingReturnWith<false> (bl, br, ol, orr, master, f, n);
    }

    static void decayPeaks (float* peaks4, float decay, int32_t n) noexcept
    {
        using F4 = typename MixVector<4>::F;
        F4 p;
        std::memcpy (&p, peaks4, sizeof (p));
        // From 2^-42 up the guard is under half a last bit and rounds away, so
        // such peaks step without it. They only fall: ending there, they stayed.
        constexpr float guardRoundsAway = 0x1p-40f;
        const auto allAbove = [] (F4 x) {
            return x[0] >= guardRoundsAway && x[1] >= guardRoundsAway && x[2] >= guardRoundsAway && x[3] >= guardRoundsAway;
        };
        if (decay >= 0.0f && decay <= 1.0f && allAbove (p))
        {
            F4 q = p;
            // Unrolled: the step's chain is short, so the loop's own count would
            // otherwise cost as much as the step.
#pragma GCC unroll 8
            for (int32_t s = 0; s < n; ++s)
                q = q - q * decay;
            if (allAbove (q))
            {
                std::memcpy (peaks4, &q, sizeof (q));
                return;
            }
        }
#pragma GCC unroll 4
        for (int32_t s = 0; s < n; ++s)
            p = Smoothing::decayPeak (p, decay);
        std::memcpy (peaks4, &p, sizeof (p));
    }

    // Up to this many sets step side by side: their values, rates and the
    // guard fill the registers, the targets are read where they lie.
    static constexpr int setsTogether = W / 2;

    // The sets, each with s of its n steps taken, stepped on together in runs
    // of sixteen. Each lane glides on its own, so a run whose last step leaves
    // a set's kept lanes as they were finds them where later steps leave them
    // too: such sets stop, the others go on.
    template <int K>
    static void settleSetsFrom (MixKernels::GlideSet* const* sets, int32_t s, int32_t n) noexcept
    {
        constexpr size_t count = 16 / W;
        // -1 in the first `kept` lanes, read from where the run of them ends.
        static constexpr int32_t ones[32] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
        F v[(size_t) K][count], before[(size_t) K][count], rates[(size_t) K];
        I keptLanes[(size_t) K][count];
        for (size_t k = 0; k < (size_t) K; ++k)
        {
            const int32_t* const keptFrom = ones + 16 - std::clamp (sets[k]->kept, 0, 16);
            for (size_t c = 0; c < count; ++c)
            {
                v[k][c] = load (sets[k]->values + c * W);
                std::memcpy (&keptLanes[k][c], keptFrom + c * W, sizeof (I));
            }
            rates[k] = F {} + sets[k]->rate;
        }
        const float* targets[(size_t) K];
        for (size_t k = 0; k < (size_t) K; ++k)
            targets[k] = sets[k]->targets;
        // Unrolled whole: as loops, the values would live in memory.
        const auto step = [&] {
#pragma GCC unroll 16
            for (size_t c = 0; c < count; ++c)
#pragma GCC unroll 16
                for (size_t k = 0; k < (size_t) K; ++k)
                    v[k][c] = Smoothing::glide (v[k][c], load (targets[k] + c * W), rates[k]);
        };
        const auto store = [&] {
            for (size_t k = 0; k < (size_t) K; ++k)
                for (size_t c = 0; c < count; ++c)
                    std::memcpy (sets[k]->values + c * W, &v[k][c], sizeof (F));
        };
        // Long runs: the check of every set weighs more than a step.
        constexpr int32_t run = 16;
        for (; s + run <= n; s += run)
        {
#pragma GCC unroll 16
            for (int32_t i = 0; i < run - 1; ++i)
                step();
            std::memcpy (before, v, sizeof (v));
            step();
            MixKernels::GlideSet* moving[(size_t) K];
            int m = 0;
            for (size_t k = 0; k < (size_t) K; ++k)
            {
                I changed {};
                for (size_t c = 0; c < count; ++c)
                    changed |= ((I) v[k][c] ^ (I) before[k][c]) & keptLanes[k][c];
                if (MixVector<W>::anyBits (changed))
                    moving[m++] = sets[k];
            }
            if (m < K)
            {
                store();
                settleSets (moving, m, s + run, n);
                return;
            }
        }
        for (; s < n; ++s)
            step();
        store();
    }

    static void settleSets (MixKernels::GlideSet* const* sets, int k, int32_t s, int32_t n) noexcept
    {
        switch (k)
        {
            case 1: settleSetsFrom<1> (sets, s, n); break;
            case 2: settleSetsFrom<2> (sets, s, n); break;
            case 3:
                if constexpr (setsTogether >= 3)
                    settleSetsFrom<3> (sets, s, n);
                break;
            case 4:
                if constexpr (setsTogether >= 4)
                    settleSetsFrom<4> (sets, s, n);
                break;
            default: break;
        }
    }

    static void settleGlideSets (MixKernels::GlideSet* sets, int32_t count, int32_t n) noexcept
    {
        for (int32_t first = 0; first < count; first += setsTogether)
        {
            MixKernels::GlideSet* group[(size_t) setsTogether];
            const int k = std::min (setsTogether, count - first);
            for (int j = 0; j < k; ++j)
                group[j] = sets + first + j;
            settleSets (group, k, 0, n);
        }
    }

    static constexpr MixKernels kernels { fadeAddAndPeakSteady, fadeAddAndPeakRamp, addSend,      addConstants,  mixVoice,
                                          settledStrip,         settledStripAlike,  glidingStrip, restingReturn, decayPeaks,
                                          runLayerHighPass,     settleGlideSets };
};
} // namespace
