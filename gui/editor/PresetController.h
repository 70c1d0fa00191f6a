#pragma once

#include "gui/dialogs/AlertWindow.h"
#include "gui/editor/ViewController.h"
#include "gui/widgets/GFXDisplay.h"
#include "processor/Tessaron.h"
#include <array>
#include <memory>

class GlobalPresetSettingsComponent;
class PresetBrowserWindow;
class SkinWidgetIndex;
class TimbrePresetSettingsComponent;

// The presets' side of every view: the browser windows of the five preset
// kinds and the two preset settings windows, stepping, saving and browsing
// presets, the editable preset names, and a one-slot clipboard each for
// timbres and arpeggiator patterns that asks before it pastes. The windows
// are the editor's hidden children, made before the editor's other windows.
class PresetController : public ViewController, public GFXDisplayListener
{
public:
    PresetController (TessaronEditor& editor, Tessaron* processor, SkinWidgetIndex& widgets);
    ~PresetController() override;

    bool eventFired (GUIController* c, int uid) override;
    void parameterChanged (Parameter& p) override;
    void displayTextChanged (GFXDisplay* display) override;
    // Answers the paste questions; false for any other alert.
    bool alertWindowResult (Trelvik::AlertWindow* alert, int result);
    // Sizes the windows to the editor with or without the on-screen keyboard.
    void fitWindows (bool showKeyboard);

    void copyTimbre();
    void pasteTimbre();
    void copyArpePreset();
    void pasteArpePreset();
    void showCurrentPresetInBrowser (PresetBrowserWindow* window);

    // The browser of a preset kind, null when the processor has no collection of that kind.
    PresetBrowserWindow* getBrowserWindow (PresetKind kind) const;
    GlobalPresetSettingsComponent* getGlobalPresetSettingsWindow() const noexcept { return globalSettingsWindow.get(); }
    TimbrePresetSettingsComponent* getTimbrePresetSettingsWindow() const noexcept { return timbreSettingsWindow.get(); }
    Trelvik::AlertWindow* getTimbrePasteAlert() const noexcept { return timbrePasteAlert.get(); }
    Trelvik::AlertWindow* getArpePasteAlert() const noexcept { return arpePasteAlert.get(); }

private:
    void createBrowserWindows();
    void createSettingsWindows();
    bool presetEvent (int uid);
    void showWindow (juce::Component* window);
    void showStatus (const juce::String& text);
    void askToPaste (std::unique_ptr<Trelvik::AlertWindow>& slot, const juce::String& message);

    GFXDisplay* globalPresetNameDisplay = nullptr;
    GFXDisplay* timbreNameDisplay = nullptr;
    GFXDisplay* arpePresetNameDisplay = nullptr;
    GFXDisplay* fx1PresetNameDisplay = nullptr;
    GFXDisplay* fx2PresetNameDisplay = nullptr;
    std::array<GFXDisplay*, Tessaron::numLayers> layerPresetNames {};

    std::unique_ptr<Preset> clipboardTimbre, clipboardArpe;
    std::unique_ptr<Trelvik::AlertWindow> timbrePasteAlert, arpePasteAlert;

    std::array<std::unique_ptr<PresetBrowserWindow>, 5> browserWindows;
    std::unique_ptr<GlobalPresetSettingsComponent> globalSettingsWindow;
    std::unique_ptr<TimbrePresetSettingsComponent> timbreSettingsWindow;
};
