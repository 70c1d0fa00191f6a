/*
 * Builds the menus from which a parameter is chosen: the destinations of the modulation matrix and
 * the host's list of automatable parameters. The tables at the top fix grouping and order, while
 * names come from the ParameterManager when a menu is built. An item's id is the parameter's
 * index, so a choice needs no further lookup. The destination menus use indices within one layer;
 * the host menu adds each layer's base to them and goes on with the mixer strips and send effects.
 */
#include "gui/editor/ParameterChoiceMenus.h"
#include "gui/browsers/ModulationMatrixComponent.h"
#include "engine/VoiceParameterLaw.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"
#include "parameters/ParameterManager.h"
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace ParameterId;

namespace
{

// The items are parameter indices within a layer and become the menu's item ids as they are.
struct Group
{
    const char* name;
    std::vector<int> items;
    // False leaves the whole group out of the velocity menu. In a group that stays, an unsuitable
    // destination is still listed but disabled.
    bool inVelocityMenu = true;
};

// The modulation destinations, in menu order.
const Group destinationGroups[] = {
    { "Master", { paning, volume }, false },
    { "Portamento/Unisono", { portamentoTime, unisonoTuneSpread, unisonoPanSpread, unisonoCutoffSpread } },
    { "Chorus", { chorusStereo, chorusDryWet } },
    { "String Ensemble", { stringEnsembleStereo, stringEnsemblePhaserRate } },
    { "Phaser", { phaserSpeed, phaserStereo, phaserFeedback } },
    { "Flanger", { flangerDepth, flangerRate, flangerFeedback, flangerFx } },
    { "Vowel", { vowelResonance, vowelLfoRate, vowelLfoDepth, vowelPosition } },
    { "Distortion", { distortionDynamics, distortionPreamp, distortionThreshold, distortionShape } },
    { "Decimator", { decimatorPreamp, decimatorFrequency, decimatorQuantize } },
    { "Tremolo", { tremoloRate, tremoloDepth, tremoloStereoSpread }, false },
    { "Pitch/Sync", { vcoModulation, vcoFrequency, vcoSyncOffset, vcoSyncMix } },
    { "Pulse", { vcoPulseWidth, vcoPulseModulation } },
    { "Source Mixer",
      { voiceVolume, mixerSqrVolume, mixerSawVolume, mixerSubVolume, mixerNoiseVolume, superSawDetune, superSawAmount } },
    { "Filters",
      { vcfFrequency, vcfEnv1, vcfEnv2, vcfLfo1, vcfLfo2, vcfResonance, vcfResonanceEnv2, vcfResonanceLfo2, hpfFrequency } },
    { "Envelopes", { env1Attack, env1Decay, env1Sustain, env1Release, env2Attack, env2Decay, env2Sustain, env2Release } },
    { "LFOs", { lfo1Rate, lfo2Rate } },
};

// What a note's velocity or key can set as the note starts: what the voices
// keep a per-note offset of.
bool isNoteStartDestination (int index) { return VoiceParameterLaw::takesNoteOffset (index); }

// Both ends are included and the extra indices follow: range (5, 7, { 9 }) gives 5, 6, 7, 9. If
// first is above last, only the extras remain.
std::vector<int> range (int first, int last, std::initializer_list<int> more = {})
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back (i);
    v.insert (v.end(), more.begin(), more.end());
    return v;
}

// The first list is taken by value, so appending to it leaves the caller's list alone.
std::vector<int> join (std::vector<int> first, const std::vector<int>& rest)
{
    first.insert (first.end(), rest.begin(), rest.end());
    return first;
}

struct CaptionedGroup
{
    const char* name;
    std::vector<std::pair<int, const char*>> items; // relative index, caption (null: the template's name)
};

// A null caption becomes an empty juce::String on its way to addParameterMenuItem, which then
// falls back to the parameter's name.
std::vector<std::pair<int, const char*>> uncaptioned (const std::vector<int>& indices)
{
    std::vector<std::pair<int, const char*>> v;
    for (int i : indices)
        v.emplace_back (i, nullptr);
    return v;
}

// The host menu's groups of one layer, in menu order.
std::vector<CaptionedGroup> layerGroups()
{
    // The groups built with range depend on the numeric order of the parameter ids. A parameter
    // inserted between two ends appears in the menu without a change here, and moving an end
    // changes what is offered.
    return {
        { "Master", uncaptioned ({ enabled, mute, fineTune, paning, volume }) },
        { "Portamento/Unisono",
          uncaptioned ({ portamentoTime, portamentoMode, unisonoTuneSpread, unisonoPanSpread, unisonoCutoffSpread }) },
        { "Chorus",
          { { chorusSpeed, "Speed" }, { chorusMode, "Mode" }, { chorusStereo, "Stereo" }, { chorusDryWet, "Dry/Wet" } } },
        { "Flanger",
          { { flangerDepth, "Depth" },
            { flangerRate, "Rate" },
            { flangerFeedback, "Feedback" },
            { flangerInvert, "Invert" },
            { flangerFx, "FX" } } },
        { "String Ensemble",
          { { stringEnsembleMode, "Mode" },
            { stringEnsembleStereo, "Stereo" },
            { stringEnsemblePhaser, "Phaser" },
            { stringEnsemblePhaserRate, "PhaserRate" },
            { stringEnsembleColor, "Color" } } },
        { "Phaser",
          { { phaserSpeed, "Speed" }, { phaserMode, "Mode" }, { phaserStereo, "Stereo" }, { phaserFeedback, "Feedback" } } },
        { "Vowel",
          { { vowelResonance, "Resonance" },
            { vowelLfoRate, "LFO Rate" },
            { vowelLfoDepth, "LFO Depth" },
            { vowelPosition, "Position" },
            { vowelVocalType, "Vocal Type" } } },
        { "Distortion",
          { { distortionDynamics, "Dynamics" },
            { distortionPreamp, "Preamp" },
            { distortionThreshold, "Threshold" },
            { distortionShape, "Shape" } } },
        { "Decimator",
          { { decimatorPreamp, "Preamp" },
            { decimatorAaMode, "AA Mode" },
            { decimatorFrequency, "Frequency" },
            { decimatorQuantize, "Quantize" } } },
        { "Tremolo",
          { { tremoloRate, "Rate" },
            { tremoloDepth, "Depth" },
            { tremoloWaveform, "Waveform" },
            { tremoloStereoSpread, "Stereo Spread" } } },
        { "Pitch/Sync", uncaptioned (range (vcoModulation, vcoSyncMix)) },
        { "Pulse", uncaptioned (range (vcoPulseWidth, vcoPulseModulationSource)) },
        { "Source Mixer", uncaptioned (range (mixerSqrVolume, superSawAmount, { vcaSource })) },
        { "Filters", uncaptioned (join ({ filterType }, range (vcfFrequency, hpfFrequency))) },
        { "Bender/Wheel", uncaptioned (range (benderVco, modulationVcf)) },
        { "Envelopes", uncaptioned (range (env1Polarity, env2Release)) },
        { "LFOs", uncaptioned (range (lfo1Waveform, lfo2NoteRate)) },
        { "Arpeggiator", uncaptioned (range (arpeMode, arpeHoldMode)) },
    };
}

struct SendEffect
{
    const char* name;
    // Two runs of parameter indices, ends included: the strip run fills the "Strip" submenu and
    // the other goes straight into the effect's menu. Unlike the layer groups, these are full
    // indices with no base to add.
    int firstStrip, lastStrip, first, last;
};
const SendEffect sendEffects[] = {
    { "FX 1 Reverb", fx1Paning, fx1EqHi, fx1EarlySize, fx1LateFeedback },
    { "FX 2 Delay", fx2Paning, fx2EqHi, fx2StereoSpread, fx2DelayTimeJoinChannels },
    { "FX 3 Chorus", fx3Paning, fx3EqHi, fx3Offset, fx3Stereo },
};

// Null covers both an unknown index and a parameter the host cannot automate, so the functions
// that add items skip either without a gap in the menu.
const Parameter* automatable (const ParameterManager& parameters, int index)
{
    const auto* p = parameters.getParameter (index);
    return p != nullptr && p->isAutomatable() ? p : nullptr;
}
} // namespace

//==============================================================================
const PopupMenuEx& ParameterChoiceMenus::DestinationMenus::forSource (int source) const noexcept
{
    // Velocity and pitch are fixed when a note starts, so they share the menu limited to
    // note-start destinations. Any other source from 0 up to numSources - 1 gets the common menu,
    // and a number outside that range gets the disabled fallback.
    if (source == ParameterModulationMatrix::velocity || source == ParameterModulationMatrix::pitch)
        return velocity;
    return juce::isPositiveAndBelow (source, ParameterModulationMatrix::numSources) ? common : fallback;
}

std::unique_ptr<ParameterChoiceMenus::DestinationMenus> ParameterChoiceMenus::createModulationDestinationMenus (
    const ParameterManager& parameters)
{
    auto menus = std::make_unique<DestinationMenus>();
    for (const auto& group : destinationGroups)
    {
        // Both submenus are filled side by side with the same ids and names and differ only in
        // which items are enabled. One destination thus has the same id whichever source is
        // chosen.
        PopupMenuEx common, velocity;
        for (int index : group.items)
        {
            const auto name = parameters.getName (index);
            // The voice's volume is a gain set as a note starts, not a continuous target.
            common.addItem (index, name, index != voiceVolume);
            velocity.addItem (index, name, isNoteStartDestination (index));
        }
        menus->common.addSubMenu (group.name, std::move (common));
        if (group.inVelocityMenu)
            menus->velocity.addSubMenu (group.name, std::move (velocity));
    }
    // The common menu under its own title, with nothing to choose.
    for (int i = 0; i < menus->common.getNumItems(); ++i)
    {
        // Runs once the common menu is complete, so the fallback lists the same groups. Every
        // entry there was added as a submenu, which is why subMenu can be used without a check.
        const auto* entry = menus->common.getItem (i);
        menus->fallback.addSubMenu (entry->name, *entry->subMenu);
    }
    menus->fallback.setAllItemsEnabled (false);
    return menus;
}

void ParameterChoiceMenus::assignDestinationMenus (ModulationMatrixComponent& view, const DestinationMenus& menus)
{
    // The category doubles as the source number given to forSource, so the view's menu array must
    // follow the numbering of the matrix's sources.
    for (int category = 0; category < ModulationMatrixComponent::numDestinationMenus; ++category)
        view.destinationMenus[category] = menus.forSource (category);
    // The matrix may have been attached, with its rows, before the menus came.
    view.destinationMenusChanged();
}

//==============================================================================
void ParameterChoiceMenus::addParameterMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int relative,
                                                 const juce::String& caption)
{
    // The id is the full index, but the short text comes from the relative one. With base 200 and
    // relative 7 the item has id 207, the text is the caption or the name of parameter 7, and the
    // label is the full name of parameter 207.
    const int index = base + relative;
    if (const auto* p = automatable (parameters, index))
        menu.addItemWithLabel (index, caption.isNotEmpty() ? caption : parameters.getName (relative), p->getName());
}

void ParameterChoiceMenus::addMixerMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int relative)
{
    const int index = base + relative;
    // Works as addParameterMenuItem does, but without captions and with "Mixer " put before the
    // label.
    if (const auto* p = automatable (parameters, index))
        menu.addItemWithLabel (index, parameters.getName (relative), "Mixer " + p->getName());
}

void ParameterChoiceMenus::addMixerStripMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int index,
                                                  const juce::String& text)
{
    if (const auto* p = automatable (parameters, index))
    {
        // "FX 1 Paning": the first five characters name the effect.
        const auto& full = p->getName();
        // For "FX 1 Paning" the item reads "Paning". Its label is "Mixer FX 1 Strip Paning" when
        // the text is "Strip " and "Mixer FX 1 Paning" when it is empty. A send effect parameter
        // whose name lacks a prefix of this length would be cut in the wrong place.
        menu.addItemWithLabel (index, full.substring (5), "Mixer " + full.substring (0, 5) + text + full.substring (5));
    }
}

PopupMenuEx ParameterChoiceMenus::createHostParameterMenu (const ParameterManager& parameters)
{
    PopupMenuEx menu;
    // The other items use parameter indices as ids, so -1 cannot be mistaken for one of them.
    menu.addItem (-1, "- none -", true);
    menu.addItem (masterVolume, parameters.getName (masterVolume), true);

    const auto groups = layerGroups();
    for (int layer = 0; layer < LayerParameterLayout::numLayers; ++layer)
    {
        // The base is the index of the layer's first parameter. Adding a relative index to it is
        // valid because every layer repeats the same parameters in the same order.
        const int base = LayerParameterLayout::indexOfCopy (layer, 0);
        PopupMenuEx layerMenu;
        for (const auto& group : groups)
        {
            PopupMenuEx groupMenu;
            for (const auto& [relative, caption] : group.items)
                addParameterMenuItem (groupMenu, parameters, base, relative, caption);
            layerMenu.addSubMenu (group.name, std::move (groupMenu));
        }
        menu.addSubMenu ("Layer " + juce::String (layer + 1), std::move (layerMenu));
    }

    // The send effects' on/off switches and preset names are not offered.
    PopupMenuEx mixer;
    for (int layer = 0; layer < LayerParameterLayout::numLayers; ++layer)
    {
        PopupMenuEx strip;
        // Runs through the ids from fader to fx3Send, both included, so the strip's parameters
        // must stay next to each other in that order.
        for (int relative = fader; relative <= fx3Send; ++relative)
            addMixerMenuItem (strip, parameters, LayerParameterLayout::indexOfCopy (layer, 0), relative);
        mixer.addSubMenu ("Layer " + juce::String (layer + 1) + " Strip", std::move (strip));
    }
    for (const auto& effect : sendEffects)
    {
        PopupMenuEx effectMenu, strip;
        for (int index = effect.firstStrip; index <= effect.lastStrip; ++index)
            addMixerStripMenuItem (strip, parameters, index, "Strip ");
        // Added before the effect's own parameters, which puts the strip at the top of the
        // effect's menu.
        effectMenu.addSubMenu ("Strip", std::move (strip));
        for (int index = effect.first; index <= effect.last; ++index)
            addMixerStripMenuItem (effectMenu, parameters, index, {});
        mixer.addSubMenu (effect.name, std::move (effectMenu));
    }
    menu.addSubMenu ("Mixer", std::move (mixer));
    return menu;
}
