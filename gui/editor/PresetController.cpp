/*
 * Turns preset buttons, commands and edited preset names into calls on the editor and the
 * processor. An event id passes through eventFired, which handles copying, pasting and the
 * settings windows itself and lets presetEvent translate the rest into a preset kind and a step.
 * The kind's numeric value is also the index of its browser window and window size. Pasting takes
 * two calls: a question is put up first, and the clipboard is applied only when alertWindowResult
 * receives a yes. Without a processor no windows are built, and the handlers that need one return
 * early.
 */
#include "gui/editor/PresetController.h"
#include "gui/browsers/ArpePresetBrowserComponent.h"
#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/browsers/TimbrePresetBrowserComponent.h"
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/TessaronEditor.h"
#include "parameters/EventIds.h"
#include "parameters/EventsMap.h"
#include "parameters/ParameterIds.h"
#include "presets/PresetCollection.h"
#include <algorithm>

namespace
{
// Each preset kind's browser window size with the on-screen keyboard, in
// the kinds' order.
struct BrowserSize
{
    int width, height;
};
// Indexed by the numeric value of PresetKind. The height applies only while the keyboard is shown;
// fitWindows replaces it otherwise and keeps the width.
constexpr BrowserSize browserSizes[] = { { 1024, 620 }, { 900, 550 }, { 800, 500 }, { 800, 500 }, { 800, 500 } };
// Checks the number of entries only. If the kinds are reordered, the sizes have to be moved by
// hand.
static_assert (std::size (browserSizes) == allPresetKinds.size());

// What a preset button asks of its kind, in the order of each kind's run of events.
enum class PresetStep
{
    // The values double as offsets into a run of event ids, from 0 for previous to 4 for saveAs,
    // so reordering them would remap every button.
    previous,
    next,
    browse,
    save,
    saveAs
};

// GUI event ids of the preset buttons of the views.
namespace PresetEvent
{
constexpr int copyTimbre = EventId::copyTimbre, pasteTimbre = EventId::pasteTimbre;
constexpr int copyArpe = EventId::copyArpePreset, pasteArpe = EventId::pasteArpePreset;
constexpr int globalPresetSettings = EventId::globalPresetSettings, timbrePresetSettings = EventId::timbrePresetSettings;
} // namespace PresetEvent

// Each layer kind's and effect kind's buttons run previous, next, browse, save, save as.
struct StepRun
{
    int first, last;
    PresetKind kind;
};
// A run is given by its two ends, so the ids between them must be consecutive and in the order of
// PresetStep.
constexpr StepRun stepRuns[] = { { EventId::selectPreviousTimbre, EventId::saveTimbreAs, PresetKind::timbre },
                                 { EventId::goToPrevArpePreset, EventId::saveArpePresetAs, PresetKind::arpeggiator },
                                 { EventId::goToPrevFx1Preset, EventId::saveFx1PresetAs, PresetKind::reverb },
                                 { EventId::goToPrevFx2Preset, EventId::saveFx2PresetAs, PresetKind::delay } };
// Five steps span a distance of 4. An id inserted into or removed from one run stops the build
// here instead of shifting the steps silently; a swap inside a run is not noticed.
static_assert (std::ranges::all_of (stepRuns,
                                    [] (const StepRun& run) { return run.last - run.first == (int) PresetStep::saveAs; }));

// The kind and step of a preset button or command; false for other ids.
bool presetStepOf (int uid, PresetKind& kind, PresetStep& step)
{
    for (const auto& run : stepRuns)
        if (uid >= run.first && uid <= run.last)
        {
            kind = run.kind;
            // The distance from the start of the run is the step: first + 2 gives browse, first +
            // 4 gives saveAs.
            step = (PresetStep) (uid - run.first);
            return true;
        }
    // The editor's own commands for the global presets.
    const std::pair<int, PresetStep> commands[] = { { EventsMap::selectPreviousPresetCommand, PresetStep::previous },
                                                    { EventsMap::selectNextPresetCommand, PresetStep::next },
                                                    { EventsMap::browsePresetsCommand, PresetStep::browse },
                                                    { EventsMap::savePresetCommand, PresetStep::save },
                                                    { EventsMap::savePresetAsCommand, PresetStep::saveAs } };
    // These ids are matched one by one, so unlike the runs above they need not be consecutive.
    for (const auto& [command, commandStep] : commands)
        if (uid == command)
        {
            kind = PresetKind::global;
            step = commandStep;
            return true;
        }
    // kind and step are left untouched here, so a caller may use them only after a true result.
    return false;
}

constexpr int clipboardTimeoutMs = 3000;
// The alert result that confirms a paste; alertWindowResult treats any other value as a refusal.
constexpr int alertYes = 2;
} // namespace

// Widgets are looked up by name, and one that is not found stays null. Hence the null checks
// before this object registers as a listener, which is what brings edited names to
// displayTextChanged.
PresetController::PresetController (TessaronEditor& owner, Tessaron* synthesizer, SkinWidgetIndex& widgets)
    : ViewController (owner, synthesizer, -1)
{
    if (processor != nullptr)
    {
        createBrowserWindows();
        createSettingsWindows();
    }
    globalPresetNameDisplay = widgets.find<GFXDisplay> ("GlobalPresetNameDisplay");
    timbreNameDisplay = widgets.find<GFXDisplay> ("TimbreNameDisplay");
    arpePresetNameDisplay = widgets.find<GFXDisplay> ("ArpePresetNameDisplay");
    fx1PresetNameDisplay = widgets.find<GFXDisplay> ("FX1PresetNameDisplay");
    fx2PresetNameDisplay = widgets.find<GFXDisplay> ("FX2PresetNameDisplay");
    widgets.findNumbered (layerPresetNames, "Layer", "PresetName");
    for (auto* d : layerPresetNames)
        if (d != nullptr)
            d->addDisplayListener (this);
    for (auto* d :
         { globalPresetNameDisplay, timbreNameDisplay, arpePresetNameDisplay, fx1PresetNameDisplay, fx2PresetNameDisplay })
        if (d != nullptr)
            d->addDisplayListener (this);
}

PresetController::~PresetController()
{
    timbrePasteAlert.reset();
    arpePasteAlert.reset();
    clipboardTimbre.reset();
    clipboardArpe.reset();
    for (auto& window : browserWindows)
        window.reset();
    globalSettingsWindow.reset();
    timbreSettingsWindow.reset();
}

// Builds one hidden window for each kind that has a collection. A kind without one leaves its slot
// null, so users of browserWindows must check for that.
void PresetController::createBrowserWindows()
{
    for (auto kind : allPresetKinds)
    {
        auto* collection = processor->getPresetCollection (kind);
        if (collection == nullptr)
            continue;
        std::unique_ptr<PresetBrowserWindow> window;
        // There is no default case: a new kind needs its own case here, since the window is
        // dereferenced right after the switch.
        switch (kind)
        {
            case PresetKind::global: window = std::make_unique<GlobalPresetBrowserComponent> (processor, collection); break;
            case PresetKind::timbre: window = std::make_unique<TimbrePresetBrowserComponent> (processor, collection); break;
            case PresetKind::arpeggiator: window = std::make_unique<ArpePresetBrowserComponent> (processor, collection); break;
            case PresetKind::reverb:
            case PresetKind::delay: window = std::make_unique<PresetBrowserWindow> (processor, collection); break;
        }
        // Adding a child this way leaves it invisible and does not pass ownership to the editor;
        // browserWindows keeps it.
        editor.addChildComponent (*window);
        window->setTitle (collection->getName());
        const auto size = browserSizes[(size_t) kind];
        window->setSize (size.width, size.height);
        window->resetBrowser();
        browserWindows[(size_t) kind] = std::move (window);
    }
}

// The two preset settings windows wait hidden for their skin buttons.
void PresetController::createSettingsWindows()
{
    globalSettingsWindow = std::make_unique<GlobalPresetSettingsComponent> (*processor);
    globalSettingsWindow->setTitle (GlobalPresetSettingsComponent::windowTitle);
    globalSettingsWindow->setSize (GlobalPresetSettingsComponent::windowWidth, GlobalPresetSettingsComponent::windowHeight);
    editor.addChildComponent (*globalSettingsWindow);
    timbreSettingsWindow = std::make_unique<TimbrePresetSettingsComponent> (*processor);
    timbreSettingsWindow->setTitle (TimbrePresetSettingsComponent::windowTitle);
    timbreSettingsWindow->setSize (TimbrePresetSettingsComponent::windowWidth, TimbrePresetSettingsComponent::windowHeight);
    editor.addChildComponent (*timbreSettingsWindow);
}

// With the keyboard hidden, all browsers share one height. For example, the global browser goes
// from 1024 by 620 to 1024 by noKeyboardWindowHeight.
void PresetController::fitWindows (bool showKeyboard)
{
    for (size_t k = 0; k < browserWindows.size(); ++k)
        if (auto* window = browserWindows[k].get())
            window->setSize (browserSizes[k].width,
                             showKeyboard ? browserSizes[k].height : TessaronEditor::noKeyboardWindowHeight);
}

PresetBrowserWindow* PresetController::getBrowserWindow (PresetKind kind) const { return browserWindows[(size_t) kind].get(); }

//==============================================================================
bool PresetController::eventFired (GUIController*, int uid)
{
    using namespace PresetEvent;
    // The qualification is needed because the member functions copyTimbre and pasteTimbre hide the
    // constants of the same name. The two arpeggiator constants have no such namesake.
    if (uid == PresetEvent::copyTimbre)
        copyTimbre();
    else if (uid == PresetEvent::pasteTimbre)
        pasteTimbre();
    else if (uid == copyArpe)
        copyArpePreset();
    else if (uid == pasteArpe)
        pasteArpePreset();
    else if (presetEvent (uid))
    {}
    else if (uid == globalPresetSettings && globalSettingsWindow != nullptr)
        globalSettingsWindow->show();
    else if (uid == timbrePresetSettings && timbreSettingsWindow != nullptr)
    {
        // The window is kept between uses, so its contents are brought up to date before each
        // showing.
        timbreSettingsWindow->updateFromProcessor();
        timbreSettingsWindow->show();
    }
    else
        return uid == globalPresetSettings || uid == timbrePresetSettings;
    // A settings id counts as handled even when its window does not exist, as happens without a
    // processor; only ids unknown to this controller give false.
    return true;
}

// Preset stepping, saving and browsing of the five kinds; false for other ids.
bool PresetController::presetEvent (int uid)
{
    PresetKind kind {};
    PresetStep step {};
    if (! presetStepOf (uid, kind, step))
        return false;
    switch (step)
    {
        case PresetStep::previous: editor.selectPreviousPreset (kind); break;
        case PresetStep::next: editor.selectNextPreset (kind); break;
        case PresetStep::browse:
            // A kind without a browser does nothing here, but its event is still reported as
            // handled.
            if (auto* window = getBrowserWindow (kind))
            {
                // Only browsers that pass this cast have layer buttons to refresh; the others are
                // shown as they are.
                if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (window))
                    layered->updateLayerButtons();
                showWindow (window);
            }
            break;
        case PresetStep::save: editor.savePreset (kind); break;
        case PresetStep::saveAs: editor.savePresetAs (kind); break;
    }
    return true;
}

void PresetController::showWindow (juce::Component* window)
{
    if (auto* modal = dynamic_cast<ModalComponent*> (window))
    {
        // The window may have been given another parent since it was built, so it is brought back
        // under the editor before it is shown.
        if (modal->getParentComponent() != &editor)
            editor.addChildComponent (*modal);
        modal->show();
    }
}

//==============================================================================
void PresetController::parameterChanged (Parameter& p)
{
    // Of all parameters only the layer selection matters here: the layered browsers then refresh
    // their buttons and move to the current preset.
    if (p.getIndex() != ParameterId::selectedLayer)
        return;
    for (auto kind : { PresetKind::timbre, PresetKind::arpeggiator })
        if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (browserWindows[(size_t) kind].get()))
        {
            layered->updateLayerButtons();
            showCurrentPresetInBrowser (layered);
        }
}

void PresetController::showCurrentPresetInBrowser (PresetBrowserWindow* window)
{
    if (window == nullptr || processor == nullptr)
        return;
    auto* collection = window->getCollection();
    // While the default preset is current, the browser is pointed at the preset folder instead of
    // a file.
    window->setCurrentPresetPath (processor->isDefaultPresetCurrent (collection) ? processor->getPresetFolder (collection)
                                                                                 : processor->getPresetFile (collection));
}

void PresetController::displayTextChanged (GFXDisplay* display)
{
    // The null check also protects the comparisons below: a null display would equal the pointer
    // of any widget that was not found.
    if (display == nullptr || processor == nullptr)
        return;
    int index = -1;
    if (display == globalPresetNameDisplay)
        index = ParameterId::presetName;
    else if (display == timbreNameDisplay)
        index = ParameterId::timbrePresetName;
    else if (display == arpePresetNameDisplay)
        index = ParameterId::arpePresetName;
    else if (display == fx1PresetNameDisplay)
        index = ParameterId::fx1PresetName;
    else if (display == fx2PresetNameDisplay)
        index = ParameterId::fx2PresetName;
    // Layer names count from 1 but array entries and parameter copies from 0, so the first layer's
    // display writes to copy 0.
    for (int n = 1; n <= Tessaron::numLayers; ++n)
        if (display == layerPresetNames[(size_t) n - 1])
            index = LayerParameterLayout::indexOfCopy (n - 1, ParameterId::timbrePresetName);
    // A display that matched nothing leaves the index at -1, and no parameter is written.
    if (index >= 0)
        processor->parameterManager.setTextValue (index, display->getText());
}

//==============================================================================
void PresetController::showStatus (const juce::String& text)
{
    editor.getStatusBar().setText (text, BasePluginEditor::clipboardPriority, clipboardTimeoutMs);
}

void PresetController::copyTimbre()
{
    if (processor == nullptr)
        return;
    // Replaces whatever was copied before. The preset comes from the layer being edited now, which
    // need not be the layer it is pasted into.
    clipboardTimbre = processor->createTimbrePreset (processor->getEditedLayer());
    showStatus ("Timbre copied to clipboard");
}

void PresetController::copyArpePreset()
{
    if (processor == nullptr)
        return;
    clipboardArpe = processor->createArpePreset (processor->getEditedLayer());
    showStatus ("Arpe copied to clipboard");
}

void PresetController::pasteTimbre()
{
    // A filled clipboard also implies a processor, since copying stops without one; askToPaste
    // relies on that.
    if (clipboardTimbre == nullptr)
        showStatus ("Clipboard is empty");
    else
        askToPaste (timbrePasteAlert, "Do you really want to paste timbre from clipboard?");
}

void PresetController::pasteArpePreset()
{
    if (clipboardArpe == nullptr)
        showStatus ("Clipboard is empty");
    else
        askToPaste (arpePasteAlert, "Do you really want to paste arpe preset from clipboard?");
}

// Returns without waiting for the answer. The alert stays in its slot because alertWindowResult
// recognises the question by comparing pointers; asking again destroys the earlier alert of that
// slot.
void PresetController::askToPaste (std::unique_ptr<Trelvik::AlertWindow>& slot, const juce::String& message)
{
    slot = Trelvik::AlertWindow::createYesNoAlert (processor->getPluginName(), message, &editor);
    editor.addChildComponent (*slot);
    // Sent after the alert has joined the editor, so that it can pick up a look inherited from its
    // parent.
    slot->sendLookAndFeelChange();
    slot->show();
}

bool PresetController::alertWindowResult (Trelvik::AlertWindow* alert, int result)
{
    // Without the null check, a null alert would match a slot in which no question has been asked
    // yet.
    const bool pasteAlert = alert != nullptr && (alert == timbrePasteAlert.get() || alert == arpePasteAlert.get());
    if (! pasteAlert)
        return false;
    // The alert was one of ours, so a refusal is reported as handled too.
    if (processor == nullptr || result != alertYes)
        return true;
    // Layer and clipboard are both read at the time of the answer, not when the question was put.
    const int layer = processor->getEditedLayer();
    if (alert == timbrePasteAlert.get() && clipboardTimbre != nullptr)
    {
        // The clipboard keeps its preset, so the same timbre can be pasted again into further
        // layers.
        processor->applyTimbrePreset (layer, *clipboardTimbre);
        showStatus ("Timbre pasted from clipboard");
    }
    else if (alert == arpePasteAlert.get() && clipboardArpe != nullptr)
    {
        processor->applyArpePreset (layer, *clipboardArpe);
        showStatus ("Arpe pasted from clipboard");
    }
    return true;
}
