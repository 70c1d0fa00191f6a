#pragma once

#include "gui/dialogs/AlertWindow.h"
#include "gui/editor/BasePluginEditor.h"
#include "gui/editor/TessaronOptionsPages.h"
#include "gui/editor/ViewController.h"
#include "gui/widgets/GFXDisplay.h"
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
class GlobalPresetSettingsComponent;
class InstallFactoryPresetsWindow;
class MatrixViewController;
class MixerViewController;
class PitchBender;
class PresetBrowserWindow;
class SkinWidgetIndex;
class SynthesisViewController;
class TimbrePresetSettingsComponent;

// The synthesizer's editor: the skin's three views (synthesis, modulation
// matrix, mixer) and eight layers, the GUI events of the skin, the widgets
// that follow parameters they are not bound to, meters and lamps refreshed
// every 25 ms, the on-screen keyboard layout and a one-slot clipboard each
// for timbres and arpeggiator patterns. A controller per view drives that
// view's widgets; the editor switches the views and hands the controllers
// the events, parameters and refreshes. The skin owns the widgets; the
// editor and its controllers keep references to those they drive, null when
// the skin lacks one.
class TessaronEditor : public BasePluginEditor,
                       public juce::Button::Listener,
                       public GFXDisplayListener,
                       public ParameterPadlock::Listener,
                       public Tessaron::Listener
{
public:
    static constexpr int numLayers = Tessaron::numLayers;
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
    void displayTextChanged (GFXDisplay* display) override;
    void padlockChanged (ParameterPadlock* padlock) override;
    void pitchBendChanged() override;
    void modulationWheelChanged() override { pitchBendChanged(); }

    void selectView (int view);
    void copyTimbre();
    void pasteTimbre();
    void copyArpePreset();
    void pasteArpePreset();
    void setKeyboardMidiChannel (int channel);
    void updatePitchBenderAndModWheel();
    void showCurrentPresetInBrowser (PresetBrowserWindow* window);

    int getCurrentView() const noexcept { return currentView; }
    SynthesisViewController& getSynthesisView() const noexcept { return *synthesisController; }
    ArpeggiatorController& getArpeggiator() const noexcept { return *arpeggiatorController; }
    Trelvik::AlertWindow* getTimbrePasteAlert() const noexcept { return timbrePasteAlert.get(); }
    Trelvik::AlertWindow* getArpePasteAlert() const noexcept { return arpePasteAlert.get(); }
    // How many of the widgets the editor drives the skin provided.
    int getNumFoundWidgets() const noexcept { return numFoundWidgets; }
    // The browser of a preset kind ("Presets", "Timbres", "Arpe", "Reverb",
    // "Delay"), null when the processor has no collection of that kind.
    PresetBrowserWindow* getBrowserWindow (const juce::String& kind) const;
    GlobalPresetSettingsComponent* getGlobalPresetSettingsWindow() const noexcept { return globalSettingsWindow.get(); }
    TimbrePresetSettingsComponent* getTimbrePresetSettingsWindow() const noexcept { return timbreSettingsWindow.get(); }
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
    std::array<ViewController*, 4> controllers() const noexcept;
    void createBrowserWindows();
    void showStatus (const juce::String& text, int priority, int timeoutMs);
    void showWindow (juce::Component* window);
    bool presetEvent (int uid);
    void askToPaste (std::unique_ptr<Trelvik::AlertWindow>& slot, const juce::String& message);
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
    GFXDisplay* globalPresetNameDisplay = nullptr;
    GFXDisplay* timbreNameDisplay = nullptr;
    GFXDisplay* arpePresetNameDisplay = nullptr;
    GFXDisplay* fx1PresetNameDisplay = nullptr;
    GFXDisplay* fx2PresetNameDisplay = nullptr;
    std::array<GFXDisplay*, numLayers> layerPresetNames {};

    std::unique_ptr<Preset> clipboardTimbre, clipboardArpe;
    std::unique_ptr<Trelvik::AlertWindow> timbrePasteAlert, arpePasteAlert;
    std::atomic<bool> wheelsPending { false };

    // Windows shown inside the editor, hidden until asked for.
    std::unique_ptr<InstallFactoryPresetsWindow> installWindow;
    std::unique_ptr<TessaronOptionsPages> optionsPages;
    std::unique_ptr<GlobalPresetSettingsComponent> globalSettingsWindow;
    std::unique_ptr<TimbrePresetSettingsComponent> timbreSettingsWindow;
    std::array<std::unique_ptr<PresetBrowserWindow>, 5> browserWindows;

    std::unique_ptr<SynthesisViewController> synthesisController;
    std::unique_ptr<ArpeggiatorController> arpeggiatorController;
    std::unique_ptr<MixerViewController> mixerController;
    std::unique_ptr<MatrixViewController> matrixController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaronEditor)
};
