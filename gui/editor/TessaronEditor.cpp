/*
 * Builds the editor around the skin and passes events, parameter changes and refreshes on to the
 * view controllers. The constructor finds the widgets, makes the controllers, registers the
 * listeners and then replays the current values, so that start-up and later changes share the same
 * code. User actions set parameters or padlocks, and the widgets are updated from parameterChanged
 * and padlockChanged. Wheel movements only raise the flag wheelsPending, which refresh() collects.
 * Without a processor the controllers still exist, but most methods return early.
 */
#include "gui/editor/TessaronEditor.h"
#include "gui/browsers/HostParametersComponent.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/editor/ArpeggiatorController.h"
#include "gui/editor/MatrixViewController.h"
#include "gui/editor/MixerViewController.h"
#include "gui/editor/PresetController.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/SynthesisViewController.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/ModWheel.h"
#include "gui/widgets/PitchBender.h"
#include "parameters/EventIds.h"
#include "parameters/ParameterIds.h"

namespace
{
// In the order of the View enum, because findWidgets stores each panel at its position here.
const char* const viewPanelNames[] = { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" };
const char* const viewButtonNames[] = { "SelectViewSynthButton", "SelectViewFMMButton", "SelectViewMixerButton" };

// GUI event ids of the skin's actions.
namespace Event
{
// The three view events must follow the order of View and the layer events must be consecutive:
// eventFired subtracts the first id to get the view or layer.
constexpr int firstView = EventId::selectSynthesisView, lastView = EventId::selectMixerView;
constexpr int firstSelectLayer = EventId::selectLayer1, lastSelectLayer = EventId::selectLayer8;
} // namespace Event

constexpr int keyboardRowsPerColumn = 20, noKeyboardRowsPerColumn = 12;
// The six option pages and their tabs fit 800 pixels: a layout switch gives
// the options window that width, as the base editor first made it.
constexpr int optionsWindowWidth = 800, optionsWindowHeight = 600;

} // namespace

// The constructor registers for these, replays them once and the destructor unregisters them. A
// parameter handled in a controller's parameterChanged has to be listed here to reach it by this
// route.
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
        // Made with every processor but added to the editor further down, and only if there are no
        // preset files.
        installWindow = std::make_unique<InstallFactoryPresetsWindow> (*processor);
        if (auto* about = getAboutWindow())
            about->setSize (550, 400);
    }
    {
        // The index lives only in this block, so the controllers must fetch their widgets while
        // being constructed and keep no reference to it.
        SkinWidgetIndex widgets (*this);
        // The preset windows come first among the editor's own windows.
        presetController = std::make_unique<PresetController> (*this, processor, widgets);
        browsePresetsWindow = presetController->getBrowserWindow (PresetKind::global);
        findWidgets (widgets);
        synthesisController = std::make_unique<SynthesisViewController> (*this, processor, widgets);
        arpeggiatorController = std::make_unique<ArpeggiatorController> (*this, processor, widgets);
        mixerController = std::make_unique<MixerViewController> (*this, processor, widgets);
        matrixController = std::make_unique<MatrixViewController> (*this, processor, widgets);
        // Read last, since each successful lookup by the editor or a controller raises the count.
        numFoundWidgets = widgets.getNumFound();
    }

    for (auto* b : layerPadlockButtons)
        if (b != nullptr)
            b->juce::Button::addListener (this);
    if (processor != nullptr)
    {
        // Registered only after the controllers exist, because parameterChanged calls all five
        // without a null check.
        for (int index : followedParameters)
            processor->parameterManager.addAsyncListener (index, this);
        for (int layer = 0; layer < numLayers; ++layer)
            processor->getLayerPadlock (layer).addListener (this);
        processor->addListener (static_cast<Tessaron::Listener*> (this));
    }

    // This also runs refresh(), which goes through the controllers, so it cannot move above their
    // creation.
    selectView (synthesisView);

    if (auto* page = getHostParametersPage(); page != nullptr && processor != nullptr)
    {
        page->getList().setParameterMenu (ParameterChoiceMenus::createHostParameterMenu (processor->parameterManager));
        page->setRowsPerColumn (keyboardRowsPerColumn);
    }

    if (processor != nullptr)
    {
        // The synthesizer's own option pages join the base editor's two.
        optionsPages = std::make_unique<TessaronOptionsPages> (*processor);
        // This widens the options window by 100 pixels; applyKeyboardLayout later sets a fixed
        // width when it switches the layout.
        optionsPages->insertInto (*this);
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
    // The padlocks are no parameters, so their buttons need a replay of their own.
    for (int layer = 0; layer < numLayers; ++layer)
        if (processor != nullptr)
            padlockChanged (&processor->getLayerPadlock (layer));
}

std::unique_ptr<juce::Component> TessaronEditor::create (BasePlugin& processor)
{
    // The cast decides whether this editor fits: another kind of plug-in gets null, not an editor
    // without a processor.
    auto* synthesizer = dynamic_cast<Tessaron*> (&processor);
    if (synthesizer == nullptr)
        return nullptr;
    return prepareForProcessor (std::make_unique<TessaronEditor> (synthesizer));
}

TessaronEditor::~TessaronEditor()
{
    // Refreshing has to stop first, as refresh() uses the controllers that are taken down below.
    stopRefresh();
    for (auto* b : layerPadlockButtons)
        if (b != nullptr)
            b->removeListener (this);
    if (processor != nullptr)
    {
        // Mirrors the registrations in the constructor; the processor must not keep pointers to an
        // editor that is gone.
        for (int index : followedParameters)
            processor->parameterManager.removeAsyncListener (index, this);
        for (int layer = 0; layer < numLayers; ++layer)
            processor->getLayerPadlock (layer).removeListener (this);
        processor->removeListener (static_cast<Tessaron::Listener*> (this));
    }
    // From here controllers() contains a null entry, so no event, parameter change or refresh may
    // be passed on any more.
    presetController.reset();
    installWindow.reset();
    optionsPages.reset();
}

//==============================================================================
std::array<ViewController*, 5> TessaronEditor::controllers() const noexcept
{
    // The order matters for events: eventFired stops at the first controller that accepts one. No
    // entry is null between the constructor's widget block and the destructor.
    return { synthesisController.get(), arpeggiatorController.get(), mixerController.get(), matrixController.get(),
             presetController.get() };
}

void TessaronEditor::findWidgets (SkinWidgetIndex& widgets)
{
    for (size_t i = 0; i < 3; ++i)
        viewPanels[i] = widgets.find<GFXPanel> (viewPanelNames[i]);
    // Indexed by View, so that selectView can use one number for a panel and its button.
    viewButtons[synthesisView] = widgets.find<GFXMultiStateButton> ("SelectViewSynthButton");
    viewButtons[mixerView] = widgets.find<GFXMultiStateButton> ("SelectViewMixerButton");
    viewButtons[matrixView] = widgets.find<GFXMultiStateButton> ("SelectViewFMMButton");
    // Array index 0 holds "Layer1SelectButton", index 7 "Layer8SelectButton".
    widgets.findNumbered (layerSelectButtons, "Layer", "SelectButton");
    widgets.findNumbered (layerPadlockButtons, "Layer", "PadlockButton");
    bottomPanel = widgets.find<GFXPanel> ("BottomPanel");
    bottomPanelNoKeyboard = widgets.find<GFXPanel> ("BottomPanelNoKeyboard");
    keyboard = widgets.find<ImageMidiKeyboard> ("Keyboard");
    pitchBender = widgets.find<PitchBender> ("PitchBender");
    modWheel = widgets.find<ModWheel> ("ModWheel");
}

//==============================================================================
Parameter* TessaronEditor::parameterAt (int index) const
{
    return processor != nullptr ? processor->parameterManager.getParameter (index) : nullptr;
}

int TessaronEditor::parameterValue (int index) const
{
    auto* p = parameterAt (index);
    // A missing parameter reads as 0, which callers cannot tell from a real value of 0.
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

//==============================================================================
void TessaronEditor::selectView (int view)
{
    // Values out of range are clamped, not refused: 5 selects the mixer, -1 the synthesis view.
    currentView = juce::jlimit (0, 2, view);
    for (int i = 0; i < 3; ++i)
    {
        ViewController::setVisibleIf (viewPanels[(size_t) i], i == currentView);
        ViewController::setButtonState (viewButtons[(size_t) i], i == currentView ? 1 : 0);
    }
    // Brings the newly shown view up to date at once and reports its lamps in place of the
    // previous view's.
    refresh();
}

void TessaronEditor::eventFired (GUIController* c, int uid)
{
    using namespace Event;
    // Controllers are asked before the editor's own events, and the base editor gets what nobody
    // here claimed.
    for (auto* controller : controllers())
        if (controller->eventFired (c, uid))
            return;
    // The second view event gives 1, the matrix view. Layers are numbered from 1 in the parameter,
    // hence the + 1 in the branch below.
    if (uid >= firstView && uid <= lastView)
        selectView (uid - firstView);
    else if (uid >= firstSelectLayer && uid <= lastSelectLayer)
        setParameter (ParameterId::selectedLayer, uid - firstSelectLayer + 1);
    else
        BasePluginEditor::eventFired (c, uid);
}

void TessaronEditor::controllerValueChanged (GUIController* c)
{
    // A layer control is bound to the template: learning and the readout
    // name the edited layer's own parameter instead.
    auto* p = c != nullptr ? c->getParameter() : nullptr;
    const int index = p != nullptr ? p->getIndex() : -1;
    // Stays null without a processor, without a bound parameter, or when the parameter is not part
    // of the layer template; the touched parameter is then reported as it is.
    auto* own = processor != nullptr && LayerParameterLayout::templateIndices.contains (index)
                    ? parameterAt (LayerParameterLayout::indexOfCopy (processor->getEditedLayer(), index))
                    : nullptr;
    if (own == nullptr)
    {
        parameterTouched (p);
        return;
    }
    // Learning is pointed at the layer's copy, so the learned controller moves that layer and not
    // the template.
    if (own->isAutomatable() && processor->midiControl->isLearning())
        processor->midiControl->selectLearnParameter (own);
    // An empty text leaves the status bar as it was.
    const auto text = processor->getParameterDisplayText (own->getIndex());
    if (text.isNotEmpty())
        showStatus (own->getName() + ": " + text, mouseValuePriority, valueTextTimeoutMs);
}

//==============================================================================
void TessaronEditor::parameterChanged (Parameter* p)
{
    if (p == nullptr || processor == nullptr)
        return;
    // Automation, preset loads and learned controllers reach the editor here.
    wakeRefresh();
    const int value = p->getIntValue();
    switch (p->getIndex())
    {
        case ParameterId::midiChannel: setKeyboardMidiChannel (value); break;
        // The value counts from 1 and the buttons from 0: value 3 lights layerSelectButtons[2] and
        // turns the others off.
        case ParameterId::selectedLayer:
            for (int n = 1; n <= numLayers; ++n)
                ViewController::setButtonState (layerSelectButtons[(size_t) n - 1], n == value ? 1 : 0);
            // Another layer may have another MIDI channel, so the keyboard is set again from the
            // edited layer's copy.
            setKeyboardMidiChannel (
                parameterValue (LayerParameterLayout::indexOfCopy (processor->getEditedLayer(), ParameterId::midiChannel)));
            break;
        default: break;
    }
    // Controllers of hidden views are told too, so a view is already current when it is selected.
    for (auto* controller : controllers())
        controller->parameterChanged (*p);
}

void TessaronEditor::setKeyboardMidiChannel (int channel)
{
    if (keyboard != nullptr)
    {
        // Channel 0 plays on channel 1 but displays all sixteen. Otherwise both use the one
        // channel: 3 gives the mask 1 << 2, which is 4, and 20 is clamped to 16.
        keyboard->setMidiChannel (juce::jlimit (1, 16, channel == 0 ? 1 : channel));
        keyboard->setMidiChannelsToDisplay (channel == 0 ? 0xffff : 1 << (juce::jlimit (1, 16, channel) - 1));
    }
    // The wheels belong to the edited layer's matrix, so a layer change, which comes through here,
    // must update them as well.
    updatePitchBenderAndModWheel();
}

void TessaronEditor::updatePitchBenderAndModWheel()
{
    if (processor == nullptr)
        return;
    auto& matrix = processor->getMatrix (processor->getEditedLayer());
    float modulation = 0.0f, bend = 0.0f;
    {
        // The lock covers just the two reads, so that setting the widgets does not hold up other
        // users of the matrix.
        const juce::ScopedLock sl (matrix.getLock());
        modulation = matrix.getSourceValue (0);
        bend = matrix.getSourceValue (2);
    }
    // A wheel being dragged is left to the user. The silent update keeps a displayed value from
    // being sent back as if the user had moved the wheel.
    if (modWheel != nullptr && ! modWheel->isDragging())
        modWheel->setValue (modulation, juce::dontSendNotification);
    if (pitchBender != nullptr && ! pitchBender->isDragging())
        pitchBender->setValue (bend, juce::dontSendNotification);
}

// Touches no widget and takes no lock; several changes between two refreshes lead to a single
// update. Modulation wheel changes arrive here too.
void TessaronEditor::pitchBendChanged() { wheelsPending.store (true); }

//==============================================================================
void TessaronEditor::refresh()
{
    BasePluginEditor::refresh();
    if (processor == nullptr)
        return;
    uint32_t shownLamps = 0;
    // Several controllers may share the current view, so their lamp bits are combined.
    for (auto* controller : controllers())
        if (controller->getView() == currentView)
        {
            controller->refresh();
            shownLamps |= controller->getShownLfoLamps();
        }
    // Passed on even when it is 0, which replaces the lamps reported for an earlier view.
    processor->displayActivity.setShownLfoLamps (shownLamps);
    // Reading and clearing in one step means that a change arriving during the update raises the
    // flag again and is handled at the next refresh.
    if (wheelsPending.exchange (false))
        updatePitchBenderAndModWheel();
}

//==============================================================================
void TessaronEditor::visibilityChanged()
{
    BasePluginEditor::visibilityChanged();
    // The keyboard setting is applied on showing, when the constructor has finished and
    // presetController exists.
    if (isVisible())
        applyKeyboardLayout();
}

void TessaronEditor::applyKeyboardLayout()
{
    if (bottomPanel == nullptr || bottomPanelNoKeyboard == nullptr || processor == nullptr)
        return;
    const bool showKeyboard = processor->keyboardVisible;
    // The keyboard panel's own visibility records the current layout, so showing the editor again
    // with the same setting resizes nothing.
    if (showKeyboard == bottomPanel->isVisible())
        return;
    bottomPanel->setVisible (showKeyboard);
    bottomPanelNoKeyboard->setVisible (! showKeyboard);
    const auto& shown = showKeyboard ? *bottomPanel : *bottomPanelNoKeyboard;
    // The editor ends at the bottom edge of the panel now shown; its width is kept.
    setEditorSize (getWidth(), shown.getBottom());

    // The options window becomes 800 by 600 with the keyboard and 800 by 426 without it.
    getOptionsWindow().setSize (optionsWindowWidth, showKeyboard ? optionsWindowHeight : noKeyboardWindowHeight);
    presetController->fitWindows (showKeyboard);
    if (auto* page = getHostParametersPage())
        page->setRowsPerColumn (showKeyboard ? keyboardRowsPerColumn : noKeyboardRowsPerColumn);
}

//==============================================================================
void TessaronEditor::buttonClicked (juce::Button* b)
{
    if (processor == nullptr)
        return;
    // Only the padlock is toggled here; the button's state is set in padlockChanged, from the
    // padlock itself.
    for (int layer = 0; layer < numLayers; ++layer)
        if (b == layerPadlockButtons[(size_t) layer])
            processor->getLayerPadlock (layer).toggleLocked();
}

void TessaronEditor::padlockChanged (ParameterPadlock* padlock)
{
    if (processor == nullptr)
        return;
    // The padlock is recognized by its address, which gives the layer and thus the button; one
    // that belongs to no layer is ignored.
    for (int layer = 0; layer < numLayers; ++layer)
        if (padlock == &processor->getLayerPadlock (layer))
        {
            ViewController::setButtonState (layerPadlockButtons[(size_t) layer], padlock->isLocked() ? 1 : 0);
            return;
        }
}

//==============================================================================
void TessaronEditor::alertWindowResult (Trelvik::AlertWindow* alert, int result)
{
    // The presets' controller sees the result first and returns false for an alert it does not
    // handle, which then goes to the base editor.
    if (! presetController->alertWindowResult (alert, result))
        BasePluginEditor::alertWindowResult (alert, result);
}
