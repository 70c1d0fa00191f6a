/*
 * Routes each source into an output pair and carries a sounding one to another pair through a dip.
 * setPair records the wanted pair and starts or withdraws the fade. For each render piece a source
 * adds its samples where target points, and a moving one is then mixed in by addMoving, which
 * copies wanted into current at the dip's bottom. All sources share one scratch, so a moving
 * source's addMoving has to come before target is called for the next moving one.
 */
#include "engine/OutputPairSwitches.h"

#include "engine/SwitchingSettings.h"

#include <algorithm>

namespace
{
// One entry per source, so the layers' shared id stands eight times; sources 8, 9 and 10 give the
// first effect output setting plus 0, 1 and 2.
constexpr auto movingSettings = [] {
    std::array<int32_t, OutputPairSwitches::numSources> ids {};
    for (int s = 0; s < OutputPairSwitches::numSources; ++s)
        ids[(size_t) s] = OutputPairSwitches::settingOf (s);
    return ids;
}();
} // namespace

static_assert (holdsAsDeclared (SwitchDip::output, movingSettings),
               "every move of a source's output pair is declared, and dips here");

OutputPairSwitches::OutputPairSwitches()
{
    for (int s = 0; s < numSources; ++s)
        current[(size_t) s] = wanted[(size_t) s] = s;
    // The right channel starts at maxBlock however short the piece is, so n must not exceed
    // maxBlock.
    scratch.allocate (2 * (size_t) maxBlock);
}

void OutputPairSwitches::prepare (double sampleRate)
{
    for (int s = 0; s < numSources; ++s)
    {
        finish (s);
        // As a layer's path switches: short, and no step on a smooth sound.
        fades[(size_t) s].prepare (sampleRate, 0.005, 0.005);
    }
}

void OutputPairSwitches::populate() const noexcept { scratch.populate(); }

void OutputPairSwitches::setPair (int source, int32_t pair, bool sounding)
{
    const auto s = (size_t) source;
    // Out-of-range pairs land on the nearest end: 11 becomes 10 and -1 becomes 0, which keeps the
    // channel index 2 * pair + 1 at 21 or below.
    wanted[s] = std::clamp (pair, 0, numPairs - 1);
    auto& fade = fades[s];
    if (! sounding)
    {
        finish (source);
        return;
    }
    // Back to the pair it plays into: a dip on its way turns back up.
    if (wanted[s] == current[s])
        fade.withdraw();
    else
        fade.request();
}

std::pair<float*, float*> OutputPairSwitches::target (float* const* outputs, int source, int32_t n)
{
    if (! isMoving (source))
    {
        const auto pair = (size_t) current[(size_t) source];
        return { outputs[2 * pair], outputs[2 * pair + 1] };
    }
    float* left = scratch.data();
    // Sources add to what they are given, so samples left from an earlier piece would sound again.
    std::fill_n (left, n, 0.0f);
    std::fill_n (left + maxBlock, n, 0.0f);
    return { left, left + maxBlock };
}

void OutputPairSwitches::addMoving (float* const* outputs, int source, int32_t n)
{
    const auto s = (size_t) source;
    auto& fade = fades[s];
    fade.renderInStretches (
        n,
        [&] (int32_t start, int32_t count, bool dipping) {
            // The moved source waits in the scratch, which is ours to dip in place.
            float* left = scratch.data() + start;
            float* right = left + maxBlock;
            if (dipping)
                fade.apply (left, right, count);
            // Read anew for each stretch, since the move may land between two stretches of one
            // piece.
            const auto pair = (size_t) current[s];
            float* outLeft = outputs[2 * pair] + start;
            float* outRight = outputs[2 * pair + 1] + start;
            for (int32_t i = 0; i < count; ++i)
            {
                outLeft[i] += left[i];
                outRight[i] += right[i];
            }
            return count;
        },
        [&] { current[s] = wanted[s]; });
}

void OutputPairSwitches::finish (int source)
{
    const auto s = (size_t) source;
    current[s] = wanted[s];
    fades[s].finish();
}
