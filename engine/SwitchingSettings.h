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
    sends
};

struct SwitchingSetting
{
    int32_t id;
    SwitchDip dip;
};

// Every setting that switches a signal path, each once: the engine holds
// each that dips in the dip named here and nowhere else, and the switch
// tests are made from this list, those that glide included.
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

    { ParameterId::fx1Eq, SwitchDip::sendReturn },
    { ParameterId::fx2Eq, SwitchDip::sendReturn },
    { ParameterId::fx3Eq, SwitchDip::sendReturn },
    // The delay's feedback filter glides between types (StereoDelayEffect).
    { ParameterId::fx2FeedbackType, SwitchDip::glides },
    { ParameterId::fx1State, SwitchDip::sends },
    { ParameterId::fx2State, SwitchDip::sends },
    { ParameterId::fx3State, SwitchDip::sends },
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
