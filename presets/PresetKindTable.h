#pragma once

// The five kinds of presets, in the order of their folders, browsers and
// tables: each kind's name (its collection's and its folder's in the settings
// folder and in the factory archive), its files' extension and the user
// setting that names its folder. The tools read this table as it stands here.
struct PresetKindInfo
{
    const char* name;
    const char* extension;
    const char* folderKey;
};

inline constexpr PresetKindInfo presetKindTable[] = {
    { "Presets", ".vkprst", "presetDirectory" }, { "Timbres", ".vktmbr", "timbreDirectory" },
    { "Arpe", ".vkarpe", "arpeDirectory" },      { "Reverb", ".vkfx1", "reverbDirectory" },
    { "Delay", ".vkfx2", "delayDirectory" },
};
