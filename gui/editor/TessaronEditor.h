#pragma once

#include "gui/dialogs/AlertWindow.h"
#include "gui/editor/BasePluginEditor.h"
#include "gui/editor/TessaronOptionsPages.h"
#include "gui/editor/ViewController.h"
#include "gui/widgets/GUIController.h"
#include "parameters/ParameterPadlock.h"
#include "processor/Tessaron.h"

#include <array>
#include <atomic>
#include <memory>

class ArpeggiatorController;
class GFXMultiStateButton;
class GFXPanel;
class ImageMidiKeyboard;
class ModWheel;
class InstallFactoryPresetsWindow;
class MatrixViewController;
class MixerViewController;
class PitchBender;
class PresetController;
class SkinWidgetIndex;
class SynthesisViewController;

// The synthesizer's editor: the frame around the skin's three views
// (synthesis, modulation matrix, mixer). A controller per view, and one for
// the presets' side, drives its widgets, events and followed parameters;
// the editor switches the views, refreshes the shown one's controllers every
// 25 ms, and keeps what the views share: the layer buttons, the on-screen
// keyboard and its layout, the wheels, the option pages and the factory
// preset installation. The skin owns the widgets; the editor and its
// controllers keep references to those they drive, null when the skin lacks
// one.
class TessaronEditor : public BasePluginEditor,
                       public juce::Button::Listener,
                       public ParameterPadlock::Listener,
                       public Tessaron::Listener
{
public:
    static constexpr int numLayers = Tessaron::numLayers;
    // Without the on-screen keyboard every window fits the lower editor.
    static constexpr int noKeyboardWindowHeight = 426;
    enum View
    {
        synthesisView = 0,
        matrixView = 1,
        mixerView = 2
    };

    explicit TessaronEditor (Tessaron* processor);
    ~TessaronEditor() override;

    // The editor factory the plug-in's entry hands the synthesizer
    // (BasePlugin::setEditorFactory); null for any other processor.
    static std::unique_ptr<juce::Component> create (BasePlugin& processor);

    void visibilityChanged() override;
    void refresh() override;
    void parameterChanged (Parameter* p) override;
    void controllerValueChanged (GUIController* c) override;
    void eventFired (GUIController* c, int uid) override;
    void alertWindowResult (Trelvik::AlertWindow* alert, int result) override;
    void buttonClicked (juce::Button* b) override;
    void padlockChanged (ParameterPadlock* padlock) override;
    void pitchBendChanged() override;
    void modulationWheelChanged() override { pitchBendChanged(); }

    void selectView (int view);
    void setKeyboardMidiChannel (int channel);
    void updatePitchBenderAndModWheel();

    int getCurrentView() const noexcept { return currentView; }
    SynthesisViewController& getSynthesisView() const noexcept { return *synthesisController; }
    ArpeggiatorController& getArpeggiator() const noexcept { return *arpeggiatorController; }
    PresetController& getPresets() const noexcept { return *presetController; }
    // How many of the widgets the editor drives the skin provided.
    int getNumFoundWidgets() const noexcept { return numFoundWidgets; }
    InstallFactoryPresetsWindow* getInstallFactoryPresetsWindow() const noexcept { return installWindow.get(); }

    // The processor's parameters, for the view controllers; null, 0 and
    // nothing without a processor.
    Parameter* parameterAt (int index) const;
    int parameterValue (int index) const;
    void setParameter (int index, int value);

private:
    // Parameters that change widgets they are not bound to.
    static const int followedParameters[12];

    // The widgets the editor drives itself, the frame's and the shared ones.
    void findWidgets (SkinWidgetIndex& widgets);
    // The view controllers the editor hands its events and followed
    // parameters; each view's refresh goes to the controllers of that view.
    std::array<ViewController*, 5> controllers() const noexcept;
    void showStatus (const juce::String& text, int priority, int timeoutMs);
    void applyKeyboardLayout();

    Tessaron* const processor;
    int currentView = synthesisView;
    int numFoundWidgets = 0;

    // Skin widgets (not owned).
    std::array<GFXPanel*, 3> viewPanels {};
    std::array<GFXMultiStateButton*, 3> viewButtons {};
    std::array<GFXMultiStateButton*, numLayers> layerSelectButtons {}, layerPadlockButtons {};
    GFXPanel* bottomPanel = nullptr;
    GFXPanel* bottomPanelNoKeyboard = nullptr;
    ImageMidiKeyboard* keyboard = nullptr;
    PitchBender* pitchBender = nullptr;
    ModWheel* modWheel = nullptr;

    std::atomic<bool> wheelsPending { false };

    // Windows shown inside the editor, hidden until asked for.
    std::unique_ptr<InstallFactoryPresetsWindow> installWindow;
    std::unique_ptr<TessaronOptionsPages> optionsPages;

    std::unique_ptr<PresetController> presetController;
    std::unique_ptr<SynthesisViewController> synthesisController;
    std::unique_ptr<ArpeggiatorController> arpeggiatorController;
    std::unique_ptr<MixerViewController> mixerController;
    std::unique_ptr<MatrixViewController> matrixController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronEditor)
};
