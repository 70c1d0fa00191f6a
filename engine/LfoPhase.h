#pragma once

#include <cstdint>
#include <cstring>

// Advances an LFO phase by n increments, wrapping at 2 pi, to exactly the value
// n single float steps reach. Within one binade every float is a multiple of
// the same spacing u, so phase + inc lands on phase + d for one d (inc rounded
// to a multiple of u) until the binade or the wrap ends; only there, and where
// inc lies exactly half-way between two multiples, single steps are taken.
struct LfoPhase
{
    static constexpr float twoPi = 6.2831855f;

    // One step, as a voice takes it every sample, of one phase or of a vector
    // of voice lanes: a phase past 2 pi wraps back by 2 pi. laneBits (mask)
    // gives a bit per lane that wrapped; where any did, onWrap (those bits)
    // follows the wrap. Forced inline: the lanes take it every sample.
    template <typename Phase, typename LaneBits, typename OnWrap>
    static inline __attribute__ ((always_inline)) void step (Phase& phase, Phase increment, LaneBits&& laneBits, OnWrap&& onWrap)
    {
        phase += increment;
        const auto wrapped = phase > twoPi;
        if (const unsigned lanes = laneBits (wrapped))
        {
            phase = wrapped ? phase - twoPi : phase;
            onWrap (lanes);
        }
    }

    // One phase's step; true when it wrapped.
    static bool step (float& phase, float increment)
    {
        bool wrapped = false;
        step (
            phase, increment, [] (bool w) { return w ? 1u : 0u; }, [&] (unsigned) { wrapped = true; });
        return wrapped;
    }

    // onWrap() is called once for every wrap, in order.
    template <typename OnWrap>
    static float advance (float phase, float increment, int n, OnWrap&& onWrap)
    {
        while (n > 0)
        {
            if (phase >= 1e-30f && phase <= twoPi && increment > 0.0f && increment < phase)
            {
                // phase lies in [2^(e-1), 2^e) with spacing u = 2^(e-24); both are
                // built from its exponent bits, as the library calls would give them.
                uint32_t bits;
                std::memcpy (&bits, &phase, sizeof (bits));
                const int e = (int) (bits >> 23) - 126;
                const float u = powerOfTwo (e - 24);
                const float q = increment / u; // exact: u is a power of two
                const float whole = (float) (int32_t) q; // floor: q lies in (0, 2^24)
                const float fraction = q - whole;
                if (fraction != 0.5f)
                {
                    const float d = (fraction < 0.5f ? whole : whole + 1.0f) * u;
                    if (d == 0.0f)
                        return phase; // too small to move it: every further step leaves it where it is
                    const float top = powerOfTwo (e) - u;
                    const float limit = top < twoPi ? top : twoPi;
                    // floor: limit >= phase, so the quotient is not negative
                    auto k = (long long) (((double) limit - (double) phase) / (double) d);
                    if (k > n)
                        k = n;
                    if (k > 0)
                    {
                        phase = (float) ((double) phase + (double) k * (double) d);
                        n -= (int) k;
                        continue;
                    }
                }
            }
            if (step (phase, increment))
                onWrap();
            --n;
        }
        return phase;
    }

    // The advances last taken, for the LFOs of a layer's silent voices that run
    // alike: the same phase, increment and count land on the same phase after
    // as many wraps, so a repeat only replays its wraps.
    class Recent
    {
    public:
        template <typename OnWrap>
        float advance (float phase, float increment, int n, OnWrap&& onWrap)
        {
            uint32_t p, i;
            std::memcpy (&p, &phase, sizeof (p));
            std::memcpy (&i, &increment, sizeof (i));
            const uint64_t key = (uint64_t) p << 32 | i;
            for (const auto& taken : entries)
                if (taken.key == key && taken.n == n)
                {
                    for (int w = 0; w < taken.wraps; ++w)
                        onWrap();
                    return taken.result;
                }
            int wraps = 0;
            const float result = LfoPhase::advance (phase, increment, n, [&] {
                onWrap();
                ++wraps;
            });
            entries[next] = { key, n, wraps, result };
            next ^= 1;
            return result;
        }

    private:
        struct Entry
        {
            uint64_t key;
            int n, wraps; // no advance is of -1 samples: an entry never taken
            float result;
        };
        Entry entries[2] { { 0, -1, 0, 0.0f }, { 0, -1, 0, 0.0f } };
        int next = 0;
    };

private:
    // 2^e for the exponents of a normal float.
    static float powerOfTwo (int e)
    {
        const auto bits = (uint32_t) (e + 127) << 23;
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }
};
