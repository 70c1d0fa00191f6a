#pragma once

// The filter and output stages of W voices at once, one voice per vector lane.
// One lane is the voice rendered alone; every width does the same float
// operations in the same order, so each lane is bit-identical to it. Table
// reads are per lane. Included by one source file per instruction set, so all
// of it has internal linkage: no inline function compiled for one instruction
// set can be picked for another.

#include "dsp/EngineTables.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceLaneJob.h"
#include "dsp/EngineUnits.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

// Every step inlines into its sample loop, where the lanes' state stays in registers.
#define LANE_STEP inline __attribute__ ((always_inline))

namespace
{
template <int W>
struct LaneTypes;

// One lane lives in lane 0 of an SSE register: single-element vectors would go
// through general registers and the stack. The other lanes are never read.
template <>
struct LaneTypes<1>
{
    typedef float F __attribute__ ((vector_size (16)));
    typedef int32_t I __attribute__ ((vector_size (16)));
    typedef uint32_t U __attribute__ ((vector_size (16)));
    typedef double D __attribute__ ((vector_size (16)));
    typedef int64_t L __attribute__ ((vector_size (16)));
};

template <>
struct LaneTypes<4>
{
    typedef float F __attribute__ ((vector_size (16)));
    typedef int32_t I __attribute__ ((vector_size (16)));
    typedef uint32_t U __attribute__ ((vector_size (16)));
    typedef double D __attribute__ ((vector_size (32)));
    typedef int64_t L __attribute__ ((vector_size (32)));
};

template <>
struct LaneTypes<8>
{
    typedef float F __attribute__ ((vector_size (32)));
    typedef int32_t I __attribute__ ((vector_size (32)));
    typedef uint32_t U __attribute__ ((vector_size (32)));
    typedef double D __attribute__ ((vector_size (64)));
    typedef int64_t L __attribute__ ((vector_size (64)));
};

// One bit per lane whose mask is set (one lane: lane 0, the others unused).
template <int W, typename I>
LANE_STEP unsigned laneBits (I m)
{
    if constexpr (W == 8)
        return (unsigned) _mm256_movemask_ps ((__m256) m);
    else if constexpr (W == 4)
        return (unsigned) _mm_movemask_ps ((__m128) m);
    else
        return m[0] != 0 ? 1u : 0u;
}

// in[l] holds lane l's next W samples; out[t] gets sample t of every lane.
// Shuffles only, so every value keeps its bits (lanes of out beyond W are left).
template <int W, typename F>
LANE_STEP void lanesToSamples (const F* in, F* out)
{
    if constexpr (W == 8)
    {
        F t[8], u[8];
        for (int q = 0; q < 8; q += 2)
        {
            t[q] = __builtin_shufflevector (in[q], in[q + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[q + 1] = __builtin_shufflevector (in[q], in[q + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int q = 0; q < 8; q += 4)
            for (int h = 0; h < 2; ++h)
            {
                u[q + 2 * h] = __builtin_shufflevector (t[q + h], t[q + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                u[q + 2 * h + 1] = __builtin_shufflevector (t[q + h], t[q + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
        for (int k = 0; k < 4; ++k)
        {
            out[k] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            out[k + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
    else
    {
        for (int t = 0; t < W; ++t)
            for (int l = 0; l < W; ++l)
                out[t][l] = in[l][t];
    }
}

// The voice's fields that the filter lanes copy, as (lane member, voice field):
// values the lanes only read, running state they write back, and the state of
// each of the four high-pass and half-band stages (stage i).
#define VOICE_FILTER_VALUES(X)                                                                                                   \
    X (dcPole, dcBlockPole)                                                                                                      \
    X (activityDecay, activityDecay)                                                                                             \
    X (inputGain, filterInputGain)                                                                                               \
    X (outputGainScale, filterOutputGain)

#define VOICE_FILTER_STATE(X)                                                                                                    \
    X (ladderState.s1, ladder[0])                                                                                                \
    X (ladderState.s2, ladder[1])                                                                                                \
    X (ladderState.s3, ladder[2])                                                                                                \
    X (ladderState.s4, ladder[3])                                                                                                \
    X (ladderState.feedback, feedbackSignal)                                                                                     \
    X (ladderState.previousS4, previousStage4)                                                                                   \
    X (dcIn, dcBlockIn)                                                                                                          \
    X (dcOut, dcBlockOut)                                                                                                        \
    X (activity, activityLevel)

#define VOICE_FILTER_STAGE_STATE(X)                                                                                              \
    X (highPassIn[i], highPassIn[i])                                                                                             \
    X (highPassOut[i], highPassOut[i])                                                                                           \
    X (halfBand[i].x1[0], halfBandState.stages[i].x1[0])                                                                         \
    X (halfBand[i].x1[1], halfBandState.stages[i].x1[1])                                                                         \
    X (halfBand[i].x2[0], halfBandState.stages[i].x2[0])                                                                         \
    X (halfBand[i].x2[1], halfBandState.stages[i].x2[1])                                                                         \
    X (halfBand[i].y1[0], halfBandState.stages[i].y1[0])                                                                         \
    X (halfBand[i].y1[1], halfBandState.stages[i].y1[1])                                                                         \
    X (halfBand[i].y2[0], halfBandState.stages[i].y2[0])                                                                         \
    X (halfBand[i].y2[1], halfBandState.stages[i].y2[1])                                                                         \
    X (halfBand[i].carried, halfBandState.stages[i].carried)

template <int W>
struct VoiceFilterLanes
{
    using F = typename LaneTypes<W>::F;
    using I = typename LaneTypes<W>::I;
    static constexpr float guard = EngineUnits::guard;
    static constexpr float silence = 2e-5f; // a released voice's activity below this ends it

    LANE_STEP static F splat (float v)
    {
        F r {};
        for (int l = 0; l < W; ++l)
            r[l] = v;
        return r;
    }

    // a < b ? a : b and a > b ? a : b, lane by lane (so b where either is NaN), as the
    // min and max instructions: GCC does not fold the compare-and-select into them.
    LANE_STEP static F lesser (F a, F b)
    {
#if defined(__AVX__)
        if constexpr (W == 8)
            return (F) _mm256_min_ps ((__m256) a, (__m256) b);
#endif
        if constexpr (W <= 4)
            return (F) _mm_min_ps ((__m128) a, (__m128) b);
        return a < b ? a : b;
    }
    LANE_STEP static F greater (F a, F b)
    {
#if defined(__AVX__)
        if constexpr (W == 8)
            return (F) _mm256_max_ps ((__m256) a, (__m256) b);
#endif
        if constexpr (W <= 4)
            return (F) _mm_max_ps ((__m128) a, (__m128) b);
        return a > b ? a : b;
    }

    // Float to table index: NaN and values below the table map to 0, values beyond it to last.
    LANE_STEP static I index (F x, int last)
    {
        return __builtin_convertvector(lesser (splat ((float) last), greater (x, F {})), I);
    }

    LANE_STEP static F gather (const float* table, I i)
    {
#if defined(__AVX2__)
        if constexpr (W == 8)
            return (F) _mm256_i32gather_ps (table, (__m256i) i, 4);
#endif
        F r {};
        for (int l = 0; l < W; ++l)
            r[l] = table[i[l]];
        return r;
    }

    LANE_STEP static F pitchToHz (const float* coarse, const float* fine, F pitch)
    {
        const I i = index (pitch, EngineTables::pitchSize - 1);
        const F fraction = pitch > F {} ? pitch - __builtin_convertvector(i, F) : F {};
        const I j = index (fraction * 1024.0f, EngineTables::finePitchSize - 1);
        return gather (fine, j) * gather (coarse, i);
    }

    LANE_STEP static F cutoffCoefficient (const float* coarse, const float* fine, F u)
    {
        const I i = index (u, EngineTables::decayCoarseSize - 1);
        const F top = splat (8388608.0f);
        const F whole = __builtin_convertvector(__builtin_convertvector(lesser (top, u), I), F);
        const F fraction = u > F {} ? u - whole : F {};
        const I j = index (fraction * 4096.0f, EngineTables::decayFineSize - 1);
        return gather (coarse, i) * gather (fine, j);
    }

    // cond ? whenTrue() : whenFalse(), lane by lane; one lane computes only the side it takes.
    template <typename True, typename False>
    LANE_STEP static F pick (I cond, True&& whenTrue, False&& whenFalse)
    {
        if constexpr (W == 1)
            return cond[0] != 0 ? whenTrue() : whenFalse();
        else
            return cond ? whenTrue() : whenFalse();
    }

    // As pick, but wider lanes compute a side only where some lane takes it:
    // a table read that no lane needs is skipped.
    template <typename True, typename False>
    LANE_STEP static F pickTaken (I cond, True&& whenTrue, False&& whenFalse)
    {
        if constexpr (W == 1)
            return pick (cond, whenTrue, whenFalse);
        else
        {
            const unsigned taken = laneBits<W> (cond);
            if (taken == (1u << W) - 1u)
                return whenTrue();
            if (taken == 0)
                return whenFalse();
            return cond ? whenTrue() : whenFalse();
        }
    }

    LANE_STEP static F lookup (const VoiceLaneJob::Corrections& c, const float* table, F fl)
    {
        return pickTaken (
            fl > c.f0,
            [&] {
                return pickTaken (
                    fl >= c.f1, [&] { return splat (c.high); },
                    [&] { return gather (table, index ((fl - c.f0) * c.slope, EngineTables::curveSize - 1)); });
            },
            [&] { return splat (c.low); });
    }

    struct HalfBand
    {
        F x1[2], x2[2], y1[2], y2[2], carried;

        LANE_STEP F step (F x)
        {
            const float coefficients[2] = { 0.6457318f, 0.9585033f };
            F y[2];
            for (int b = 0; b < 2; ++b)
            {
                y[b] = (x - y2[b]) * coefficients[b] + x2[b] + guard;
                x2[b] = x1[b];
                x1[b] = x;
                y2[b] = y1[b];
                y1[b] = y[b];
            }
            const F out = y[0] + carried;
            carried = y[1];
            return out;
        }
    };

    // The ladder's stages and feedback, taken out of the lanes for a chunk: as
    // members they would go through memory every sample, on the feedback's path.
    struct LadderState
    {
        F s1, s2, s3, s4, feedback, previousS4;
        F clip; // the soft clip's reading at clipIndex, while a chunk holds it
        I clipIndex, clipMoved;
    };

    // Lane state, copied from the voices and back.
    LadderState ladderState {};
    F highPassIn[4] {}, highPassOut[4] {};
    HalfBand halfBand[4] {};
    F dcIn {}, dcOut {}, dcPole {}, activity {}, activityDecay {}, inputGain {}, outputGainScale {};
    I active {}, notHeld {};

    explicit VoiceFilterLanes (SynthVoice* const* v)
    {
        for (int l = 0; l < W; ++l)
        {
            const SynthVoice& voice = *v[l];
#define VOICE_FILTER_LOAD(lane, field) lane[l] = voice.field;
            VOICE_FILTER_VALUES (VOICE_FILTER_LOAD)
            VOICE_FILTER_STATE (VOICE_FILTER_LOAD)
            for (int i = 0; i < 4; ++i)
            {
                VOICE_FILTER_STAGE_STATE (VOICE_FILTER_LOAD)
            }
#undef VOICE_FILTER_LOAD
            active[l] = voice.active ? -1 : 0;
            notHeld[l] = voice.held ? 0 : -1;
        }
    }

    void store (SynthVoice* const* v) const
    {
        for (int l = 0; l < W; ++l)
        {
            SynthVoice& voice = *v[l];
#define VOICE_FILTER_STORE(lane, field) voice.field = lane[l];
            VOICE_FILTER_STATE (VOICE_FILTER_STORE)
            for (int i = 0; i < 4; ++i)
            {
                VOICE_FILTER_STAGE_STATE (VOICE_FILTER_STORE)
            }
#undef VOICE_FILTER_STORE
            voice.active = active[l] != 0 ? 1 : 0;
        }
    }

    LANE_STEP static I clipIndex (F feedback, F feedbackScale)
    {
        const F position = feedback * (feedbackScale * 3276.7f) + (5.0f * 3276.7f + guard);
        return index (position, EngineTables::curveSize - 1);
    }

    // With the soft clip held, the reading kept for the chunk stands for the table's
    // while the index stays where it was; a lane whose index moves is marked.
    template <bool clipHeld>
    LANE_STEP static F ladderStep (LadderState& st, const float* softClip, F v, F feedbackScale, F g, F oneMinusG)
    {
        const I i = clipIndex (st.feedback, feedbackScale);
        F clip;
        if constexpr (clipHeld)
        {
            st.clipMoved |= i != st.clipIndex;
            clip = st.clip;
        }
        else
            clip = gather (softClip, i);
        const F u = v - clip;
        st.s1 = u * oneMinusG + (st.s1 * g + guard);
        st.s2 = st.s1 * oneMinusG + (st.s2 * g + guard);
        st.s3 = st.s2 * oneMinusG + (st.s3 * g + guard);
        st.s4 = st.s3 * oneMinusG + (st.s4 * g + guard);
        return st.s4;
    }

    LANE_STEP F highPassStep (F x, F p)
    {
        const F gain = (p + 1.0f) * 0.5f + guard;
        const F input[4] = { x, highPassOut[0], highPassOut[1], highPassOut[2] };
        F result[4];
        for (int i = 0; i < 4; ++i)
            result[i] = (input[i] - highPassIn[i]) * gain + p * highPassOut[i] + guard;
        for (int i = 0; i < 4; ++i)
        {
            highPassIn[i] = input[i];
            highPassOut[i] = result[i];
        }
        return result[2];
    }

    // A sample's filter values that do not depend on the filter's state: the
    // table reads and laws from the cutoff, and what the resonance's law takes
    // from it. A chunk's are all computed first, so their table reads overlap.
    struct Prepared
    {
        F g, hp, r137, e, d;
        F fl, q, tComp, pitchCurve; // for the resonance; fl as the corrections read it
        I top, middle;
    };

    // The values from the resonance k (and the cutoff's part above). They are
    // apart because k often moves, by a glide's resting value, while the cutoff stays.
    struct Resonance
    {
        F c, kh, inputScale;
    };

    // True when a and b hold the same bits in every lane (so -0.0 differs from 0.0
    // and a NaN equals itself): then every value computed from them is the same too.
    LANE_STEP static bool sameBits (F a, F b) { return laneBits<W> ((I) a == (I) b) == (1u << W) - 1u; }

    LANE_STEP void prepareCutoff (const VoiceLaneJob& job, F cutoffPitch, Prepared& r) const
    {
        const F lowest = splat (-36.0f);
        const F cutoffHz = pitchToHz (job.coarsePitch, job.finePitch, greater (lowest, cutoffPitch) + 36.0f);
        const F cutoffLaw = ((cutoffHz * 6.617095e-10f - 1.6163827e-5f) * cutoffHz + 0.99755466f) * cutoffHz + 0.37437332f;
        const F highest = splat (106754.96f);
        const F fl = lesser (highest, cutoffLaw);
        r.fl = fl * job.correctionScale;
        r.q = r.tComp = r.pitchCurve = F {};
        r.top = r.middle = I {};
        r.g = cutoffCoefficient (job.cutoffCoarse, job.cutoffFine, fl * 0.01f + guard);
        r.hp = F {};
        r.r137 = splat (5.0f);
        if (job.filterType != 0)
        {
            const F u = cutoffLaw * 0.01f + guard;
            const F top = splat (3900.0f);
            r.hp = cutoffCoefficient (job.cutoffCoarse, job.cutoffFine, lesser (top, u));
            r.r137 = pickTaken (
                cutoffPitch > 137.0f,
                [&] { return gather (job.rollOff, index ((cutoffPitch - 137.0f) * 65.536f, EngineTables::curveSize - 1)); },
                [&] { return r.r137; });
        }

        if (job.normalQuality)
        {
            r.e = lookup (job.gain, job.gainCurve, r.fl);
            r.d = lookup (job.feedback, job.feedbackCurve, r.fl);
            if (job.rateClass != 0)
                r.q = lookup (job.resonance, job.resonanceCurve, r.fl);
        }
        else
        {
            r.top = cutoffPitch >= 152.0f;
            r.middle = cutoffPitch > 133.62756f;
            r.tComp = pickTaken (
                r.top, [&] { return splat (1.6402048f); },
                [&] {
                    return pickTaken (
                        r.middle, [&] { return 1.0f / (cutoffPitch * 0.019156313f - 2.3020794f) + guard; },
                        [&] { return splat (3.88f); });
                });
            r.pitchCurve = pickTaken (
                r.top, [&] { return F {}; },
                [&] {
                    return pickTaken (
                        r.middle,
                        [&] {
                            return gather (job.resonancePitchCurve,
                                           index ((cutoffPitch - 133.0f) * 1724.6316f, EngineTables::curveSize - 1));
                        },
                        [&] { return F {}; });
                });
        }
    }

    LANE_STEP void prepareResonance (const VoiceLaneJob& job, const Prepared& pc, F k, Resonance& r) const
    {
        if (job.normalQuality)
        {
            r.inputScale = inputGain;
            const F one = splat (1.0f);
            if (job.rateClass == 0)
            {
                r.c = pickTaken (
                    pc.fl < 18000.0f, [&] { return one; },
                    [&] {
                        const F a = (0.25f * k * 7.3333335f) / (0.25f * k * 6.3333335f + 1.0f);
                        return pickTaken (
                            pc.fl < 22000.0f,
                            [&] {
                                return 1.0f
                                       - a
                                             * gather (job.resonanceCurve,
                                                       index ((pc.fl - 18000.0f) * 8.192f, EngineTables::curveSize - 1));
                            },
                            [&] { return 1.0f - 0.74f * a; });
                    });
            }
            else
            {
                const F m = job.rateClass == 3 ? 0.9261738f * k / (k + 0.20700735f) + 0.032193936f * k
                                               : k / (0.8126114f * k + 0.72848415f) + 0.0008278671f;
                r.c = 1.0f - m * (1.0f - pc.q);
            }
        }
        else
        {
            const F amount = pickTaken (
                k < 0.792f, [&] { return gather (job.resonanceAmountCurve, index (k * 41373.74f, EngineTables::curveSize - 1)); },
                [&] { return splat (1.0f); });
            const F q = pickTaken (
                pc.top, [&] { return 0.43435022f * amount; },
                [&] {
                    return pickTaken (
                        pc.middle, [&] { return pc.pitchCurve * amount; }, [&] { return F {}; });
                });
            r.inputScale = (1.0f - q) * inputGain;
            r.kh = k * (pc.tComp + guard) * 0.5f;
        }
    }

    // In the plain quality a k as small as a glide's resting value rounds out of
    // the resonance's values (1 - a g with g in 0..0.74 at 44.1 kHz, and 1 - m (1 - q)
    // with m's constant outweighing k), except at 96 kHz, whose law scales k alone.
    // A chunk asks this of the k last prepared once (preparedKVanishes).
    LANE_STEP static bool resonanceIgnores (const VoiceLaneJob& job) { return job.normalQuality && job.rateClass != 3; }
    LANE_STEP static bool vanishing (F k)
    {
        const F tiny = splat (1e-12f);
        return laneBits<W> ((k >= 0.0f) & (k <= tiny)) == (1u << W) - 1u;
    }

    // Held notes under a settled envelope keep their cutoff, k and VCA level for
    // long stretches: their values are worked out again only when the inputs change.
    Prepared carried {};
    Resonance carriedResonance {};
    F preparedCutoffPitch {}, preparedK {}, preparedVca {}, preparedVcaGain {};
    bool cutoffPrepared = false, vcaPrepared = false, preparedKAsked = false, preparedKVanished = false;

    // Whether the k last prepared is vanishing, asked once for each prepared k.
    bool preparedKVanishes()
    {
        if (! preparedKAsked)
        {
            preparedKVanished = vanishing (preparedK);
            preparedKAsked = true;
        }
        return preparedKVanished;
    }

    template <bool clipHeld>
    LANE_STEP F normalStep (LadderState& st, const VoiceLaneJob& job, const Prepared& pr, const Resonance& rr, F x, F k,
                            F cutoffPitch)
    {
        const F c = rr.c;
        const F k3 = 3.88f * k;
        const F s = ladderStep<clipHeld> (st, job.softClip, 0.5f * x, pr.d * k3, pr.g, 1.0f - pr.g);
        F y;
        if (job.filterType == 1)
            y = highPassStep (4.0f * c * s, pr.hp) * pr.r137 + guard;
        else if (job.filterType == 2)
            y = highPassStep ((x - st.feedback * k3 * c * 0.666f - s) * 1.7f, pr.hp)
                    * (cutoffPitch > 137.0f ? pr.r137 * 0.2f : splat (1.0f))
                + guard;
        else
            y = 4.0f * c * s + guard;

        st.feedback = st.previousS4 + pr.e * (s - st.previousS4);
        st.previousS4 = s;
        return y;
    }

    template <bool clipHeld>
    LANE_STEP F highStep (LadderState& st, const VoiceLaneJob& job, const Prepared& pr, const Resonance& rr, F x)
    {
        const F x4 = 0.25f * x;
        const F kh = rr.kh, g = pr.g, hp = pr.hp;
        const F oneMinusG = 1.0f - g;

        F z = F {};
        for (int j = 0; j < 4; ++j)
        {
            const F w1 = (j & 1) == 0 ? halfBand[0].step (x4) : F {};
            const F v = halfBand[1].step (w1);
            const F s = ladderStep<clipHeld> (st, job.softClip, v, kh, g, oneMinusG);
            F yj;
            if (job.filterType == 1)
                yj = highPassStep (s, hp);
            else if (job.filterType == 2)
                yj = highPassStep ((v - kh * st.feedback * 0.333f - s) * 0.85f, hp);
            else
                yj = s;
            z = halfBand[2].step (yj);
            st.feedback = s + st.previousS4;
            st.previousS4 = s;
            if ((j & 1) == 1)
                z = halfBand[3].step (z);
        }
        return job.filterType == 1 ? z * pr.r137 + guard : z;
    }

    // The output stage's changing state, taken out of the lanes for a chunk: as
    // members it would go through memory every sample.
    struct OutputState
    {
        F dcIn, dcOut, activity;
        I active;
    };

    // One sample's output stage from the filter's output y; returns the voice's output.
    LANE_STEP F output (OutputState& st, F y, F vcaGain, F outputGain) const
    {
        const F o = y * outputGain * 2.0f * outputGainScale - 0.056f;
        const F h = o - st.dcIn + st.dcOut * dcPole + guard;
        st.dcIn = o;
        st.dcOut = h;
        const F s = vcaGain * h + guard;

        // A released voice stops once its output has decayed below hearing.
        F decayed = (activityDecay + guard) * st.activity;
        decayed = s > decayed ? s : decayed;
        st.activity = notHeld != 0 ? decayed : st.activity;
        st.active = st.active & ~(notHeld & (decayed < silence));
        return s;
    }

    // True when no lane's `active` can change within the next n samples: it is off
    // already, or held, or its activity cannot fall below silence that soon (it
    // falls by the decay factor per sample at most; twice the threshold covers rounding).
    bool activeHoldsFor (int n) const
    {
        for (int l = 0; l < W; ++l)
            if (active[l] != 0 && notHeld[l] != 0
                && ! ((double) activity[l] * std::pow ((double) (activityDecay[l] + guard), n) > 2.0 * (double) silence))
                return false;
        return true;
    }

    // Filters n samples (at most maxChunk) of inputs (five fields of n samples
    // of W floats) into the voices' outputs from offset on.
    static constexpr int maxChunk = 64;
    void run (const VoiceLaneJob& job, const float* __restrict inputs, int offset, int n)
    {
        prepareChunk (job, inputs, n, chunk);
        filterAndFinish (job, inputs, offset, n);
    }

    // The same for two groups at once (of one layer, so of one quality): their
    // feedback chains are independent, so one's waits are filled with the other's work.
    static void runPair (VoiceFilterLanes& a, const VoiceLaneJob& jobA, const float* __restrict inputsA, VoiceFilterLanes& b,
                         const VoiceLaneJob& jobB, const float* __restrict inputsB, int offset, int n)
    {
        Chunk &ca = a.chunk, &cb = b.chunk;
        a.prepareChunk (jobA, inputsA, n, ca);
        b.prepareChunk (jobB, inputsB, n, cb);
        LadderState sa = a.ladderState, sb = b.ladderState;
        if (jobA.normalQuality)
            filterPairIn<true> (a, sa, jobA, inputsA, ca, b, sb, jobB, inputsB, cb, n);
        else
            filterPairIn<false> (a, sa, jobA, inputsA, ca, b, sb, jobB, inputsB, cb, n);
        a.ladderState = sa;
        b.ladderState = sb;
        a.finishChunk (jobA, inputsA, offset, n, ca);
        b.finishChunk (jobB, inputsB, offset, n, cb);
    }

private:
    // A chunk's prepared values (prepared[slots[i]] holds sample i's, prepared[0]
    // those carried over; resonances likewise), its VCA gains and its outputs.
    struct Chunk
    {
        Prepared prepared[maxChunk + 1];
        Resonance resonances[maxChunk + 1];
        uint8_t slots[maxChunk], resonanceSlots[maxChunk];
        F vcaGains[maxChunk];
        F results[maxChunk];
    };
    Chunk chunk; // a member, not a local: too large for the audio thread's stack

    // Out of line, so that the filter's locals take a frame of their own, not
    // one under the chunk's preparation: a host's audio thread may have little stack.
    __attribute__ ((noinline)) void filterAndFinish (const VoiceLaneJob& job, const float* __restrict inputs, int offset, int n)
    {
        Chunk& c = chunk;
        // One lane in Normal quality keeps its state in place: there the copy measured slower.
        if (W == 1 && job.normalQuality)
            filterChunk (ladderState, job, inputs, n, c);
        else
        {
            LadderState st = ladderState;
            filterChunk (st, job, inputs, n, c);
            ladderState = st;
        }
        finishChunk (job, inputs, offset, n, c);
    }

    LANE_STEP static F input (const float* __restrict inputs, int n, int field, int i)
    {
        F v {};
        std::memcpy (&v, inputs + ((size_t) field * (size_t) n + (size_t) i) * W, W * sizeof (float));
        return v;
    }

    // The table reads each sample's filter and VCA need, read again only where what
    // they are read for moved: the cutoff's where its pitch's bits move; the
    // resonance's apart from them, as k moves on its own (and not while k stays
    // among vanishing values that round out of them: resonanceIgnores); the
    // VCA's gain where its level's bits move.
    void prepareChunk (const VoiceLaneJob& job, const float* __restrict inputs, int n, Chunk& c)
    {
        c.prepared[0] = carried;
        c.resonances[0] = carriedResonance;
        int last = 0, lastResonance = 0;
        const bool ignores = resonanceIgnores (job);
        for (int i = 0; i < n; ++i)
        {
            const F cutoffPitch = input (inputs, n, 1, i), k = input (inputs, n, 2, i), vca = input (inputs, n, 4, i);
            const bool cutoffMoved = ! (cutoffPrepared && sameBits (cutoffPitch, preparedCutoffPitch));
            if (cutoffMoved)
            {
                prepareCutoff (job, cutoffPitch, c.prepared[++last]);
                preparedCutoffPitch = cutoffPitch;
                cutoffPrepared = true;
            }
            if (cutoffMoved || ! (sameBits (k, preparedK) || (ignores && vanishing (k) && preparedKVanishes())))
            {
                prepareResonance (job, c.prepared[last], k, c.resonances[++lastResonance]);
                preparedK = k;
                preparedKAsked = false;
            }
            c.slots[i] = (uint8_t) last;
            c.resonanceSlots[i] = (uint8_t) lastResonance;
            if (! (vcaPrepared && sameBits (vca, preparedVca)))
            {
                preparedVcaGain = gather (job.vcaCurve, index (vca * 32767.0f, EngineTables::curveSize - 1));
                preparedVca = vca;
                vcaPrepared = true;
            }
            c.vcaGains[i] = preparedVcaGain;
        }
        carried = c.prepared[last];
        carriedResonance = c.resonances[lastResonance];
    }

    // Without resonance the feedback is far too faint to move the soft clip's index,
    // so a chunk whose first feedback scale is that faint reads the clip once and
    // keeps the reading off the feedback's chain. Every sample still works out its
    // index; where one moved, the chunk is filtered again from where it began.
    LANE_STEP void filterChunk (LadderState& st, const VoiceLaneJob& job, const float* __restrict inputs, int n, Chunk& c)
    {
        if (job.normalQuality)
            filterChunkIn<true> (st, job, inputs, n, c);
        else
            filterChunkIn<false> (st, job, inputs, n, c);
    }

    template <bool normal>
    LANE_STEP void filterChunkIn (LadderState& st, const VoiceLaneJob& job, const float* __restrict inputs, int n, Chunk& c)
    {
        if (holdClip<normal> (st, job, inputs, n, c))
        {
            restart.ladder = st;
            keepStages<normal> (job, restart.stages);
            for (int i = 0; i < n; ++i)
                c.results[i] = filterStep<normal, true> (st, job, inputs, n, c, i);
            if (laneBits<W> (st.clipMoved) == 0)
                return;
            st = restart.ladder;
            restoreStages<normal> (job, restart.stages);
        }
        for (int i = 0; i < n; ++i)
            c.results[i] = filterStep<normal, false> (st, job, inputs, n, c, i);
    }

    // Two groups side by side, as filterChunkIn: held where both may hold, and
    // both filtered again where either's index moved.
    template <bool normal>
    LANE_STEP static void filterPairIn (VoiceFilterLanes& a, LadderState& sa, const VoiceLaneJob& jobA,
                                        const float* __restrict inputsA, Chunk& ca, VoiceFilterLanes& b, LadderState& sb,
                                        const VoiceLaneJob& jobB, const float* __restrict inputsB, Chunk& cb, int n)
    {
        if (a.template holdClip<normal> (sa, jobA, inputsA, n, ca) && b.template holdClip<normal> (sb, jobB, inputsB, n, cb))
        {
            a.restart.ladder = sa;
            b.restart.ladder = sb;
            a.template keepStages<normal> (jobA, a.restart.stages);
            b.template keepStages<normal> (jobB, b.restart.stages);
            filterPairLoop<normal, true> (a, sa, jobA, inputsA, ca, b, sb, jobB, inputsB, cb, n);
            if (laneBits<W> (sa.clipMoved | sb.clipMoved) == 0)
                return;
            sa = a.restart.ladder;
            sb = b.restart.ladder;
            a.template restoreStages<normal> (jobA, a.restart.stages);
            b.template restoreStages<normal> (jobB, b.restart.stages);
        }
        filterPairLoop<normal, false> (a, sa, jobA, inputsA, ca, b, sb, jobB, inputsB, cb, n);
    }

    // Each loop of two groups in a frame of its own, the state in locals: both
    // loops of both qualities inlined in one frame overflow a host's small stack.
    template <bool normal, bool clipHeld>
    __attribute__ ((noinline)) static void filterPairLoop (VoiceFilterLanes& a, LadderState& stateA, const VoiceLaneJob& jobA,
                                                           const float* __restrict inputsA, Chunk& ca, VoiceFilterLanes& b,
                                                           LadderState& stateB, const VoiceLaneJob& jobB,
                                                           const float* __restrict inputsB, Chunk& cb, int n)
    {
        LadderState sa = stateA, sb = stateB;
        for (int i = 0; i < n; ++i)
        {
            ca.results[i] = a.template filterStep<normal, clipHeld> (sa, jobA, inputsA, n, ca, i);
            cb.results[i] = b.template filterStep<normal, clipHeld> (sb, jobB, inputsB, n, cb, i);
        }
        stateA = sa;
        stateB = sb;
    }

    // True when the chunk's first feedback scale is faint enough for the soft clip
    // to hold; st then holds the first sample's index and reading.
    template <bool normal>
    LANE_STEP bool holdClip (LadderState& st, const VoiceLaneJob& job, const float* __restrict inputs, int n,
                             const Chunk& c) const
    {
        const F firstScale =
            normal ? c.prepared[c.slots[0]].d * (3.88f * input (inputs, n, 2, 0)) : c.resonances[c.resonanceSlots[0]].kh;
        const F faint = splat (1e-9f);
        if (laneBits<W> ((firstScale <= faint) & (firstScale >= -faint)) != (1u << W) - 1u)
            return false;
        st.clipIndex = clipIndex (st.feedback, firstScale);
        st.clip = gather (job.softClip, st.clipIndex);
        st.clipMoved = I {};
        return true;
    }

    // The filter's state besides the ladder that a chunk may have to be filtered again from.
    struct FilterStages
    {
        F highPassIn[4], highPassOut[4];
        HalfBand halfBand[4];
    };

    // Where a held chunk is filtered again from: a member, like the chunk, since
    // hosts render on threads with small stacks.
    struct Restart
    {
        LadderState ladder;
        FilterStages stages;
    };
    Restart restart;

    template <bool normal>
    LANE_STEP void keepStages (const VoiceLaneJob& job, FilterStages& stages) const
    {
        if (job.filterType != 0)
            for (int i = 0; i < 4; ++i)
            {
                stages.highPassIn[i] = highPassIn[i];
                stages.highPassOut[i] = highPassOut[i];
            }
        if constexpr (! normal)
            for (int i = 0; i < 4; ++i)
                stages.halfBand[i] = halfBand[i];
    }

    template <bool normal>
    LANE_STEP void restoreStages (const VoiceLaneJob& job, const FilterStages& stages)
    {
        if (job.filterType != 0)
            for (int i = 0; i < 4; ++i)
            {
                highPassIn[i] = stages.highPassIn[i];
                highPassOut[i] = stages.highPassOut[i];
            }
        if constexpr (! normal)
            for (int i = 0; i < 4; ++i)
                halfBand[i] = stages.halfBand[i];
    }

    // Sample i through the filter. The feedback is the chunk's one long
    // dependency chain: its loop carries nothing else.
    template <bool normal, bool clipHeld>
    LANE_STEP F filterStep (LadderState& st, const VoiceLaneJob& job, const float* __restrict inputs, int n, const Chunk& c,
                            int i)
    {
        const Prepared& pr = c.prepared[c.slots[i]];
        const Resonance& rr = c.resonances[c.resonanceSlots[i]];
        const F mix = input (inputs, n, 0, i);
        if constexpr (normal)
            return normalStep<clipHeld> (st, job, pr, rr, mix * rr.inputScale * 0.5f + 0.016f, input (inputs, n, 2, i),
                                         input (inputs, n, 1, i));
        else
            return highStep<clipHeld> (st, job, pr, rr, rr.inputScale * mix * 0.5f + 0.016f);
    }

    // The output stage, then the outputs to the voices' buffers: after the
    // loops, as a store there might alias the filter state.
    void finishChunk (const VoiceLaneJob& job, const float* __restrict inputs, int offset, int n, Chunk& c)
    {
        OutputState st { dcIn, dcOut, activity, active };
        F nonFinite = F {};
        for (int i = 0; i < n; ++i)
        {
            c.results[i] = output (st, c.results[i], c.vcaGains[i], input (inputs, n, 3, i));
            nonFinite += c.results[i] - c.results[i]; // stays 0 unless an output is NaN or infinite
        }
        dcIn = st.dcIn;
        dcOut = st.dcOut;
        activity = st.activity;
        active = st.active;
        // W samples at a time turned into W lanes' runs (W > 1), the rest one by one.
        int whole = 0;
        if constexpr (W > 1)
            for (; whole + W <= n; whole += W)
            {
                F runs[(size_t) W];
                lanesToSamples<W> (&c.results[whole], runs);
                for (int l = 0; l < W; ++l)
                    std::memcpy (job.outs[l] + offset + whole, &runs[l], W * sizeof (float));
            }
        for (int l = 0; l < W; ++l)
        {
            for (int i = whole; i < n; ++i)
                job.outs[l][offset + i] = c.results[i][l];
            job.nonFinite[l] += nonFinite[l];
        }
    }
};
} // namespace

#undef VOICE_FILTER_VALUES
#undef VOICE_FILTER_STATE
#undef VOICE_FILTER_STAGE_STATE
