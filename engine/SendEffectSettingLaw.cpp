#include "engine/SendEffectSettingLaw.h"

#include "dsp/EngineUnits.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <array>

namespace
{
using EngineUnits::isOn;
using EngineUnits::roundIndex;

float same (float y) { return y; }
// One of N + 1 choices spread evenly over the knob.
template <int N>
int32_t choice (float y)
{
    return roundIndex ((float) N * y);
}
// A delay time's fraction: numerator or denominator 1..32.
int32_t fractionTerm (float y) { return roundIndex (31.0f * y) + 1; }

template <auto set, auto law>
void toReverb (const SendEffects& fx, float y)
{
    (fx.reverb.*set) (law (y));
}
template <auto set, auto law>
void toDelay (const SendEffects& fx, float y)
{
    (fx.delay.*set) (law (y));
}
// A setting the delay times are made of: they are worked out again from all of them.
template <auto set, auto law>
void toDelayTimes (const SendEffects& fx, float y)
{
    (fx.delay.*set) (law (y));
    fx.delay.updateDelayTimes();
}
template <auto set, auto law>
void toChorus (const SendEffects& fx, float y)
{
    (fx.chorus.*set) (law (y));
}

// The chorus's two delay voices take one knob each, the first at two thirds.
void chorusOffset (const SendEffects& fx, float y)
{
    fx.chorus.setFirstOffset (0.6666 * y);
    fx.chorus.setSecondOffset (y);
}

void chorusDepth (const SendEffects& fx, float y)
{
    fx.chorus.setFirstDepth (0.6666 * y);
    fx.chorus.setSecondDepth (y);
}

void chorusRate (const SendEffects& fx, float y)
{
    fx.chorus.setFirstLfoRate (0.9f * y);
    fx.chorus.setSecondLfoRate (y);
}

// At no stereo spread the right channels' LFOs run in step with the left ones.
void chorusStereo (const SendEffects& fx, float y)
{
    if (y == 0.0f)
        fx.chorus.alignRightPhases();
    fx.chorus.setFirstStereo (y);
    fx.chorus.setSecondStereo (y);
}

using namespace ParameterId;
using R = ReverbEffect;
using D = StereoDelayEffect;
using C = ModulatedDelayEffect;

constexpr SendEffectSettingLaw table[] = {
    { fx1EarlySize, toReverb<&R::setEarlySize, same> },
    { fx1EarlyDiffusion, toReverb<&R::setEarlyDiffusion, same> },
    { fx1EarlyAttenuation, toReverb<&R::setEarlyAttenuation, same> },
    { fx1PreDelay, toReverb<&R::setPreDelay, same> },
    { fx1Modulation, toReverb<&R::setModulation, same> },
    { fx1Xfader, toReverb<&R::setCrossfade, same> },
    { fx1LateSize, toReverb<&R::setLateSize, same> },
    { fx1LateDiffusion, toReverb<&R::setLateDiffusion, same> },
    { fx1LateAttenuation, toReverb<&R::setLateAttenuation, same> },
    { fx1LateFeedback, toReverb<&R::setLateFeedback, same> },

    { fx2StereoSpread, toDelay<&D::setSpread, same> },
    { fx2Feedback, toDelay<&D::setFeedback, same> },
    { fx2DelayTime, toDelayTimes<&D::setDelayTime, same> },
    { fx2Sync, toDelayTimes<&D::setSync, isOn> },
    { fx2FeedbackCutoff, toDelay<&D::setFeedbackCutoff, same> },
    { fx2FeedbackReso, toDelay<&D::setFeedbackResonance, same> },
    { fx2FeedbackType, toDelay<&D::setFeedbackType, choice<3>> },
    { fx2DelayLeftScale, toDelayTimes<&D::setLeftScale, choice<2>> },
    { fx2DelayTimeLeftNominator, toDelayTimes<&D::setLeftNominator, fractionTerm> },
    { fx2DelayTimeLeftDenominator, toDelayTimes<&D::setLeftDenominator, fractionTerm> },
    { fx2DelayRightScale, toDelayTimes<&D::setRightScale, choice<2>> },
    { fx2DelayTimeRightNominator, toDelayTimes<&D::setRightNominator, fractionTerm> },
    { fx2DelayTimeRightDenominator, toDelayTimes<&D::setRightDenominator, fractionTerm> },
    { fx2DelayTimeJoinChannels, toDelayTimes<&D::setJoinChannels, isOn> },

    { fx3Offset, chorusOffset },
    { fx3Depth, chorusDepth },
    { fx3Rate, chorusRate },
    { fx3Mode, toChorus<&C::setSecondLevel, same> },
    { fx3HiPass, toChorus<&C::setHighPass, same> },
    { fx3Stereo, chorusStereo },
};

constexpr int32_t firstId = [] {
    int32_t first = table[0].id;
    for (const auto& row : table)
        first = std::min (first, row.id);
    return first;
}();
constexpr int32_t idCount = [] {
    int32_t top = 0;
    for (const auto& row : table)
        top = std::max (top, row.id + 1);
    return top;
}();
// The row of each id from the first (-1 for none).
constexpr auto rowOfId = [] {
    std::array<int8_t, (size_t) (idCount - firstId)> rows {};
    rows.fill (-1);
    for (size_t r = 0; r < std::size (table); ++r)
        rows[(size_t) (table[r].id - firstId)] = (int8_t) r;
    return rows;
}();
static_assert (
    [] {
        for (size_t r = 0; r < std::size (table); ++r)
            if (rowOfId[(size_t) (table[r].id - firstId)] != (int8_t) r)
                return false;
        return true;
    }(),
    "each setting has one row");
} // namespace

const SendEffectSettingLaw* SendEffectSettingLaw::find (int32_t id) noexcept
{
    if (id < firstId || id >= idCount || rowOfId[(size_t) (id - firstId)] < 0)
        return nullptr;
    return &table[(size_t) rowOfId[(size_t) (id - firstId)]];
}
