#pragma once

#include "gui/dialogs/ComboBoxEx.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PanelComponent.h"
#include "gui/widgets/TextButtonEx.h"
#include "parameters/Parameter.h"
#include <array>

class Tessaron;

// The "In/Out" page of the options: the MIDI channel of each layer and the
// output pair of each layer and send effect that a new instance starts
// with. It never changes the running routing; "Use current" copies the
// running routing into the defaults.
class TessaronInputOutputSettingsComponent : public juce::Component,
                                             public Parameter::Listener,
                                             public ComboBoxEx::Listener,
                                             public juce::Button::Listener
{
public:
    static constexpr int numMidiCells = 8;
    static constexpr int numOutputCells = 11;

    explicit TessaronInputOutputSettingsComponent (Tessaron& processor);
    ~TessaronInputOutputSettingsComponent() override;

    ComboBoxEx& getMidiBox (int cell) noexcept { return midi.boxes[(size_t) cell]; }
    ComboBoxEx& getOutputBox (int cell) noexcept { return outputs.boxes[(size_t) cell]; }
    TextButtonEx& getMidiUseCurrentButton() noexcept { return midi.useCurrent; }
    TextButtonEx& getOutputUseCurrentButton() noexcept { return outputs.useCurrent; }
    const PanelComponent& getMidiPanel() const noexcept { return midi.panel; }
    const PanelComponent& getOutputPanel() const noexcept { return outputs.panel; }

    void parameterChanged (Parameter* parameter) override;
    void comboBoxChanged (ComboBoxEx* box) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;

private:
    // One panel of cells, each a caption over a combo box bound to one
    // default parameter.
    template <int numCells>
    struct Section
    {
        explicit Section (const juce::String& title) : panel (title) {}

        PanelComponent panel;
        PopupMenuEx menu;
        std::array<ComboBoxEx, (size_t) numCells> boxes;
        std::array<juce::Label, (size_t) numCells> labels;
        std::array<ComponentRow, (size_t) numCells> cells;
        ComponentRow cellsRow, content;
        TextButtonEx useCurrent { "Use current", 0 };
    };

    template <int numCells>
    void buildSection (Section<numCells>& section, const juce::StringArray& captions);
    // The default parameter a box edits; -1 for a box of no cell.
    int parameterOf (const ComboBoxEx* box) const noexcept;
    ComboBoxEx* boxOf (int parameterIndex) noexcept;

    Tessaron& processor;
    Section<numMidiCells> midi { "Default MIDI channels" };
    Section<numOutputCells> outputs { "Default audio outputs" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronInputOutputSettingsComponent)
};
