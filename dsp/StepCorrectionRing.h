#pragma once

#include "dsp/EngineTables.h"

#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

// The running band-limited step corrections of one edge source: the 20 most
// recent edges, newest first, each reading the step residual at 1024 points per
// sample. Only the newest `live` slots can be running; older ones are parked, so
// a sweep visits just those and gives the same result as visiting all 20.
struct StepCorrectionRing
{
    static constexpr int slotCount = 20;

    int32_t slots[slotCount]; // slot j holds the j-th newest edge
    int32_t live = 0; // newest slots that may still be running

    StepCorrectionRing() { clear(); }

    void clear()
    {
        for (auto& s : slots)
            s = EngineTables::stepIdlePosition;
        live = 0;
    }

    // addEdge and sweep are the per-sample law, which a voice alone runs as it
    // stands; the lanes' vector sweep and sweepBlock reproduce it bit for bit,
    // and the tests hold them to it. Kept always inlined, so code built for a
    // wider instruction set that includes this header never leaves a copy for
    // other callers.
    // position: 1024 x the time in samples since the edge (negative counts as 0).
    inline __attribute__ ((always_inline)) void addEdge (int32_t position)
    {
        for (int j = slotCount - 1; j > 0; --j)
            slots[j] = slots[j - 1];
        slots[0] = position < 0 ? 0 : position;
        if (live < slotCount)
            ++live;
    }

    // Advances every running slot by one sample and returns the summed correction,
    // newest first, reading the residual from EngineTables::stepTableByPhase.
    inline __attribute__ ((always_inline)) float sweep (const float* stepByPhase)
    {
        const int32_t running = live;
        if (running == 0)
            return 0.0f;
        float correction = 0.0f;
        int32_t oldestIdle = 0;
        for (int j = 0; j < running; ++j)
        {
            int32_t& s = slots[j];
            if (s > EngineTables::stepLastLivePosition)
            {
                s = EngineTables::stepIdlePosition;
                ++oldestIdle;
            }
            else
            {
                correction -= stepByPhase[EngineTables::stepByPhaseIndex (s)];
                s += EngineTables::stepPointsPerSample;
                oldestIdle = 0;
            }
        }
        // Parked slots at the old end of the window leave it for good.
        live = running - oldestIdle;
        return correction;
    }

    // An edge of a block: the sample it comes at and its position (as addEdge).
    struct Edge
    {
        int32_t sample, position;
    };

    // A block of n samples at once, the same as at each sample i: addEdge for that
    // sample's edges (in order), then sweep, subtracting its readings from out[i]
    // (out holds 0 for the sweep's sum). An edge reads along one row for as long as it
    // runs, so the block takes one edge at a time, newest first, which keeps every
    // sample's readings in the sweep's order; at most 20 edges stay, as addEdge keeps.
    // out has room for n rounded up to a multiple of 8 (the AVX2 build works in eights).
    inline __attribute__ ((always_inline)) void sweepBlock (const Edge* edges, int count, int n, const float* stepByPhase,
                                                            float* out)
    {
        if (count == 0 && live == 0)
            return;
        // Newest first: the block's edges take the newest places and an older slot
        // moves back by their count (rank = its newer edges); slots past the window stay idle.
        int32_t kept[slotCount];
        int oldestRunning = -1;
        const int running = count + live;
        for (int rank = 0; rank < running; ++rank)
        {
            int32_t start = 0, position;
            if (rank < count)
            {
                const Edge& e = edges[count - 1 - rank];
                start = e.sample;
                position = e.position < 0 ? 0 : e.position;
            }
            else
            {
                position = slots[rank - count];
            }
            // The 20th newer edge pushes this one out of the ring.
            const int32_t end = rank < slotCount ? n : edges[count - 1 - (rank - slotCount)].sample;
            const int32_t runs = position <= EngineTables::stepLastLivePosition
                                     ? (EngineTables::stepLastLivePosition - position) / EngineTables::stepPointsPerSample + 1
                                     : 0;
            const int32_t stop = start + runs < end ? start + runs : end;
            if (start < stop)
            {
                const float* row = stepByPhase + EngineTables::stepByPhaseIndex (position) - start;
#if defined(__AVX2__)
                // Whole eights of out from a multiple of 8, the row's readings masked to
                // [start, stop) (x - 0 is x): each load of out then meets the store of the
                // previous edge whole instead of straddling it and waiting for it.
                const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
                const __m256i first = _mm256_set1_epi32 (start - 1), pastRun = _mm256_set1_epi32 (stop);
                for (int32_t i = start & ~7; i < stop; i += 8)
                {
                    const __m256i at = _mm256_add_epi32 (lane, _mm256_set1_epi32 (i));
                    const __m256i inRun = _mm256_and_si256 (_mm256_cmpgt_epi32 (at, first), _mm256_cmpgt_epi32 (pastRun, at));
                    const __m256 r = _mm256_maskload_ps (row + i, inRun);
                    _mm256_storeu_ps (out + i, _mm256_sub_ps (_mm256_loadu_ps (out + i), r));
                }
#else
                int32_t i = start;
                typedef float Eight __attribute__ ((vector_size (32)));
                for (; i + 8 <= stop; i += 8)
                {
                    Eight o, r;
                    std::memcpy (&o, out + i, sizeof (o));
                    std::memcpy (&r, row + i, sizeof (r));
                    o -= r;
                    std::memcpy (out + i, &o, sizeof (o));
                }
                for (; i < stop; ++i)
                    out[i] -= row[i];
#endif
            }
            if (rank < slotCount)
            {
                const bool retired = start + runs < n; // swept once more, past its end
                kept[rank] =
                    retired ? EngineTables::stepIdlePosition : position + (n - start) * EngineTables::stepPointsPerSample;
                if (! retired)
                    oldestRunning = rank;
            }
        }
        const int keptCount = running < slotCount ? running : slotCount;
        for (int rank = 0; rank < keptCount; ++rank)
            slots[rank] = kept[rank];
        live = oldestRunning + 1;
    }
};

// The rings of several voices side by side, I a vector of their int32 lanes:
// slot j holds every lane's j-th newest edge, so one sweep steps a slot of all
// lanes at once, each lane bit for bit as its voice's ring. Slots past a lane's
// `live` are idle, as in the voice's ring. Always inlined, as the ring above.
template <typename I>
struct StepCorrectionRingLanes
{
    static constexpr int slotCount = StepCorrectionRing::slotCount;

    I slots[slotCount];
    I live;

    inline __attribute__ ((always_inline)) void clear()
    {
        for (auto& s : slots)
            s = I {} + EngineTables::stepIdlePosition;
        live = I {};
    }

    // A voice's ring into a lane of a cleared set and back: only the live slots differ.
    inline __attribute__ ((always_inline)) void load (int lane, const StepCorrectionRing& ring)
    {
        for (int j = 0; j < ring.live; ++j)
            slots[j][lane] = ring.slots[j];
        live[lane] = ring.live;
    }

    inline __attribute__ ((always_inline)) void store (int lane, StepCorrectionRing& ring) const
    {
        ring.clear();
        for (int j = 0; j < live[lane]; ++j)
            ring.slots[j] = slots[j][lane];
        ring.live = live[lane];
    }

    // As StepCorrectionRing::addEdge in one lane: the oldest slot makes room.
    inline __attribute__ ((always_inline)) void addEdge (int lane, int32_t position)
    {
        for (int j = slotCount - 1; j > 0; --j)
            slots[j][lane] = slots[j - 1][lane];
        slots[0][lane] = position < 0 ? 0 : position;
        if (live[lane] < slotCount)
            ++live[lane];
    }

    // As StepCorrectionRing::sweep in every lane at once: the newest slots first, a
    // slot beyond the residual retired, the retired ones at the old end dropped.
    // gather (table, indices) reads a float per lane; anyLane (mask) tells if any is set.
    template <typename F, typename Gather, typename AnyLane>
    inline __attribute__ ((always_inline)) F sweep (const float* stepByPhase, Gather gather, AnyLane anyLane)
    {
        F c = F {};
        I oldestIdle = I {};
        for (int j = 0; j < slotCount; ++j)
        {
            const I inWindow = j < live;
            if (! anyLane (inWindow))
                break;
            const I s = slots[j];
            const I retired = s > EngineTables::stepLastLivePosition;
            const I reads = inWindow & ~retired;
            const I position = reads ? s : I {};
            const I index =
                (position & (EngineTables::stepPointsPerSample - 1)) * EngineTables::stepReadingsPerPhase + (position >> 10);
            static_assert (EngineTables::stepPointsPerSample == 1 << 10);
            const F value = gather (stepByPhase, index);
            c = reads ? c - value : c;
            slots[j] = inWindow ? (retired ? EngineTables::stepIdlePosition : s + EngineTables::stepPointsPerSample) : s;
            oldestIdle = inWindow ? (retired ? oldestIdle + 1 : I {}) : oldestIdle;
        }
        live -= oldestIdle;
        return c;
    }
};
