#pragma once

#include "dsp/ZeroPageBuffer.h"
#include "engine/SwitchFade.h"
#include "parameters/ParameterIds.h"

#include <array>
#include <cstdint>
#include <utility>

// Which of the 11 output pairs each source (layers 1..8, the FX 1..3 returns)
// plays into, and its moves while it sounds: a step there would click on both
// pairs, so the source alone dips 5 ms down on the old pair, moves at the
// bottom and comes 5 ms up on the new one, while the other sources of both
// pairs play on. A silent source moves at once. At first each source plays
// into the pair of its own number.
class OutputPairSwitches
{
public:
    static constexpr int numSources = 11, numPairs = 11, numLayers = 8;
    // The most samples one render piece adds.
    static constexpr int32_t maxBlock = 4096;
    // The setting that moves a source: a layer's Audio Output Number, or its return's own.
    static constexpr int32_t settingOf (int source) noexcept
    {
        return source < numLayers ? ParameterId::audioOutputNumber : ParameterGroups::effectOutputs.first + (source - numLayers);
    }

    OutputPairSwitches();

    // The dip's way down and up, 5 ms each; whatever waits lands.
    void prepare (double sampleRate);
    // Faults in the scratch a sounding source's move renders through.
    void populate() const noexcept;

    // The pair 0..10 the source is to play into (clamped): it waits for the
    // dip while the source sounds, and moves at once while it is silent.
    void setPair (int source, int32_t pair, bool sounding);
    // The pair the source was last told, whether it has moved there yet or not.
    int32_t wantedPair (int source) const noexcept { return wanted[(size_t) source]; }
    // The pair it plays into now: the old one until the dip's bottom.
    int32_t heardPair (int source) const noexcept { return current[(size_t) source]; }

    // Where the source adds its next n samples: its pair's channels among
    // outputs (pair p at 2p, 2p + 1), or, while it moves, a cleared scratch
    // that addMoving then takes them from.
    std::pair<float*, float*> target (float* const* outputs, int source, int32_t n);
    // Of a moving source, the n samples target gave: into the old pair on the
    // way down, and into the new one from the bottom, at the dip's gains.
    void addMoving (float* const* outputs, int source, int32_t n);
    bool isMoving (int source) const noexcept { return ! fades[(size_t) source].isIdle(); }
    // The source is silent, or was cleared: its move lands now.
    void finish (int source);

private:
    std::array<SwitchFade, numSources> fades;
    std::array<int32_t, numSources> current {}, wanted {};
    ZeroPageBuffer scratch; // a moving source's left, then right, of one render piece
};
