#pragma once

#include "gui/dialogs/AlertWindow.h"
#include "gui/dialogs/DefaultResourceCheckBox.h"
#include "gui/dialogs/ModalComponent.h"
#include "gui/dialogs/TabbedComponentEx.h"
#include "gui/editor/RefreshClock.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/GUIController.h"
#include "parameters/Parameter.h"
#include "processor/MidiControl.h"
#include "processor/PresetKind.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <unordered_map>
#include <vector>

class AboutWindow;
class BasePlugin;
class GFXAnimation;
class GFXMultiStateButton;
class GFXPanel;
class HostParametersComponent;
class MidiControlComponent;
class OptionsWindow;
class PresetCollection;
class StatusBar;

// The root component of the plug-in's user interface and the generic half of
// the editor. The processor has it made once, through the factory the
// plug-in's entry hands it, and keeps it for its whole life; the host's window only shows and hides it through an
// AudioProcessorEditorWrapper, so the editor keeps its state between window
// openings. It builds the skin widgets, hosts every dialog inside its own
// bounds above the status bar, runs the built-in commands, turns parameter
// touches and MIDI learn progress into status texts, and lights the MIDI lamp.
// Its timer (and its widgets' blinking) runs only while it is shown.
class BasePluginEditor : public juce::Component,
                         public Parameter::Listener,
                         public GUIController::Listener,
                         public MidiControl::Listener,
                         public DefaultResourceCheckBox::Listener,
                         public TabbedComponentEx::Listener,
                         public ModalComponent::Desktop,
                         public juce::Timer,
                         public Trelvik::AlertWindow::Caller
{
public:
    static constexpr int refreshIntervalMs = 25;
    // How long the MIDI lamp stays lit after the last message.
    static constexpr int midiLampHoldMs = 175;
    static constexpr int learnBlinkPeriodMs = 100;
    static constexpr int valueTextTimeoutMs = 3000;

    // Status bar priorities: a text never replaces one of higher priority.
    enum StatusPriority
    {
        clipboardPriority = 0,
        defaultMapPriority = 4,
        midiValuePriority = 5,
        mouseValuePriority = 6,
        learnPriority = 7
    };

    explicit BasePluginEditor (BasePlugin* processor);
    ~BasePluginEditor() override;

    // What an editor factory does with a new editor before the processor
    // keeps it: the generic controls, editorCreated, the look-and-feel and
    // the timers of a hidden editor.
    static std::unique_ptr<juce::Component> prepareForProcessor (std::unique_ptr<BasePluginEditor> editor);

    BasePlugin* getProcessor() const noexcept { return processor; }

    // The generic layout leaves a gap or starts a new row after a parameter.
    virtual bool isGapAfterParameter (int index);
    virtual bool isRowBreakAfterParameter (int index);
    // The periodic update, every 25 ms while the editor is visible; an
    // override calls this version first.
    virtual void refresh();
    virtual bool isStatusBarVisible();
    virtual void createDebugPanel();
    // Called once by the factory after the generic controls were made.
    virtual void editorCreated();
    // Runs the timers of the editor and its widgets while it is visible and
    // stops them while it is hidden; the factory calls it once it has made
    // the editor, visibility changes after that.
    void updateTimersForVisibility();
    // Whether the refresh runs, and its period in milliseconds.
    bool isRefreshRunning() const noexcept { return refreshClock.isRunning() || isTimerRunning(); }
    // The refresh sleeps once a tick found nothing to show and no input came,
    // or right after the tick that showed what the audio thread woke it for;
    // the audio thread's activity, a repaint asked anywhere in the editor, or
    // the mouse or keyboard in it wakes it again.
    bool isRefreshAsleep() const noexcept { return refreshClock.isAsleep(); }
    // Something may show differently: the refresh runs (again) and stays
    // awake for a while.
    void wakeRefresh();
    int getRefreshInterval() const noexcept { return refreshClock.isRunning() ? refreshClock.getInterval() : getTimerInterval(); }

    // Registers the skin's widget kinds that the widget library leaves to the
    // editor side: the keyboard that plays into the processor and the
    // modulation matrix view. Every editor does it before it reads its skin.
    static void registerWidgetKinds();
    // Reads the embedded skin; false when there is none to read.
    bool loadSkin (const juce::String& resourceName);
    void createControllersFromXml (const juce::XmlElement& root);
    bool isSkinLoaded() const noexcept { return skinLoaded; }
    // Builds one control per host parameter when no skin was loaded.
    void createGenericControls();

    // The first component below root (direct children first, then each
    // child's subtree) whose name is exactly name, or null.
    static juce::Component* findControllerByName (juce::Component* root, const juce::String& name);
    // For every name below root, the component findControllerByName answers:
    // one walk of the tree for many lookups.
    static std::unordered_map<juce::String, juce::Component*> indexControllersByName (juce::Component& root);

    // Sets the content size; the status bar goes below it and a parent (the
    // host wrapper) follows the total.
    void setEditorSize (int width, int height);
    int getContentHeight() const noexcept { return contentHeight; }

    // Shows p's value in the status bar and picks it for MIDI learning.
    void parameterTouched (Parameter* p);

    StatusBar& getStatusBar() noexcept { return *statusBar; }
    OptionsWindow& getOptionsWindow() noexcept { return *optionsWindow; }
    AboutWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }
    MidiControlComponent* getMidiControlPage() const noexcept { return midiControlPage.get(); }
    HostParametersComponent* getHostParametersPage() const noexcept { return hostParametersPage.get(); }
    DefaultLookAndFeel& getDefaultLookAndFeel() noexcept { return lookAndFeel; }
    GFXMultiStateButton* getMidiLearnButton() const noexcept { return midiLearnButton; }
    GFXAnimation* getMidiActivityLed() const noexcept { return midiActivityLed; }

    // Puts a page into the options window at index (appended when out of
    // range); the window shows the page but does not own it.
    void insertOptionsPage (const juce::String& tabName, juce::Component* page, int index);

    //==============================================================================
    // Preset stepping and saving for a kind of preset; a kind the processor
    // has no collection of does nothing.
    juce::File getPresetSavePath (PresetCollection* collection);
    void selectPreviousPreset (PresetKind kind);
    void selectNextPreset (PresetKind kind);
    void askToSaveChanges (PresetKind kind, int direction);
    void savePreset (PresetKind kind);
    void confirmOverwritePreset (PresetKind kind, const juce::File& file);
    void savePresetAs (PresetKind kind);
    Trelvik::AlertWindow* getSaveChangesAlert() const noexcept { return saveChangesAlert.get(); }
    Trelvik::AlertWindow* getOverwriteAlert() const noexcept { return overwriteAlert.get(); }
    Trelvik::AlertWindow* getSaveFailedAlert() const noexcept { return saveFailedAlert.get(); }

    //==============================================================================
    // Dialogs are centred in the area above the status bar.
    void getModalArea (juce::Rectangle<int>& area) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void timerCallback() override;
    void visibilityChanged() override;

    void parameterChanged (Parameter*) override {}
    void controllerValueChanged (GUIController* c) override;
    void eventFired (GUIController* c, int uid) override;
    void learnStateChanged (MidiControl* map) override;
    void controlledValueChanged (MidiControl* map) override;
    void defaultResourceChanged (DefaultResourceCheckBox* box) override;
    void currentTabChanged (TabbedComponentEx* tabs) override;
    void alertWindowResult (Trelvik::AlertWindow* alert, int result) override;

protected:
    void stopRefresh();
    // How long input keeps the refresh awake (the tooltip waits 850 ms on its
    // own ticks before it shows). Otherwise the first quiet tick puts it to
    // sleep: waking costs no more than a tick, so a lamp that turns now and
    // then is shown by the tick its wake runs, and the refresh sleeps again.
    static constexpr int ticksAwakeAfterInput = 48;

    // A subclass may give command 1004 a window to show.
    ModalComponent* browsePresetsWindow = nullptr;

private:
    void dropTooltipWindow();
    void inputArrived();
    // Whether this tick found anything to show; sleeps after enough that did not.
    void sleepWhenQuiet (bool busy);
    void addTopLevelWidget (std::unique_ptr<GUIController> widget, const juce::XmlElement& element);
    void bindGenericControl (GUIController& control, Parameter* p);
    // The proposed file when it exists and its name needed no change; else none.
    juce::File getExistingSaveTarget (PresetCollection* collection);
    // Writes the file; an alert tells the user when it could not be written.
    void writePresetFile (PresetCollection* collection, const juce::File& file);
    // The save-failed alert, saying why the naming rule refuses the name.
    void showNameRefused (PresetCollection* collection, const juce::String& name);
    // The save-failed alert, naming the file that was not written.
    void showSaveFailed (PresetCollection* collection, const juce::File& file);
    // Shows an alert of the editor and keeps it in its slot.
    void showAlert (std::unique_ptr<Trelvik::AlertWindow>& slot, std::unique_ptr<Trelvik::AlertWindow> alert);

    BasePlugin* const processor;

    juce::CriticalSection controllersLock;
    juce::Array<GUIController*> controllers;
    juce::OwnedArray<GUIController> topLevelWidgets;
    juce::OwnedArray<GUIController> genericControls;

    std::unique_ptr<MidiControlComponent> midiControlPage;
    std::unique_ptr<HostParametersComponent> hostParametersPage;
    // The framework's own windows' look (its file chooser, its questions)
    // while the editor lives; made before every window, so gone after them.
    FrameworkWindowsLook frameworkWindowsLook;
    DefaultLookAndFeel lookAndFeel;
    std::unique_ptr<OptionsWindow> optionsWindow;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // The keyboards of the editor's tree, whose key-state watch the refresh
    // runs instead of their own timers; gathered each time the editor shows.
    std::vector<juce::Component::SafePointer<juce::Component>> keyboards;
    int refreshCount = 0;
    // Set by every repaint asked inside the editor; each tick takes it.
    bool repaintAsked = false;
    int inputTicksLeft = 0;
    // Hears the editor's mouse and unconsumed keys, to wake the refresh.
    struct InputWatch : juce::MouseListener, juce::KeyListener
    {
        explicit InputWatch (BasePluginEditor& e) : editor (e) {}
        void mouseMove (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseEnter (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseExit (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseDown (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseUp (const juce::MouseEvent&) override { editor.inputArrived(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.inputArrived(); }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            editor.inputArrived();
            return false;
        }
        bool keyStateChanged (bool, juce::Component*) override
        {
            editor.inputArrived();
            return false;
        }
        BasePluginEditor& editor;
    };
    InputWatch inputWatch { *this };
    // Runs the refresh from the message loop's own wait; the framework timer
    // stands in where no loop polls for it.
    RefreshClock refreshClock { [this] { timerCallback(); } };
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<Trelvik::AlertWindow> overwriteAlert, saveChangesAlert, saveFailedAlert;

    std::unique_ptr<GFXPanel> debugPanel;
    juce::OwnedArray<GUIController> debugControls;

    juce::Image background;
    bool skinLoaded = false;
    int contentHeight = 0;
    GFXMultiStateButton* midiLearnButton = nullptr;
    GFXAnimation* midiActivityLed = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginEditor)
};
