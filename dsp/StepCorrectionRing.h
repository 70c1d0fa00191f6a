#pragma once

#include "dsp/EngineTables.h"

#include <cstdint>

// The running band-limited step corrections of one edge source: the 20 most
// recent edges, each reading the step residual at 1024 points per sample.
// Only the newest `live` slots can be running; older ones are parked, so a
// sweep visits just those and gives the same result as visiting all 20.
struct StepCorrectionRing
{
    static constexpr int slotCount = 20;

    int32_t slots[slotCount];
    int32_t next = 0; // ring position written by the next edge
    int32_t live = 0; // newest slots that may still be running

    StepCorrectionRing() { clear(); }

    void clear()
    {
        for (auto& s : slots)
            s = EngineTables::stepIdlePosition;
        next = 0;
        live = 0;
    }

    // Both steps are always inlined: the voice lanes call them from code built
    // for a wider instruction set, which must not leave a copy for other callers.
    // position: 1024 x the time in samples since the edge (negative counts as 0).
    inline __attribute__ ((always_inline)) void addEdge (int32_t position)
    {
        slots[next] = position < 0 ? 0 : position;
        next = next == slotCount - 1 ? 0 : next + 1;
        if (live < slotCount)
            ++live;
    }

    // Advances every running slot by one sample and returns the summed correction,
    // reading the residual from EngineTables::stepTableByPhase.
    inline __attribute__ ((always_inline)) float sweep (const float* stepByPhase)
    {
        float correction = 0.0f;
        int index = next;
        int oldestIdle = 0;
        for (int n = 0; n < live; ++n)
        {
            index = index == 0 ? slotCount - 1 : index - 1;
            int32_t& s = slots[index];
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
        live -= oldestIdle;
        return correction;
    }
};
