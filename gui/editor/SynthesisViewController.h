#pragma once

#include "gui/dialogs/PopupMenuEx.h"
#include "gui/editor/ViewController.h"
#include "processor/Tessaron.h"
#include <array>
#include <cstdint>

class GFXKnob;
class GFXPanel;
class GFXSwitch;
class NoteDisplay;
class NumericDisplay;
class SkinWidgetIndex;

// The synthesis view beside its arpeggiator: the insert effect's panel and
// menu, the vowel filter's vowels and vocal type, the LFOs' rate controls
// and lamps, the voice counts that blink when too many voices are asked for,
// and the zone displays that blink while a zone is learnt.
class SynthesisViewController : public ViewController, public PopupMenuEx::Listener
{
public:
    static constexpr int numInsertEffects = 9;

    SynthesisViewController (TessaronEditor& editor, Tessaron* processor, SkinWidgetIndex& widgets);
    ~SynthesisViewController() override;

    bool eventFired (GUIController* c, int uid) override;
    void parameterChanged (Parameter& p) override;
    // The edited layer's LFO lamps from the engine's atomic copies.
    void refresh() override;
    uint32_t getShownLfoLamps() const override;
    void popupMenuItemSelected (PopupMenuEx* menu, int itemId) override;

    PopupMenuEx& getInsertEffectMenu() noexcept { return insertEffectMenu; }
    PopupMenuEx& getVocalTypeMenu() noexcept { return vocalTypeMenu; }

private:
    std::array<GFXPanel*, numInsertEffects> insertEffectPanels {};
    NoteDisplay* zoneBeginningDisplay = nullptr;
    NoteDisplay* zoneEndDisplay = nullptr;
    NumericDisplay* polyphonyDisplay = nullptr;
    NumericDisplay* unisonoDisplay = nullptr;
    std::array<GFXKnob*, 2> lfoRateKnobs {};
    std::array<GFXSwitch*, 2> lfoNoteRateSwitches {};
    std::array<GFXAnimation*, 2> lfoLamps {};

    PopupMenuEx insertEffectMenu, vocalTypeMenu;

    // The LFO lamps' refresh buffer, read from the engine's atomic copies.
    std::array<uint8_t, 2 * Tessaron::numLayers> lfoLampFlags {};
};
