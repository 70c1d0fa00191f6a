#pragma once

#include "parameters/ParameterIds.h"

#include <cstdint>
#include <iterator>

// How a setting that switches a signal path meets sound passing through it.
// Taken at once, such a switch steps: it waits for a dip of the stretch it
// switches, or its stage glides through the change by itself.
enum class SwitchDip : uint8_t
{
    // Not a switch of a path.
    none,
    // The stage glides from one value to the next on its own: no dip.
    glides,
    // A layer's voice sum dips (SynthLayer::pathSwitches); Sound Quality dips every layer's.
    voices,
    // A layer's channel strip output dips (SynthLayer::stripSwitches).
    strip,
    // The layer's insert rack dips to the dry sum, the insert in use running on beneath.
    insert,
    // A send effect's return dips (ReturnPathSwitches).
    sendReturn,
    // The effect switched off takes its layers' sends until their gains have glided out.
    sends,
    // A source moved to another output pair dips on the old pair and comes up
    // on the new one, the other sources there playing on (OutputPairSwitches).
    output
};

struct SwitchingSetting
{
    int32_t id;
    SwitchDip dip;
};

// Every setting that switches a signal path, each once: the engine holds
// each that dips in the dip named here and nowhere else, and the switch
// tests are made from this list, those that glide included. Where the engine
// holds a switch it reads its row (holdsAsDeclared), so a row left out, or a
// switch held without one, stops the build.
inline constexpr SwitchingSetting switchingSettings[] = {
    { ParameterId::filterMode, SwitchDip::voices },
    { ParameterId::filterType, SwitchDip::voices },
    { ParameterId::vcoSyncMode, SwitchDip::voices },
    { ParameterId::vcaSource, SwitchDip::voices },
    { ParameterId::soundQuality, SwitchDip::voices },

    { ParameterId::eq, SwitchDip::strip },
    { ParameterId::eqPreComp, SwitchDip::strip },
    { ParameterId::compression, SwitchDip::strip },
    { ParameterId::compressionRatio, SwitchDip::strip },

    { ParameterId::insertEffect, SwitchDip::insert },
    { ParameterId::stringEnsemblePhaser, SwitchDip::insert },
    { ParameterId::stringEnsembleColor, SwitchDip::insert },
    { ParameterId::decimatorQuantize, SwitchDip::insert },
    { ParameterId::decimatorAaMode, SwitchDip::insert },
    { ParameterId::stringEnsembleMode, SwitchDip::glides },
    { ParameterId::chorusMode, SwitchDip::glides },
    { ParameterId::flangerInvert, SwitchDip::glides },
    { ParameterId::phaserMode, SwitchDip::glides },
    // The send chorus's second voice, which the Chorus Mode above also sets.
    { ParameterId::fx3Mode, SwitchDip::glides },

    { ParameterId::fx1Eq, SwitchDip::sendReturn },
    { ParameterId::fx2Eq, SwitchDip::sendReturn },
    { ParameterId::fx3Eq, SwitchDip::sendReturn },
    // The delay's feedback filter glides between types (StereoDelayEffect).
    { ParameterId::fx2FeedbackType, SwitchDip::glides },
    { ParameterId::fx1State, SwitchDip::sends },
    { ParameterId::fx2State, SwitchDip::sends },
    { ParameterId::fx3State, SwitchDip::sends },

    { ParameterId::audioOutputNumber, SwitchDip::output },
    { ParameterId::fx1AudioOutputNumber, SwitchDip::output },
    { ParameterId::fx2AudioOutputNumber, SwitchDip::output },
    { ParameterId::fx3AudioOutputNumber, SwitchDip::output },
};

// The dip of a setting, none for one not listed.
constexpr SwitchDip switchDipOf (int32_t id) noexcept
{
    for (const auto& s : switchingSettings)
        if (s.id == id)
            return s.dip;
    return SwitchDip::none;
}

static_assert (
    [] {
        for (size_t a = 0; a < std::size (switchingSettings); ++a)
            for (size_t b = a + 1; b < std::size (switchingSettings); ++b)
                if (switchingSettings[a].id == switchingSettings[b].id || switchingSettings[a].dip == SwitchDip::none)
                    return false;
        return true;
    }(),
    "each switching setting is listed once, with its dip");

// Whether the settings one part of the engine holds in dip d are the very ones
// the list declares with d, of those that `within` the part's reach: each row
// read there, and nothing held there that the list leaves out. The holders'
// static_asserts call it, so either fault stops the build where it is held.
template <typename Held, typename Within>
constexpr bool holdsAsDeclared (SwitchDip d, const Held& held, Within within) noexcept
{
    for (const int32_t id : held)
        if (switchDipOf (id) != d || ! within (id))
            return false;
    for (const auto& s : switchingSettings)
    {
        if (s.dip != d || ! within (s.id))
            continue;
        bool found = false;
        for (const int32_t id : held)
            found = found || id == s.id;
        if (! found)
            return false;
    }
    return true;
}

template <typename Held>
constexpr bool holdsAsDeclared (SwitchDip d, const Held& held) noexcept
{
    return holdsAsDeclared (d, held, [] (int32_t) { return true; });
}
