/*
 * Links the mixer's widgets with the parameters and the engine's levels. Button events come in
 * through eventFired and change mute parameters, while parameterChanged adapts the delay's
 * right-channel widgets to the join switch. Meters and lamps follow no parameter: each refresh
 * copies levels and clip flags from the processor into member buffers and then sets the widgets
 * from them.
 */
#include "gui/editor/MixerViewController.h"
#include "dsp/EngineUnits.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/TessaronEditor.h"
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/NumericDisplay.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"

namespace
{
const char* const effectClipNames[] = { "FX1ClipLeft",  "FX1ClipRight", "FX2ClipLeft",
                                        "FX2ClipRight", "FX3ClipLeft",  "FX3ClipRight" };

// GUI event ids of the mixer's buttons.
namespace MixerEvent
{
// The layer is worked out as an offset from the first id, so each run of ids must be unbroken and
// in layer order.
constexpr int firstMuteLayer = EventId::muteLayer1, lastMuteLayer = EventId::muteLayer8;
constexpr int firstMuteAllBut = EventId::muteAllLayersBut1, lastMuteAllBut = EventId::muteAllLayersBut8;
} // namespace MixerEvent

// The engine's display law gives silence a small positive level; the meters
// count from there, so a silent layer lights no segment.
float meterPosition (float level)
{
    // Stretches the range from silence to 1 over 0 to 1. If silence displayed as 0.1, a level of
    // 0.55 would give 0.45 / 0.9 = 0.5.
    const float silence = EngineUnits::meterDisplay (0.0f);
    return (level - silence) / (1.0f - silence);
}
} // namespace

MixerViewController::MixerViewController (TessaronEditor& owner, Tessaron* synthesizer, SkinWidgetIndex& widgets)
    : ViewController (owner, synthesizer, TessaronEditor::mixerView)
{
    delayRightNominator = widgets.find<NumericDisplay> ("FX2DelayTimeRightNominator");
    delayRightDenominator = widgets.find<NumericDisplay> ("FX2DelayTimeRightDenominator");
    delayRightScaleSwitch = widgets.find<GFXSwitch> ("FX2DelayRightScaleSwitch");
    widgets.findNumbered (leftMeters, "Layer", "LeftVUMeter");
    widgets.findNumbered (rightMeters, "Layer", "RightVUMeter");
    widgets.findNumbered (leftClips, "Layer", "LeftClip");
    widgets.findNumbered (rightClips, "Layer", "RightClip");
    for (size_t i = 0; i < effectClips.size(); ++i)
        effectClips[i] = widgets.find<GFXAnimation> (effectClipNames[i]);
}

bool MixerViewController::eventFired (GUIController*, int uid)
{
    using namespace MixerEvent;
    if (uid >= firstMuteLayer && uid <= lastMuteLayer)
    {
        const int index = LayerParameterLayout::indexOfCopy (uid - firstMuteLayer, ParameterId::mute);
        editor.setParameter (index, editor.parameterValue (index) != 0 ? 0 : 1);
        return true;
    }
    if (uid >= firstMuteAllBut && uid <= lastMuteAllBut)
    {
        muteAllLayersBut (uid - firstMuteAllBut + 1);
        return true;
    }
    return false;
}

// Takes a layer counted from 1. The first press on layer 3 mutes the others and unmutes 3; a
// second press finds exactly that state and unmutes every layer. If 3 is muted along with the
// others, the press only brings 3 back.
void MixerViewController::muteAllLayersBut (int layer)
{
    const auto muteIndex = [] (int l) { return LayerParameterLayout::indexOfCopy (l - 1, ParameterId::mute); };
    bool othersMuted = true;
    for (int l = 1; l <= numLayers; ++l)
        if (l != layer && editor.parameterValue (muteIndex (l)) == 0)
            othersMuted = false;
    // Decided before the loop below writes, because that loop changes the same mutes this reads.
    const bool unmuteAll = othersMuted && editor.parameterValue (muteIndex (layer)) == 0;
    for (int l = 1; l <= numLayers; ++l)
        editor.setParameter (muteIndex (l), unmuteAll || l == layer ? 0 : 1);
}

void MixerViewController::parameterChanged (Parameter& p)
{
    if (p.getIndex() != ParameterId::fx2DelayTimeJoinChannels)
        return;
    const bool joined = p.getIntValue() != 0;
    for (auto* d : { delayRightNominator, delayRightDenominator })
        if (d != nullptr)
            d->setEnabled (! joined);
    setVisibleIf (delayRightScaleSwitch, ! joined);
}

void MixerViewController::refresh()
{
    if (processor == nullptr)
        return;
    // Each layer buffer holds all left channels and then all right ones, so layer i has its left
    // value at i and its right value at numLayers + i.
    processor->getLayerLevels (layerLevels.data());
    processor->getLayerClipFlags (layerClips.data());
    processor->getEffectClipFlags (effectClipFlags.data());
    for (size_t i = 0; i < numLayers; ++i)
    {
        if (leftMeters[i] != nullptr)
            leftMeters[i]->setNormalisedValue (meterPosition (layerLevels[i]));
        if (rightMeters[i] != nullptr)
            rightMeters[i]->setNormalisedValue (meterPosition (layerLevels[numLayers + i]));
        setLampFrame (leftClips[i], layerClips[i] != 0 ? 1 : 0);
        setLampFrame (rightClips[i], layerClips[numLayers + i] != 0 ? 1 : 0);
    }
    for (size_t i = 0; i < effectClips.size(); ++i)
        setLampFrame (effectClips[i], effectClipFlags[i] ? 1 : 0);
}
