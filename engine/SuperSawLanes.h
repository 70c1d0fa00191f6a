#pragma once

// The super saw's eight oscillators in W voice lanes. Phases, edges and ramps
// step sample by sample across the lanes; the eight step rings are swept a
// block of samples at a time, lane by lane: a running slot's next readings
// lie side by side in the by-phase step table, so one load serves the block
// where a per-sample sweep needs a table read (a gather) per slot and sample.
// Every sum keeps the voice's order: a ring's slots newest first, then the
// oscillators 1 to 8, so each lane stays bit-identical to the voice alone.
// Internal linkage, as VoiceLanes.h: included once per instruction set.

#include "engine/VoiceLanes.h"
#include "engine/VoiceStages.h"

#include <immintrin.h>
#include <type_traits>

namespace
{
template <int W>
struct SuperSawLanes
{
    using F = typename LaneTypes<W>::F;
    using I = typename LaneTypes<W>::I;
    static constexpr int oscillators = 8;
    static constexpr int slotCount = StepCorrectionRing::slotCount;
    // Samples per sweep: a lane's block is two vectors (one for a voice alone,
    // whose vector keeps four samples), and a sample's lanes are one.
    static constexpr int perVector = (int) (sizeof (F) / sizeof (float));
    static constexpr int blockVectors = W == 1 ? 1 : 2;
    static constexpr int block = perVector * blockVectors;
    static_assert (block < StepCorrectionRing::slotCount); // a block's edges never push each other out
    static constexpr size_t lanes = (size_t) W, blockSamples = (size_t) block; // array bounds
    using Run = F[(size_t) blockVectors]; // a lane's samples of the block
    static constexpr int32_t idle = EngineTables::stepIdlePosition;
    static constexpr int32_t lastLive = EngineTables::stepLastLivePosition;
    static constexpr int32_t pointsPerSample = EngineTables::stepPointsPerSample;
    static constexpr float twoPiF = VoiceStages::twoPiF;

    using Rings = StepCorrectionRingLanes<I>; // only each lane's newest `live` slots can run
    struct Edge
    {
        int32_t sample; // within the block
        int32_t position;
    };

    const float* stepByPhase;
    float ratios[oscillators], gains[oscillators];
    F phases[oscillators], ramps[oscillators];
    Rings rings[oscillators];
    Edge edges[oscillators][lanes][blockSamples];
    I edgeCounts[oscillators] {};
    unsigned edgeLanes[oscillators] {}; // lanes with an edge in the block
    F terms[blockSamples][oscillators]; // ramp - 0.5 - main DC, the ring's correction still to add
    // Where the oscillators wrapped: the samples (a bit each), the lanes per
    // sample, the phase after the wrap and the pitch step; the edges' positions
    // are worked out when the block is swept.
    unsigned wrapSamples[oscillators] {};
    uint8_t wrapLanes[oscillators][blockSamples];
    F wrappedPhases[blockSamples][oscillators];
    F incs[blockSamples];
    int filled = 0; // samples of the block so far

    LANE_STEP static unsigned bits (I m) { return laneBits<W> (m); }

    // Reads the voices' super saw state only when it runs (`on`).
    SuperSawLanes (SynthVoice* const* voices, const LayerVoiceParams& p, bool on)
    {
        stepByPhase = voices[0]->stepTable;
        for (int k = 0; k < oscillators; ++k)
        {
            ratios[k] = p.superSawRatios[k];
            gains[k] = p.superSawGains[k];
            phases[k] = F {};
            ramps[k] = F {};
        }
        if (! on)
            return;
        for (auto& r : rings)
            r.clear();
        for (int l = 0; l < W; ++l)
        {
            const SynthVoice& s = *voices[l];
            for (int k = 0; k < oscillators; ++k)
            {
                phases[k][l] = s.superSawPhases[k];
                ramps[k][l] = s.superSawRamps[k];
                rings[k].load (l, s.stepRings[SynthVoice::superSawRing0 + k]);
            }
        }
    }

    void store (SynthVoice* const* voices) const
    {
        for (int l = 0; l < W; ++l)
        {
            SynthVoice& s = *voices[l];
            for (int k = 0; k < oscillators; ++k)
            {
                s.superSawPhases[k] = phases[k][l];
                s.superSawRamps[k] = ramps[k][l];
                rings[k].store (l, s.stepRings[SynthVoice::superSawRing0 + k]);
            }
        }
    }

    // Where an oscillator's edge falls after its sample's start, in 1024ths of a
    // sample: the phase past the wrap over the phase step, for one lane's wrap or
    // every lane of a sample at once; an edge never falls before the start.
    template <typename Phase>
    LANE_STEP static auto edgePositions (Phase pastWrap, Phase incK)
    {
        const Phase scaled = pastWrap / incK * 162.97466f;
        if constexpr (std::is_same_v<Phase, float>)
            return (int32_t) scaled;
        else
            return __builtin_convertvector(scaled, I);
    }

    LANE_STEP static int32_t fromSampleStart (int32_t position) { return position < 0 ? 0 : position; }

    // One sample: the oscillators' phases and ramps, their edges noted for the
    // block's sweep. inc in cycles per sample.
    // In lanes the wraps are selected, not branched on: an edge in one of
    // several lanes comes at no sample the processor could foresee. A voice
    // alone wraps seldom enough for a branch.
    LANE_STEP void step (F inc, F mainDc)
    {
        incs[filled] = inc;
        for (int k = 0; k < oscillators; ++k)
        {
            const F incK = ratios[k] * inc;
            F& phase = phases[k];
            phase += incK * twoPiF;
            const I wrapped = phase > twoPiF;
            if constexpr (W == 1)
            {
                if (wrapped[0] != 0)
                {
                    phase[0] -= twoPiF;
                    ramps[k][0] -= 1.0f;
                    edges[k][0][edgeCounts[k][0]++] = { filled, fromSampleStart (edgePositions (phase[0], incK[0])) };
                    edgeLanes[k] = 1;
                }
            }
            else
            {
                phase = wrapped ? phase - twoPiF : phase;
                ramps[k] = wrapped ? ramps[k] - 1.0f : ramps[k];
                wrappedPhases[filled][k] = phase;
                const unsigned laneBits = bits (wrapped);
                wrapLanes[k][filled] = (uint8_t) laneBits;
                wrapSamples[k] |= (laneBits != 0 ? 1u : 0u) << filled;
            }
            ramps[k] += incK;
            terms[filled][k] = ramps[k] - 0.5f - mainDc;
        }
        ++filled;
    }

    // Oscillator k's edges of the block, lane by lane in time order; their
    // positions (phase past the wrap over the step, in 1024ths of a sample) for
    // every lane of a sample at once.
    LANE_STEP void noteEdges (int k)
    {
        for (unsigned samples = wrapSamples[k]; samples != 0; samples &= samples - 1)
        {
            const int t = __builtin_ctz (samples);
            const F incK = ratios[k] * incs[t];
            const I positions = edgePositions (wrappedPhases[t][k], incK);
            const unsigned laneBits = wrapLanes[k][t];
            edgeLanes[k] |= laneBits;
            for (unsigned lanesLeft = laneBits; lanesLeft != 0; lanesLeft &= lanesLeft - 1)
            {
                const int l = __builtin_ctz (lanesLeft);
                const int32_t position = positions[l];
                edges[k][l][edgeCounts[k][l]++] = { t, fromSampleStart (position) };
            }
        }
        wrapSamples[k] = 0;
    }

    bool blockFull() const { return filled == block; }

    // The super saw of the block's samples (sum of gain x (ramp - 0.5 - main
    // DC + correction) over the oscillators); starts the next block.
    void finish (F* sums)
    {
        F corrections[oscillators][blockSamples];
        bool swept[oscillators];
        for (int k = 0; k < oscillators; ++k)
        {
            noteEdges (k);
            swept[k] = edgeLanes[k] != 0 || bits (rings[k].live > 0) != 0;
            if (! swept[k])
                continue;
            Run byLane[lanes];
            sweep (k, byLane);
            transpose (byLane, corrections[k]);
            edgeCounts[k] = I {};
            edgeLanes[k] = 0;
        }
        for (int t = 0; t < filled; ++t)
        {
            F sum {};
            for (int k = 0; k < oscillators; ++k)
                sum += gains[k] * (terms[t][k] + (swept[k] ? corrections[k][t] : F {}));
            sums[t] = sum;
        }
        filled = 0;
    }

    // Zeros the compiler cannot see as a constant, so clearing a few vectors
    // stays a few stores instead of a call to a string instruction.
    LANE_STEP static F opaqueZero()
    {
        F z {};
        asm("" : "+x"(z));
        return z;
    }

    LANE_STEP static I splat (int32_t v)
    {
        I r {};
        for (int l = 0; l < W; ++l)
            r[l] = v;
        return r;
    }

    // c[t] -= readings[t] for the block's samples from..end-1 (time in lanes).
    LANE_STEP static void subtractReadings (Run& c, const float* readings, int from, int end)
    {
        if constexpr (W == 8)
        {
#if defined(__AVX2__)
            for (int v = 0; v < blockVectors; ++v)
            {
                const I sample = I { 0, 1, 2, 3, 4, 5, 6, 7 } + v * perVector;
                const I inRun = (sample >= from) & (sample < end);
                c[v] -= (F) _mm256_maskload_ps (readings + v * perVector, (__m256i) inRun);
            }
            return;
#endif
        }
        for (int t = from; t < end; ++t)
            c[t / perVector][t % perVector] -= readings[t];
    }

    // Subtracts from c, at the block's samples from..to-1, the readings of a slot
    // standing at `position` at sample `from`, while it runs; returns the
    // slot's position after them (idle once it has retired).
    LANE_STEP int32_t read (Run& c, int32_t position, int from, int to) const
    {
        if (position > lastLive)
            return idle;
        const int running = (lastLive - position) / pointsPerSample + 1; // samples it still reads
        const int end = to < from + running ? to : from + running;
        subtractReadings (c, stepByPhase + EngineTables::stepByPhaseIndex (position) - from, from, end);
        return running >= to - from ? position + (to - from) * pointsPerSample : idle;
    }

    // Ring k over the block, as the voice's sweep does it per sample: in each
    // lane the block's edges enter newest first, older slots run until they
    // retire or twenty newer edges push them out. c: each lane's corrections.
    LANE_STEP void sweep (int k, Run (&c)[lanes])
    {
        Rings& r = rings[k];
        const I counts = edgeCounts[k];
        int32_t fresh[lanes][blockSamples];
        I freshLive {};
        const F zero = opaqueZero();
        for (int l = 0; l < W; ++l)
            for (int v = 0; v < blockVectors; ++v)
                c[l][v] = zero;
        for (unsigned laneBits = edgeLanes[k]; laneBits != 0; laneBits &= laneBits - 1)
        {
            const int l = __builtin_ctz (laneBits);
            const int count = counts[l];
            for (int m = count - 1; m >= 0; --m)
            {
                const int index = count - 1 - m;
                fresh[l][index] = read (c[l], edges[k][l][m].position, edges[k][l][m].sample, filled);
                freshLive[l] = fresh[l][index] != idle ? index + 1 : freshLive[l];
            }
        }

        // The older slots, slot by slot across the lanes.
        I live {};
        for (int j = 0; j < slotCount; ++j)
        {
            const I inWindow = j < r.live;
            if (bits (inWindow) == 0)
                break;
            const I s = r.slots[j];
            const I running = ((lastLive - s) >> 10) + 1; // samples it still reads, where s <= lastLive
            static_assert (pointsPerSample == 1 << 10);
            I end = running < filled ? running : filled;
            end = inWindow & (s <= lastLive) ? end : I {};
            const I kept = j + counts < slotCount;
            if (j >= slotCount - block && bits (~kept & inWindow) != 0) // overwritten at the edge that fills the ring
                for (int l = 0; l < W; ++l)
                    if (kept[l] == 0 && end[l] > edges[k][l][slotCount - 1 - j].sample)
                        end[l] = edges[k][l][slotCount - 1 - j].sample;
            const I index = (s & (pointsPerSample - 1)) * EngineTables::stepReadingsPerPhase + (s >> 10);
            for (int l = 0; l < W; ++l)
                subtractReadings (c[l], stepByPhase + index[l], 0, end[l]);
            const I next = inWindow ? (end == filled ? s + filled * pointsPerSample : splat (idle)) : s;
            r.slots[j] = next;
            live = inWindow & kept & (next != idle) ? j + 1 + counts : live;
        }

        // The block's edges take the newest slots.
        for (unsigned laneBits = edgeLanes[k]; laneBits != 0; laneBits &= laneBits - 1)
        {
            const int l = __builtin_ctz (laneBits);
            const int count = counts[l];
            // Slots beyond the window are idle, and stay so where they move.
            const int moved = r.live[l] < slotCount - count ? r.live[l] : slotCount - count;
            for (int j = moved - 1; j >= 0; --j)
                r.slots[j + count][l] = r.slots[j][l];
            for (int i = 0; i < count; ++i)
                r.slots[i][l] = fresh[l][i];
        }
        r.live = live > 0 ? live : freshLive;
    }

    // c[l][t] to out[t][l]: a lane's samples to a sample's lanes.
    LANE_STEP static void transpose (const Run (&c)[lanes], F (&out)[blockSamples])
    {
        if constexpr (W == 1)
        {
            // One lane's block of four samples: one sample per vector.
            for (int t = 0; t < block; ++t)
            {
                F v {};
                v[0] = c[0][0][t];
                out[t] = v;
            }
        }
        else
            for (int v = 0; v < blockVectors; ++v)
            {
                F part[lanes];
                for (int l = 0; l < W; ++l)
                    part[l] = c[l][v];
                lanesToSamples<W> (part, out + v * perVector);
            }
    }
};
} // namespace
