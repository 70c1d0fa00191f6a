/*
 * Turns a send effect's parameter id and normalised value into calls on that effect's setters.
 * find looks up the id's row, and the row's apply converts the value and passes it on. Most rows
 * are built from small templates that pair one setter with one conversion; settings that drive two
 * chorus voices have functions of their own. The rows marked as gliding are gathered at compile
 * time and checked against the switches declared elsewhere, so a mark changed on one side alone
 * stops the build.
 */
#include "engine/SendEffectSettingLaw.h"

#include "dsp/EngineUnits.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/LawRows.h"
#include "engine/SwitchingSettings.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace
{
using EngineUnits::isOn;
using EngineUnits::roundIndex;

using EngineUnits::choiceOf;
using EngineUnits::same;

// A delay time's fraction: numerator or denominator 1..32.
int32_t fractionTerm (float y) { return roundIndex (31.0f * y) + 1; }

// The setter and the conversion are template arguments, so each pairing is a plain function
// without state, whose address fits a row's apply pointer.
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
    // Comes after the setter so that the new value counts. Changing several of these settings
    // works the times out once per change.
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
    // At y = 0.9 the first voice gets 0.59994 and the second 0.9; at 0 both are 0.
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
    // The rates lie closer together than the offsets and depths: y = 0.5 gives 0.45 and 0.5, so
    // the two LFOs drift against each other except at 0.
    fx.chorus.setFirstLfoRate (0.9f * y);
    fx.chorus.setSecondLfoRate (y);
}

// At no stereo spread the right channels' LFOs run in step with the left ones.
void chorusStereo (const SendEffects& fx, float y)
{
    // Only an exact 0 aligns the phases; a very small spread leaves them where they are.
    if (y == 0.0f)
        fx.chorus.alignRightPhases();
    fx.chorus.setFirstStereo (y);
    fx.chorus.setSecondStereo (y);
}

using namespace ParameterId;
using R = ReverbEffect;
using D = StereoDelayEffect;
using C = ModulatedDelayEffect;

// A row that leaves out its last value does not glide. The table is constexpr because the check
// below and the lookup both take it at compile time.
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
    // The feedback filter's coefficients glide from those the line heard.
    { fx2FeedbackType, toDelay<&D::setFeedbackType, choiceOf<3>>, true },
    { fx2DelayLeftScale, toDelayTimes<&D::setLeftScale, choiceOf<2>> },
    { fx2DelayTimeLeftNominator, toDelayTimes<&D::setLeftNominator, fractionTerm> },
    { fx2DelayTimeLeftDenominator, toDelayTimes<&D::setLeftDenominator, fractionTerm> },
    { fx2DelayRightScale, toDelayTimes<&D::setRightScale, choiceOf<2>> },
    { fx2DelayTimeRightNominator, toDelayTimes<&D::setRightNominator, fractionTerm> },
    { fx2DelayTimeRightDenominator, toDelayTimes<&D::setRightDenominator, fractionTerm> },
    { fx2DelayTimeJoinChannels, toDelayTimes<&D::setJoinChannels, isOn> },

    { fx3Offset, chorusOffset },
    { fx3Depth, chorusDepth },
    { fx3Rate, chorusRate },
    // The second voice glides in and out, as the Chorus insert's mode has it.
    { fx3Mode, toChorus<&C::setSecondLevel, same>, true },
    { fx3HiPass, toChorus<&C::setHighPass, same> },
    { fx3Stereo, chorusStereo },
};

// The rows are gone through twice because the array's size must be a constant before it can be
// filled. Here the count is 2, and the ids are fx2FeedbackType and fx3Mode, in table order.
constexpr auto glidingSettings = [] {
    constexpr size_t count =
        (size_t) std::count_if (std::begin (table), std::end (table), [] (const auto& row) { return row.glides; });
    std::array<int32_t, count> ids {};
    size_t i = 0;
    for (const auto& row : table)
        if (row.glides)
            ids[i++] = row.id;
    return ids;
}();
// The filter limits the comparison to the send effects' own ids. Other switches are declared as
// gliding too, such as the phaser insert's mode, and they have no row here.
static_assert (holdsAsDeclared (SwitchDip::glides, glidingSettings,
                                [] (int32_t id) { return ParameterGroups::sendEffects.contains (id); }),
               "every send effect's switch that glides is declared so, and every one declared glides here");
} // namespace

const SendEffectSettingLaw* SendEffectSettingLaw::find (int32_t id) noexcept { return LawRows<table>::find (id); }
