#pragma once

#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/widgets/PianoRollMidiKeyboard.h"
#include <array>

// A keyboard strip that draws each active layer's key zone as a bar in the
// layer's colour, with a legend of layer names below; pointing at a legend
// shows that layer's zone as a box and dims the others.
class GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard : public juce::Component
{
public:
    static constexpr int numLayers = 8;

    struct Zone
    {
        juce::String name;
        int lowNote = 0;
        int highNote = 127;
        bool active = false;
        bool playing = false;
    };

    class LayerLegend : public juce::Component
    {
    public:
        static constexpr int colourId = 0x0F004000;

        LayerLegend (LayersLayoutMidiKeyboard& owner, int layer, juce::Colour colour);
        int getLayer() const noexcept { return layer; }
        juce::String getShownName() const { return name.isEmpty() ? juce::String ("- empty -") : name; }
        juce::String name;
        bool active = false;
        bool playing = false;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    private:
        LayersLayoutMidiKeyboard& owner;
        const int layer;
    };

    static const std::array<juce::uint32, numLayers> layerColours;

    LayersLayoutMidiKeyboard (juce::MidiKeyboardState& state, int height);
    ~LayersLayoutMidiKeyboard() override;

    void setLayerActive (int layer, bool active);
    void setLayerPlaying (int layer, bool playing);
    void setLayerName (int layer, const juce::String& name);
    // A zone's start or end as the parameters give it; a start above the end
    // (or an end below the start) swaps the two in the shown zone.
    void setZoneBeginning (int layer, int note);
    void setZoneEnd (int layer, int note);
    void setHighlightedLegend (LayerLegend* legend);

    const Zone& getZone (int layer) const { return zones[(size_t) layer]; }
    int getHighlightedLayer() const noexcept { return highlighted; }
    LayerLegend& getLegend (int layer) noexcept { return *legends[layer]; }
    PianoRollMidiKeyboard& getPiano() noexcept { return piano; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    std::array<Zone, numLayers> zones;
    juce::OwnedArray<LayerLegend> legends;
    PianoRollMidiKeyboard piano;
    int highlighted = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayersLayoutMidiKeyboard)
};
