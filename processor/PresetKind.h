#pragma once

#include <array>

// The processor's five kinds of presets, in the order of their folders,
// browsers and tables. Their names ("Presets", "Timbres", "Arpe", "Reverb",
// "Delay") are text for folders, files and windows only.
enum class PresetKind
{
    global,
    timbre,
    arpeggiator,
    reverb,
    delay
};

inline constexpr std::array<PresetKind, 5> allPresetKinds { PresetKind::global, PresetKind::timbre, PresetKind::arpeggiator,
                                                            PresetKind::reverb, PresetKind::delay };
