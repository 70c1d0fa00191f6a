/*
 * Ties each combo box to one default parameter by position: cell i of a section belongs to the
 * section's first parameter index plus i. The constructor fills the menus, builds both sections,
 * registers for the parameters and then loads their values. From there a choice in a box goes out
 * through comboBoxChanged, and a changed parameter comes in through parameterChanged, with
 * parameterOf and boxOf translating between the two.
 */
#include "gui/dialogs/TessaronInputOutputSettingsComponent.h"
#include "gui/widgets/InterfaceFonts.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"

namespace
{
constexpr int firstMidiDefault = ParameterId::defaultLayer1MidiChannel; // 261..268
constexpr int firstOutputDefault = ParameterId::defaultLayer1AudioOutputNumber; // 269..279
constexpr int lastDefault = ParameterId::defaultFx3AudioOutputNumber;
} // namespace

TessaronInputOutputSettingsComponent::TessaronInputOutputSettingsComponent (Tessaron& p) : processor (p)
{
    // Item ids are the parameter values themselves, so no conversion is needed either way; 0
    // stands for all channels. Both menus must be full before buildSection, which copies them into
    // the boxes.
    for (int id = 0; id <= 16; ++id)
        midi.menu.addItem (id, id == 0 ? juce::String ("All") : juce::String (id));
    for (int id = 1; id <= 11; ++id)
        outputs.menu.addItem (id, juce::String (id));

    juce::StringArray midiCaptions, outputCaptions;
    for (int n = 1; n <= 8; ++n)
        midiCaptions.add ("Layer " + juce::String (n));
    outputCaptions = midiCaptions;
    for (int n = 1; n <= 3; ++n)
        outputCaptions.add ("FX " + juce::String (n));
    buildSection (midi, midiCaptions);
    buildSection (outputs, outputCaptions);

    // One loop covers both sections because their indices follow each other without a gap: 8 MIDI
    // cells and 11 output cells make the 19 indices 261 to 279. A gap would make boxOf return
    // null, which the loading loop below does not check. Registering comes before loading, so a
    // change in between is not missed.
    for (int index = firstMidiDefault; index <= lastDefault; ++index)
        processor.parameterManager.addAsyncListener (index, this);
    for (int index = firstMidiDefault; index <= lastDefault; ++index)
        boxOf (index)->setSelectedId (processor.parameterManager.getIntValue (index));
}

TessaronInputOutputSettingsComponent::~TessaronInputOutputSettingsComponent()
{
    for (int index = firstMidiDefault; index <= lastDefault; ++index)
        processor.parameterManager.removeAsyncListener (index, this);
}

// A template because the two sections differ in their array sizes. The captions are read by cell
// number, so there must be one for each cell. Each cell stacks a label over its box, the cells
// stand side by side in cellsRow, and the button goes under that row.
template <int numCells>
void TessaronInputOutputSettingsComponent::buildSection (Section<numCells>& section, const juce::StringArray& captions)
{
    section.content.setSpacing (6);
    section.content.setVertical (true);
    addAndMakeVisible (section.panel);
    section.panel.setContent (&section.content);
    section.cellsRow.setSpacing (6);

    for (int i = 0; i < numCells; ++i)
    {
        auto& box = section.boxes[(size_t) i];
        box.setSize (50, 18);
        box.getMenu() = section.menu;
        box.updateText();
        box.addListener (this);

        auto& label = section.labels[(size_t) i];
        label.setFont (InterfaceFonts::text());
        label.setJustificationType (juce::Justification::centred);
        label.setText (captions[i], juce::dontSendNotification);
        label.setSize (50, 16);

        auto& cell = section.cells[(size_t) i];
        cell.setVertical (true);
        cell.setAlignment (ComponentRow::alignCentre);
        cell.addAndMakeVisible (label);
        cell.addAndMakeVisible (box);
        section.cellsRow.addAndMakeVisible (cell);
    }

    section.content.addAndMakeVisible (section.cellsRow);
    section.content.addAndMakeVisible (section.useCurrent);
    section.useCurrent.addListener (this);
}

// Finds the cell by the address of the box, so it works only for boxes held in the two arrays.
int TessaronInputOutputSettingsComponent::parameterOf (const ComboBoxEx* box) const noexcept
{
    for (int i = 0; i < numMidiCells; ++i)
        if (box == &midi.boxes[(size_t) i])
            return firstMidiDefault + i;
    for (int i = 0; i < numOutputCells; ++i)
        if (box == &outputs.boxes[(size_t) i])
            return firstOutputDefault + i;
    return -1;
}

// The reverse of parameterOf. Index 271, for example, lies in the output range, and 271 - 269 = 2
// gives the third output box, captioned "Layer 3".
ComboBoxEx* TessaronInputOutputSettingsComponent::boxOf (int index) noexcept
{
    if (index >= firstMidiDefault && index < firstMidiDefault + numMidiCells)
        return &midi.boxes[(size_t) (index - firstMidiDefault)];
    if (index >= firstOutputDefault && index < firstOutputDefault + numOutputCells)
        return &outputs.boxes[(size_t) (index - firstOutputDefault)];
    return nullptr;
}

void TessaronInputOutputSettingsComponent::parameterChanged (Parameter* parameter)
{
    if (parameter == nullptr)
        return;
    if (auto* box = boxOf (parameter->getIndex()))
        box->setSelectedId (processor.parameterManager.getIntValue (parameter->getIndex()));
}

void TessaronInputOutputSettingsComponent::comboBoxChanged (ComboBoxEx* box)
{
    if (const int index = parameterOf (box); index >= 0)
        processor.parameterManager.setIntValue (index, box->getSelectedId());
}

// copyValue takes the target first, then the source. The boxes are not touched here; after
// construction parameterChanged is the one place that sets them from parameters.
void TessaronInputOutputSettingsComponent::buttonClicked (juce::Button* button)
{
    using namespace ParameterGroups;
    using LayerParameterLayout::indexOfCopy;
    auto& parameters = processor.parameterManager;
    if (button == &midi.useCurrent)
    {
        for (int layer = 0; layer < defaultLayerMidiChannels.size(); ++layer)
            parameters.copyValue (defaultLayerMidiChannels.first + layer, indexOfCopy (layer, ParameterId::midiChannel));
    }
    else if (button == &outputs.useCurrent)
    {
        // Layers and effects need separate loops: a layer's source is found through indexOfCopy,
        // while the effect outputs are a plain run of indices.
        for (int layer = 0; layer < defaultLayerOutputs.size(); ++layer)
            parameters.copyValue (defaultLayerOutputs.first + layer, indexOfCopy (layer, ParameterId::audioOutputNumber));
        for (int fx = 0; fx < defaultEffectOutputs.size(); ++fx)
            parameters.copyValue (defaultEffectOutputs.first + fx, effectOutputs.first + fx);
    }
}

void TessaronInputOutputSettingsComponent::resized()
{
    midi.panel.setTopLeftPosition (0, 0);
    midi.panel.setFixedWidth (getWidth());
    // Reads the bottom of the MIDI panel, so that panel must already have its position and width.
    outputs.panel.setTopLeftPosition (0, midi.panel.getBottom() + 35);
    outputs.panel.setFixedWidth (getWidth());
}
