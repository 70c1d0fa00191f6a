#include "gui/editor/TessaronEditor.h"
#include "engine/SynthEngine.h"
#include "gui/browsers/ArpePresetBrowserComponent.h"
#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/browsers/HostParametersComponent.h"
#include "gui/browsers/TimbrePresetBrowserComponent.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "gui/dialogs/GlobalPresetSettingsComponent.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/TimbrePresetSettingsComponent.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/editor/ArpeggiatorController.h"
#include "gui/editor/MatrixViewController.h"
#include "gui/editor/MixerViewController.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/SynthesisViewController.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/ModWheel.h"
#include "gui/widgets/PitchBender.h"
#include "parameters/EventsMap.h"
#include "parameters/ParameterIds.h"
#include "presets/PresetCollection.h"

namespace
{
const char* const viewPanelNames[] = { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" };
const char* const viewButtonNames[] = { "SelectViewSynthButton", "SelectViewFMMButton", "SelectViewMixerButton" };

// The preset kinds in the order of the browser windows, with each window's
// size with and without the on-screen keyboard.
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

// GUI event ids of the skin's actions.
namespace Event
{
constexpr int firstView = 0, lastView = 2;
constexpr int firstSelectLayer = 3, lastSelectLayer = 10;
constexpr int previousTimbre = 53, nextTimbre = 54, browseTimbres = 55, saveTimbre = 56, saveTimbreAs = 57;
constexpr int copyTimbre = 58, pasteTimbre = 59;
constexpr int previousArpe = 60, browseArpe = 62, saveArpeAs = 64;
constexpr int copyArpe = 65, pasteArpe = 66;
constexpr int firstFx1Preset = 67, firstFx2Preset = 72, lastFx2Preset = 76;
constexpr int globalPresetSettings = 77, timbrePresetSettings = 78;
} // namespace Event

constexpr int clipboardTimeoutMs = 3000;
constexpr int alertYes = 2;
constexpr int keyboardRowsPerColumn = 20, noKeyboardRowsPerColumn = 12;
constexpr int noKeyboardWindowHeight = 426;

} // namespace

const int TessaronEditor::followedParameters[12] = { ParameterId::midiChannel,    ParameterId::zoneLearn,
                                                     ParameterId::insertEffect,   ParameterId::selectedLayer,
                                                     ParameterId::lfo1Sync,       ParameterId::lfo2Sync,
                                                     ParameterId::arpeLength,     ParameterId::polyphonyVoices,
                                                     ParameterId::unisonoVoices,  ParameterId::fx2DelayTimeJoinChannels,
                                                     ParameterId::vowelVocalType, ParameterId::timbrePresetName };

TessaronEditor::TessaronEditor (Tessaron* owner) : BasePluginEditor (owner), processor (owner)
{
    if (processor != nullptr)
    {
        installWindow = std::make_unique<InstallFactoryPresetsWindow> (*processor);
        if (auto* about = getAboutWindow())
            about->setSize (550, 400);
        createBrowserWindows();
    }
    {
        SkinWidgetIndex widgets (*this);
        findWidgets (widgets);
        synthesisController = std::make_unique<SynthesisViewController> (*this, processor, widgets);
        arpeggiatorController = std::make_unique<ArpeggiatorController> (*this, processor, widgets);
        mixerController = std::make_unique<MixerViewController> (*this, processor, widgets);
        matrixController = std::make_unique<MatrixViewController> (*this, processor, widgets);
        numFoundWidgets = widgets.getNumFound();
    }

    for (auto* b : layerPadlockButtons)
        if (b != nullptr)
            b->juce::Button::addListener (this);
    for (auto* d : layerPresetNames)
        if (d != nullptr)
            d->addDisplayListener (this);
    for (auto* d :
         { globalPresetNameDisplay, timbreNameDisplay, arpePresetNameDisplay, fx1PresetNameDisplay, fx2PresetNameDisplay })
        if (d != nullptr)
            d->addDisplayListener (this);
    if (processor != nullptr)
    {
        for (int index : followedParameters)
            processor->parameterManager.addAsyncListener (index, this);
        for (int layer = 0; layer < numLayers; ++layer)
            processor->getLayerPadlock (layer).addListener (this);
        processor->addListener (static_cast<Tessaron::Listener*> (this));
    }

    selectView (synthesisView);

    if (auto* page = getHostParametersPage(); page != nullptr && processor != nullptr)
    {
        page->getList().setParameterMenu (ParameterChoiceMenus::createHostParameterMenu (processor->parameterManager));
        page->setRowsPerColumn (keyboardRowsPerColumn);
    }

    if (processor != nullptr)
    {
        // The synthesizer's own option pages join the base editor's two, and
        // the two preset settings windows wait hidden for their skin buttons.
        optionsPages = std::make_unique<TessaronOptionsPages> (*processor);
        optionsPages->insertInto (*this);
        globalSettingsWindow = std::make_unique<GlobalPresetSettingsComponent> (*processor);
        globalSettingsWindow->setTitle (GlobalPresetSettingsComponent::windowTitle);
        globalSettingsWindow->setSize (GlobalPresetSettingsComponent::windowWidth, GlobalPresetSettingsComponent::windowHeight);
        addChildComponent (*globalSettingsWindow);
        timbreSettingsWindow = std::make_unique<TimbrePresetSettingsComponent> (*processor);
        timbreSettingsWindow->setTitle (TimbrePresetSettingsComponent::windowTitle);
        timbreSettingsWindow->setSize (TimbrePresetSettingsComponent::windowWidth, TimbrePresetSettingsComponent::windowHeight);
        addChildComponent (*timbreSettingsWindow);
    }

    if (processor != nullptr && ! processor->hasPresetFiles())
    {
        addChildComponent (*installWindow);
        installWindow->show();
    }

    // The skin shows both bottom panels; the keyboard setting decides on
    // the first showing which one stays.
    ViewController::setVisibleIf (bottomPanelNoKeyboard, false);

    // Every dependent widget starts from the current values.
    if (processor != nullptr)
        for (int index : followedParameters)
            if (auto* p = parameterAt (index))
                parameterChanged (p);
    for (int layer = 0; layer < numLayers; ++layer)
        if (processor != nullptr)
            padlockChanged (&processor->getLayerPadlock (layer));
}

std::unique_ptr<juce::Component> TessaronEditor::create (BasePlugin& processor)
{
    auto* synthesizer = dynamic_cast<Tessaron*> (&processor);
    if (synthesizer == nullptr)
        return nullptr;
    return prepareForProcessor (std::make_unique<TessaronEditor> (synthesizer));
}

TessaronEditor::~TessaronEditor()
{
    stopRefresh();
    for (auto* b : layerPadlockButtons)
        if (b != nullptr)
            b->removeListener (this);
    if (processor != nullptr)
    {
        for (int index : followedParameters)
            processor->parameterManager.removeAsyncListener (index, this);
        for (int layer = 0; layer < numLayers; ++layer)
            processor->getLayerPadlock (layer).removeListener (this);
        processor->removeListener (static_cast<Tessaron::Listener*> (this));
    }
    timbrePasteAlert.reset();
    arpePasteAlert.reset();
    clipboardTimbre.reset();
    clipboardArpe.reset();
    for (auto& window : browserWindows)
        window.reset();
    installWindow.reset();
    globalSettingsWindow.reset();
    timbreSettingsWindow.reset();
    optionsPages.reset();
}

//==============================================================================
std::array<ViewController*, 4> TessaronEditor::controllers() const noexcept
{
    return { synthesisController.get(), arpeggiatorController.get(), mixerController.get(), matrixController.get() };
}

void TessaronEditor::findWidgets (SkinWidgetIndex& widgets)
{
    for (size_t i = 0; i < 3; ++i)
        viewPanels[i] = widgets.find<GFXPanel> (viewPanelNames[i]);
    viewButtons[synthesisView] = widgets.find<GFXMultiStateButton> ("SelectViewSynthButton");
    viewButtons[mixerView] = widgets.find<GFXMultiStateButton> ("SelectViewMixerButton");
    viewButtons[matrixView] = widgets.find<GFXMultiStateButton> ("SelectViewFMMButton");
    widgets.findNumbered (layerSelectButtons, "Layer", "SelectButton");
    widgets.findNumbered (layerPadlockButtons, "Layer", "PadlockButton");
    bottomPanel = widgets.find<GFXPanel> ("BottomPanel");
    bottomPanelNoKeyboard = widgets.find<GFXPanel> ("BottomPanelNoKeyboard");
    keyboard = widgets.find<ImageMidiKeyboard> ("Keyboard");
    pitchBender = widgets.find<PitchBender> ("PitchBender");
    modWheel = widgets.find<ModWheel> ("ModWheel");
    globalPresetNameDisplay = widgets.find<GFXDisplay> ("GlobalPresetNameDisplay");
    timbreNameDisplay = widgets.find<GFXDisplay> ("TimbreNameDisplay");
    arpePresetNameDisplay = widgets.find<GFXDisplay> ("ArpePresetNameDisplay");
    fx1PresetNameDisplay = widgets.find<GFXDisplay> ("FX1PresetNameDisplay");
    fx2PresetNameDisplay = widgets.find<GFXDisplay> ("FX2PresetNameDisplay");
    widgets.findNumbered (layerPresetNames, "Layer", "PresetName");
}

//==============================================================================
Parameter* TessaronEditor::parameterAt (int index) const
{
    return processor != nullptr ? processor->parameterManager.getParameter (index) : nullptr;
}

int TessaronEditor::parameterValue (int index) const
{
    auto* p = parameterAt (index);
    return p != nullptr ? p->getIntValue() : 0;
}

void TessaronEditor::setParameter (int index, int value)
{
    if (processor != nullptr)
        processor->parameterManager.setIntValue (index, value);
}

void TessaronEditor::showStatus (const juce::String& text, int priority, int timeoutMs)
{
    getStatusBar().setText (text, priority, timeoutMs);
}

void TessaronEditor::showWindow (juce::Component* window)
{
    if (auto* modal = dynamic_cast<ModalComponent*> (window))
    {
        if (modal->getParentComponent() != this)
            addChildComponent (*modal);
        modal->show();
    }
}

void TessaronEditor::createBrowserWindows()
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
        addChildComponent (*window);
        window->setTitle (collection->getName());
        window->setSize (browserKinds[k].width, browserKinds[k].height);
        window->resetBrowser();
        browserWindows[k] = std::move (window);
    }
    browsePresetsWindow = browserWindows[presetsWindow].get();
}

PresetBrowserWindow* TessaronEditor::getBrowserWindow (const juce::String& kind) const
{
    for (size_t k = 0; k < browserWindows.size(); ++k)
        if (kind == browserKinds[k].name)
            return browserWindows[k].get();
    return nullptr;
}

void TessaronEditor::showCurrentPresetInBrowser (PresetBrowserWindow* window)
{
    if (window == nullptr || processor == nullptr)
        return;
    auto* collection = window->getCollection();
    window->setCurrentPresetPath (processor->isDefaultPresetCurrent (collection) ? processor->getPresetFolder (collection)
                                                                                 : processor->getPresetFile (collection));
}

// Preset stepping, saving and browsing of the five kinds; false for other ids.
bool TessaronEditor::presetEvent (int uid)
{
    using namespace Event;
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
        case 0: selectPreviousPreset (kind); break;
        case 1: selectNextPreset (kind); break;
        case 2:
            if (auto* window = getBrowserWindow (kind))
            {
                if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (window))
                    layered->updateLayerButtons();
                showWindow (window);
            }
            break;
        case 3: savePreset (kind); break;
        case 4: savePresetAs (kind); break;
        default: break;
    }
    return true;
}

//==============================================================================
void TessaronEditor::selectView (int view)
{
    currentView = juce::jlimit (0, 2, view);
    for (int i = 0; i < 3; ++i)
    {
        ViewController::setVisibleIf (viewPanels[(size_t) i], i == currentView);
        ViewController::setButtonState (viewButtons[(size_t) i], i == currentView ? 1 : 0);
    }
    refresh();
}

void TessaronEditor::eventFired (GUIController* c, int uid)
{
    using namespace Event;
    for (auto* controller : controllers())
        if (controller->eventFired (c, uid))
            return;
    if (uid >= firstView && uid <= lastView)
        selectView (uid);
    else if (uid >= firstSelectLayer && uid <= lastSelectLayer)
        setParameter (ParameterId::selectedLayer, uid - 2);
    else if (uid == Event::copyTimbre)
        copyTimbre();
    else if (uid == Event::pasteTimbre)
        pasteTimbre();
    else if (uid == copyArpe)
        copyArpePreset();
    else if (uid == pasteArpe)
        pasteArpePreset();
    else if (presetEvent (uid))
    {}
    else if (uid == globalPresetSettings || uid == timbrePresetSettings)
    {
        if (uid == globalPresetSettings && globalSettingsWindow != nullptr)
            globalSettingsWindow->show();
        else if (uid == timbrePresetSettings && timbreSettingsWindow != nullptr)
        {
            timbreSettingsWindow->updateFromProcessor();
            timbreSettingsWindow->show();
        }
    }
    else
        BasePluginEditor::eventFired (c, uid);
}

void TessaronEditor::controllerValueChanged (GUIController* c)
{
    // A layer control is bound to the template: learning and the readout
    // name the edited layer's own parameter instead.
    auto* p = c != nullptr ? c->getParameter() : nullptr;
    const int index = p != nullptr ? p->getIndex() : -1;
    auto* own = processor != nullptr && LayerParameterLayout::templateIndices.contains (index)
                    ? parameterAt (LayerParameterLayout::indexOfCopy (processor->getEditedLayer(), index))
                    : nullptr;
    if (own == nullptr)
    {
        parameterTouched (p);
        return;
    }
    if (own->isAutomatable() && processor->midiControl->isLearning())
        processor->midiControl->selectLearnParameter (own);
    const auto text = processor->getParameterDisplayText (own->getIndex());
    if (text.isNotEmpty())
        showStatus (own->getName() + ": " + text, mouseValuePriority, valueTextTimeoutMs);
}

//==============================================================================
void TessaronEditor::parameterChanged (Parameter* p)
{
    if (p == nullptr || processor == nullptr)
        return;
    const int value = p->getIntValue();
    switch (p->getIndex())
    {
        case ParameterId::midiChannel: setKeyboardMidiChannel (value); break;
        case ParameterId::selectedLayer:
            for (int n = 1; n <= numLayers; ++n)
                ViewController::setButtonState (layerSelectButtons[(size_t) n - 1], n == value ? 1 : 0);
            for (auto* window : { browserWindows[timbresWindow].get(), browserWindows[arpeWindow].get() })
                if (auto* layered = dynamic_cast<ArpePresetBrowserComponent*> (window))
                {
                    layered->updateLayerButtons();
                    showCurrentPresetInBrowser (layered);
                }
            setKeyboardMidiChannel (
                parameterValue (LayerParameterLayout::indexOfCopy (processor->getEditedLayer(), ParameterId::midiChannel)));
            break;
        default: break;
    }
    for (auto* controller : controllers())
        controller->parameterChanged (*p);
}

void TessaronEditor::setKeyboardMidiChannel (int channel)
{
    if (keyboard != nullptr)
    {
        keyboard->setMidiChannel (juce::jlimit (1, 16, channel == 0 ? 1 : channel));
        keyboard->setMidiChannelsToDisplay (channel == 0 ? 0xffff : 1 << (juce::jlimit (1, 16, channel) - 1));
    }
    updatePitchBenderAndModWheel();
}

void TessaronEditor::updatePitchBenderAndModWheel()
{
    if (processor == nullptr)
        return;
    auto& matrix = processor->getMatrix (processor->getEditedLayer());
    float modulation = 0.0f, bend = 0.0f;
    {
        const juce::ScopedLock sl (matrix.getLock());
        modulation = matrix.getSourceValue (0);
        bend = matrix.getSourceValue (2);
    }
    if (modWheel != nullptr && ! modWheel->isDragging())
        modWheel->setValue (modulation, juce::dontSendNotification);
    if (pitchBender != nullptr && ! pitchBender->isDragging())
        pitchBender->setValue (bend, juce::dontSendNotification);
}

void TessaronEditor::pitchBendChanged() { wheelsPending.store (true); }

//==============================================================================
void TessaronEditor::refresh()
{
    BasePluginEditor::refresh();
    if (processor == nullptr)
        return;
    for (auto* controller : controllers())
        if (controller->getView() == currentView)
            controller->refresh();
    if (wheelsPending.exchange (false))
        updatePitchBenderAndModWheel();
}

//==============================================================================
void TessaronEditor::visibilityChanged()
{
    BasePluginEditor::visibilityChanged();
    if (isVisible())
        applyKeyboardLayout();
}

void TessaronEditor::applyKeyboardLayout()
{
    if (bottomPanel == nullptr || bottomPanelNoKeyboard == nullptr || processor == nullptr)
        return;
    const bool showKeyboard = processor->keyboardVisible;
    if (showKeyboard == bottomPanel->isVisible())
        return;
    bottomPanel->setVisible (showKeyboard);
    bottomPanelNoKeyboard->setVisible (! showKeyboard);
    const auto& shown = showKeyboard ? *bottomPanel : *bottomPanelNoKeyboard;
    setEditorSize (getWidth(), shown.getBottom());

    // Without the keyboard every window must fit the lower editor.
    const auto resize = [showKeyboard] (juce::Component* window, int width, int height) {
        if (window != nullptr)
            window->setSize (width, showKeyboard ? height : noKeyboardWindowHeight);
    };
    resize (&getOptionsWindow(), getOptionsWindow().getWidth(), 600);
    for (size_t k = 0; k < browserWindows.size(); ++k)
        resize (browserWindows[k].get(), browserKinds[k].width, browserKinds[k].height);
    if (auto* page = getHostParametersPage())
        page->setRowsPerColumn (showKeyboard ? keyboardRowsPerColumn : noKeyboardRowsPerColumn);
}

//==============================================================================
void TessaronEditor::buttonClicked (juce::Button* b)
{
    if (processor == nullptr)
        return;
    for (int layer = 0; layer < numLayers; ++layer)
        if (b == layerPadlockButtons[(size_t) layer])
            processor->getLayerPadlock (layer).toggleLocked();
}

void TessaronEditor::padlockChanged (ParameterPadlock* padlock)
{
    if (processor == nullptr)
        return;
    for (int layer = 0; layer < numLayers; ++layer)
        if (padlock == &processor->getLayerPadlock (layer))
        {
            ViewController::setButtonState (layerPadlockButtons[(size_t) layer], padlock->isLocked() ? 1 : 0);
            return;
        }
}

void TessaronEditor::displayTextChanged (GFXDisplay* display)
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
    for (int n = 1; n <= numLayers; ++n)
        if (display == layerPresetNames[(size_t) n - 1])
            index = LayerParameterLayout::indexOfCopy (n - 1, ParameterId::timbrePresetName);
    if (index >= 0)
        processor->parameterManager.setTextValue (index, display->getText());
}

//==============================================================================
void TessaronEditor::copyTimbre()
{
    if (processor == nullptr)
        return;
    clipboardTimbre = processor->createTimbrePreset (processor->getEditedLayer());
    showStatus ("Timbre copied to clipboard", clipboardPriority, clipboardTimeoutMs);
}

void TessaronEditor::copyArpePreset()
{
    if (processor == nullptr)
        return;
    clipboardArpe = processor->createArpePreset (processor->getEditedLayer());
    showStatus ("Arpe copied to clipboard", clipboardPriority, clipboardTimeoutMs);
}

void TessaronEditor::pasteTimbre()
{
    if (clipboardTimbre == nullptr)
        showStatus ("Clipboard is empty", clipboardPriority, clipboardTimeoutMs);
    else
        askToPaste (timbrePasteAlert, "Do you really want to paste timbre from clipboard?");
}

void TessaronEditor::pasteArpePreset()
{
    if (clipboardArpe == nullptr)
        showStatus ("Clipboard is empty", clipboardPriority, clipboardTimeoutMs);
    else
        askToPaste (arpePasteAlert, "Do you really want to paste arpe preset from clipboard?");
}

void TessaronEditor::askToPaste (std::unique_ptr<Trelvik::AlertWindow>& slot, const juce::String& message)
{
    slot = Trelvik::AlertWindow::createYesNoAlert (processor->getPluginName(), message, this);
    addChildComponent (*slot);
    slot->sendLookAndFeelChange();
    slot->show();
}

void TessaronEditor::alertWindowResult (Trelvik::AlertWindow* alert, int result)
{
    const bool pasteAlert = alert != nullptr && (alert == timbrePasteAlert.get() || alert == arpePasteAlert.get());
    if (! pasteAlert)
    {
        BasePluginEditor::alertWindowResult (alert, result);
        return;
    }
    if (processor == nullptr || result != alertYes)
        return;
    const int layer = processor->getEditedLayer();
    if (alert == timbrePasteAlert.get() && clipboardTimbre != nullptr)
    {
        processor->applyTimbrePreset (layer, *clipboardTimbre);
        showStatus ("Timbre pasted from clipboard", clipboardPriority, clipboardTimeoutMs);
    }
    else if (alert == arpePasteAlert.get() && clipboardArpe != nullptr)
    {
        processor->applyArpePreset (layer, *clipboardArpe);
        showStatus ("Arpe pasted from clipboard", clipboardPriority, clipboardTimeoutMs);
    }
}
