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

namespace
{
// The preset kinds in the order of the browser windows, with each window's
// size with the on-screen keyboard.
struct BrowserKind
{
    const char* name;
    int width, height;
};
const BrowserKind browserKinds[] = {
    { "Presets", 1024, 620 }, { "Timbres", 900, 550 }, { "Arpe", 800, 500 }, { "Reverb", 800, 500 }, { "Delay", 800, 500 }
};
enum
{
    presetsWindow = 0,
    timbresWindow,
    arpeWindow,
    reverbWindow,
    delayWindow
};

// GUI event ids of the preset buttons of the views.
namespace PresetEvent
{
constexpr int previousTimbre = EventId::selectPreviousTimbre, saveTimbreAs = EventId::saveTimbreAs;
constexpr int copyTimbre = EventId::copyTimbre, pasteTimbre = EventId::pasteTimbre;
constexpr int previousArpe = EventId::goToPrevArpePreset, saveArpeAs = EventId::saveArpePresetAs;
constexpr int copyArpe = EventId::copyArpePreset, pasteArpe = EventId::pasteArpePreset;
constexpr int firstFx1Preset = EventId::goToPrevFx1Preset, firstFx2Preset = EventId::goToPrevFx2Preset,
              lastFx2Preset = EventId::saveFx2PresetAs;
constexpr int globalPresetSettings = EventId::globalPresetSettings, timbrePresetSettings = EventId::timbrePresetSettings;
} // namespace PresetEvent

constexpr int clipboardTimeoutMs = 3000;
constexpr int alertYes = 2;
} // namespace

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

void PresetController::createBrowserWindows()
{
    for (size_t k = 0; k < browserWindows.size(); ++k)
    {
        auto* collection = processor->getPresetCollection (browserKinds[k].name);
        if (collection == nullptr)
            continue;
        std::unique_ptr<PresetBrowserWindow> window;
        switch (k)
        {
            case presetsWindow: window = std::make_unique<GlobalPresetBrowserComponent> (processor, collection); break;
            case timbresWindow: window = std::make_unique<TimbrePresetBrowserComponent> (processor, collection); break;
            case arpeWindow: window = std::make_unique<ArpePresetBrowserComponent> (processor, collection); break;
            default: window = std::make_unique<PresetBrowserWindow> (processor, collection); break;
        }
        editor.addChildComponent (*window);
        window->setTitle (collection->getName());
        window->setSize (browserKinds[k].width, browserKinds[k].height);
        window->resetBrowser();
        browserWindows[k] = std::move (window);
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

void PresetController::fitWindows (bool showKeyboard)
{
    for (size_t k = 0; k < browserWindows.size(); ++k)
        if (auto* window = browserWindows[k].get())
            window->setSize (browserKinds[k].width,
                             showKeyboard ? browserKinds[k].height : TessaronEditor::noKeyboardWindowHeight);
}

PresetBrowserWindow* PresetController::getBrowserWindow (const juce::String& kind) const
{
    for (size_t k = 0; k < browserWindows.size(); ++k)
        if (kind == browserKinds[k].name)
            return browserWindows[k].get();
    return nullptr;
}

//==============================================================================
bool PresetController::eventFired (GUIController*, int uid)
{
    using namespace PresetEvent;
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
        timbreSettingsWindow->updateFromProcessor();
        timbreSettingsWindow->show();
    }
    else
        return uid == globalPresetSettings || uid == timbrePresetSettings;
    return true;
}

// Preset stepping, saving and browsing of the five kinds; false for other ids.
bool PresetController::presetEvent (int uid)
{
    using namespace PresetEvent;
    juce::String kind;
    int step = -1;
    if (uid >= previousTimbre && uid <= saveTimbreAs)
    {
        kind = "Timbres";
        step = uid - previousTimbre;
    }
    else if (uid >= previousArpe && uid <= saveArpeAs)
    {
        kind = "Arpe";
        step = uid - previousArpe;
    }
    else if (uid >= firstFx1Preset && uid < firstFx2Preset)
    {
        kind = "Reverb";
        step = uid - firstFx1Preset;
    }
    else if (uid >= firstFx2Preset && uid <= lastFx2Preset)
    {
        kind = "Delay";
        step = uid - firstFx2Preset;
    }
    else if (uid == EventsMap::selectNextPresetCommand)
    {
        kind = "Presets";
        step = 1;
    }
    else if (uid == EventsMap::selectPreviousPresetCommand)
    {
        kind = "Presets";
        step = 0;
    }
    else if (uid == EventsMap::browsePresetsCommand)
    {
        kind = "Presets";
        step = 2;
    }
    else if (uid == EventsMap::savePresetCommand)
    {
        kind = "Presets";
        step = 3;
    }
    else if (uid == EventsMap::savePresetAsCommand)
    {
        kind = "Presets";
        step = 4;
    }
    else
        return false;

    // Steps: 0 previous, 1 next, 2 browse, 3 save, 4 save as.
    switch (step)
    {
        case 0: editor.selectPreviousPreset (kind); break;
        case 1: editor.selectNextPreset (kind); break;
        case 2:
            if (auto* window = getBrowserWindow (kind))
            {
                if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (window))
                    layered->updateLayerButtons();
                showWindow (window);
            }
            break;
        case 3: editor.savePreset (kind); break;
        case 4: editor.savePresetAs (kind); break;
        default: break;
    }
    return true;
}

void PresetController::showWindow (juce::Component* window)
{
    if (auto* modal = dynamic_cast<ModalComponent*> (window))
    {
        if (modal->getParentComponent() != &editor)
            editor.addChildComponent (*modal);
        modal->show();
    }
}

//==============================================================================
void PresetController::parameterChanged (Parameter& p)
{
    if (p.getIndex() != ParameterId::selectedLayer)
        return;
    for (auto* window : { browserWindows[timbresWindow].get(), browserWindows[arpeWindow].get() })
        if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (window))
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
    window->setCurrentPresetPath (processor->isDefaultPresetCurrent (collection) ? processor->getPresetFolder (collection)
                                                                                 : processor->getPresetFile (collection));
}

void PresetController::displayTextChanged (GFXDisplay* display)
{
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
    for (int n = 1; n <= Tessaron::numLayers; ++n)
        if (display == layerPresetNames[(size_t) n - 1])
            index = LayerParameterLayout::indexOfCopy (n - 1, ParameterId::timbrePresetName);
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

void PresetController::askToPaste (std::unique_ptr<Trelvik::AlertWindow>& slot, const juce::String& message)
{
    slot = Trelvik::AlertWindow::createYesNoAlert (processor->getPluginName(), message, &editor);
    editor.addChildComponent (*slot);
    slot->sendLookAndFeelChange();
    slot->show();
}

bool PresetController::alertWindowResult (Trelvik::AlertWindow* alert, int result)
{
    const bool pasteAlert = alert != nullptr && (alert == timbrePasteAlert.get() || alert == arpePasteAlert.get());
    if (! pasteAlert)
        return false;
    if (processor == nullptr || result != alertYes)
        return true;
    const int layer = processor->getEditedLayer();
    if (alert == timbrePasteAlert.get() && clipboardTimbre != nullptr)
    {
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
