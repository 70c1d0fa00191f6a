/*
 * Keeps the synthesis view's widgets and its two popup menus in step with the parameters. The
 * constructor looks the widgets up once, and a pointer stays null where the skin has no match.
 * Button events open a menu or step a vowel, and a menu choice sets a parameter; the panels, ticks
 * and blinking are set apart from that, in parameterChanged. The LFO lamps take a separate path:
 * refresh() polls their flags, and getShownLfoLamps() names the same flags as bits, two per layer.
 */
#include "gui/editor/SynthesisViewController.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/TessaronEditor.h"
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/NumericDisplay.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"

namespace
{
// A panel's position is the insertEffect value that shows it, so this table and insertEffectNames
// must keep the same order and numInsertEffects entries.
const char* const insertEffectPanelNames[] = { "BypassPanel",         "ChorusPanel",    "FlangerPanel",
                                               "StringEnsemblePanel", "PhaserPanel",    "VowelFilterPanel",
                                               "DistortionPanel",     "DecimatorPanel", "TremoloPanel" };
const char* const insertEffectNames[] = { "Bypass",       "Chorus",     "Flanger",   "String Ensemble", "Phaser",
                                          "Vowel Filter", "Distortion", "Decimator", "Tremolo" };
// The position is the value given to vowelVocalType, so reordering the names changes what a menu
// choice sets.
const char* const vocalTypeNames[] = { "Robotic", "Soprano", "Alto", "Countertenor", "Tenor", "Bass" };

// GUI event ids of the synthesis view's buttons.
namespace SynthesisEvent
{
constexpr int toggleInsertEffect = EventId::toggleInsertEffect;
constexpr int firstToggleVowel = EventId::toggleVowel1, lastToggleVowel = EventId::toggleVowel5;
constexpr int changeVocalType = EventId::changeVocalType;
// The vowel events must be consecutive and as many as the vowel parameters, since eventFired turns
// one into the other by offset.
static_assert (lastToggleVowel - firstToggleVowel + 1 == ParameterGroups::vowels.size());
} // namespace SynthesisEvent
} // namespace

SynthesisViewController::SynthesisViewController (TessaronEditor& owner, Tessaron* synthesizer, SkinWidgetIndex& widgets)
    : ViewController (owner, synthesizer, TessaronEditor::synthesisView)
{
    for (size_t i = 0; i < numInsertEffects; ++i)
        insertEffectPanels[i] = widgets.find<GFXPanel> (insertEffectPanelNames[i]);
    zoneBeginningDisplay = widgets.find<NoteDisplay> ("ZoneBeginningDisplay");
    zoneEndDisplay = widgets.find<NoteDisplay> ("ZoneEndDisplay");
    polyphonyDisplay = widgets.find<NumericDisplay> ("PolyphonyVoicesDisplay");
    unisonoDisplay = widgets.find<NumericDisplay> ("UnisonoVoicesDisplay");
    lfoRateKnobs = { widgets.find<GFXKnob> ("LFO1RateKnob"), widgets.find<GFXKnob> ("LFO2RateKnob") };
    lfoNoteRateSwitches = { widgets.find<GFXSwitch> ("LFO1NoteRateSwitch"), widgets.find<GFXSwitch> ("LFO2NoteRateSwitch") };
    lfoLamps = { widgets.find<GFXAnimation> ("LFO1RateAnim"), widgets.find<GFXAnimation> ("LFO2RateAnim") };

    // Item ids count from 0 like the parameter's values, so popupMenuItemSelected can pass an id
    // on unchanged.
    for (int i = 0; i < numInsertEffects; ++i)
        insertEffectMenu.addItem (i, insertEffectNames[i], true);
    for (int i = 0; i < (int) std::size (vocalTypeNames); ++i)
        vocalTypeMenu.addItem (i, vocalTypeNames[i], true);
    insertEffectMenu.tickMarksOnRight = false;
    vocalTypeMenu.tickMarksOnRight = false;
    insertEffectMenu.addListener (this);
    vocalTypeMenu.addListener (this);
}

SynthesisViewController::~SynthesisViewController()
{
    insertEffectMenu.removeListener (this);
    vocalTypeMenu.removeListener (this);
}

bool SynthesisViewController::eventFired (GUIController*, int uid)
{
    using namespace SynthesisEvent;
    if (uid == toggleInsertEffect)
        insertEffectMenu.show (&editor, { 726, 87, 128, 18 }, PopupMenuEx::placementBelow);
    else if (uid >= firstToggleVowel && uid <= lastToggleVowel)
    {
        // The second vowel's event, firstToggleVowel + 1, gives the parameter at vowels.first + 1.
        const int index = ParameterGroups::vowels.first + (uid - firstToggleVowel);
        const int value = editor.parameterValue (index);
        // Each click steps through 0 to 4 and wraps: 3 becomes 4, and 4 becomes 0.
        editor.setParameter (index, value >= 4 ? 0 : value + 1);
    }
    else if (uid == changeVocalType)
        vocalTypeMenu.show (&editor, { 855, 84, 28, 23 }, PopupMenuEx::placementBeside);
    else
        return false;
    // True ends the editor's search for a handler; false lets it ask the next controller.
    return true;
}

void SynthesisViewController::popupMenuItemSelected (PopupMenuEx* menu, int itemId)
{
    if (menu == &insertEffectMenu)
        editor.setParameter (ParameterId::insertEffect, itemId);
    else if (menu == &vocalTypeMenu)
        editor.setParameter (ParameterId::vowelVocalType, itemId);
}

void SynthesisViewController::parameterChanged (Parameter& p)
{
    const int value = p.getIntValue();
    switch (p.getIndex())
    {
        case ParameterId::polyphonyVoices:
        case ParameterId::unisonoVoices:
        {
            // Either count can change, so both are read afresh. 8 voices times 4 unisono make 32
            // and are still accepted; 8 times 5 make 40 and blink.
            const bool tooMany =
                editor.parameterValue (ParameterId::polyphonyVoices) * editor.parameterValue (ParameterId::unisonoVoices) > 32;
            for (auto* d : { polyphonyDisplay, unisonoDisplay })
                if (d != nullptr)
                    d->setBlinking (tooMany);
            break;
        }
        case ParameterId::insertEffect:
            // At most one panel is shown; a value outside 0 to 8 would hide them all.
            for (int i = 0; i < numInsertEffects; ++i)
                setVisibleIf (insertEffectPanels[(size_t) i], i == value);
            insertEffectMenu.setItemTicked (value, true, true);
            break;
        case ParameterId::vowelVocalType: vocalTypeMenu.setItemTicked (value, true, true); break;
        case ParameterId::lfo1Sync:
        case ParameterId::lfo2Sync:
        {
            const size_t lfo = p.getIndex() == ParameterId::lfo1Sync ? 0 : 1;
            // Knob and note switch take turns: sync 0 shows the free rate, any other value the
            // note rate.
            setVisibleIf (lfoRateKnobs[lfo], value == 0);
            setVisibleIf (lfoNoteRateSwitches[lfo], value != 0);
            break;
        }
        // At 2 both displays blink, at 1 the end alone, at 0 neither.
        case ParameterId::zoneLearn:
            if (zoneBeginningDisplay != nullptr)
                zoneBeginningDisplay->setBlinking (value == 2);
            if (zoneEndDisplay != nullptr)
                zoneEndDisplay->setBlinking (value != 0);
            break;
        default: break;
    }
}

uint32_t SynthesisViewController::getShownLfoLamps() const
{
    if (processor == nullptr)
        return 0;
    const int layer = processor->getEditedLayer();
    // The bit numbers equal the indices refresh() reads from lfoLampFlags: layer 3 has bits 6 and
    // 7. A lamp the skin lacks leaves its bit clear.
    return (lfoLamps[0] != nullptr ? 1u << (2 * layer) : 0u) | (lfoLamps[1] != nullptr ? 1u << (2 * layer + 1) : 0u);
}

void SynthesisViewController::refresh()
{
    if (processor == nullptr)
        return;
    const int layer = processor->getEditedLayer();
    // The buffer has room for two flags for each layer, though just the edited layer's pair is
    // drawn.
    processor->getLfoLampFlags (lfoLampFlags.data());
    setLampFrame (lfoLamps[0], lfoLampFlags[(size_t) (2 * layer)] != 0 ? 1 : 0);
    setLampFrame (lfoLamps[1], lfoLampFlags[(size_t) (2 * layer + 1)] != 0 ? 1 : 0);
}
