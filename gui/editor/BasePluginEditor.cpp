#include "gui/editor/BasePluginEditor.h"
#include "gui/dialogs/FileChooserLauncher.h"

#include "gui/browsers/HostParametersComponent.h"
#include "gui/browsers/MidiControlComponent.h"
#include "gui/browsers/ModulationMatrixComponent.h"
#include "gui/dialogs/AboutWindow.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/dialogs/StatusBar.h"
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXButton.h"
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/ImageStrip.h"
#include "gui/widgets/RepaintWatch.h"
#include "gui/widgets/WidgetRegistry.h"
#include "parameters/BoolParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/EventIds.h"
#include "parameters/EventsMap.h"
#include "parameters/IntParameter.h"
#include "parameters/ParameterIds.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"
#include "processor/BasePlugin.h"
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
constexpr int initialWidth = 1024;
constexpr int initialHeight = 800;
constexpr int tooltipDelayMs = 850;
const juce::Colour optionsTabColour (0xffc5c5c5);

// The framework's keyboards follow their key state on a 20 Hz timer they
// start in their constructor, and its tooltip window watches the mouse on one
// of its own, both behind a private base; only an explicit cast (one that
// ignores access, with a defined result) reaches them. Their timers stay
// stopped and the editor's refresh runs their ticks, so an untouched editor
// wakes the message thread for its refresh alone. The first tick after a
// pause catches up with every change made meanwhile.
juce::Timer& frameworkTimerOf (juce::Component& c)
{
    if (auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*> (&c))
        return (juce::Timer&) *keyboard;
    return (juce::Timer&) static_cast<juce::TooltipWindow&> (c);
}

// The framework shows a tip only while a window of this process holds the
// keyboard focus, which a plug-in's window inside a host rarely does (and ours
// gives back to the host): the editor's tips leave that test out.
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component& c) override
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return {};
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c);
            client != nullptr && ! c.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
        return {};
    }
};

// The tooltip window's own period is 123 ms: every fifth refresh.
constexpr int tooltipTickRefreshes = 5;

// Whether c lies in root's tree, and whether it shows there: one walk up.
struct Place
{
    bool inside = false, shown = false;
};
Place placeWithin (const juce::Component& c, const juce::Component& root)
{
    bool shown = true;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p == &root)
            return { true, shown };
        shown = shown && p->isVisible();
    }
    return {};
}

void pauseTickingWidgets (juce::Component& root, juce::Component& parent, bool pause,
                          std::vector<juce::Component::SafePointer<juce::Component>>& keyboards)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* blinker = dynamic_cast<BlinkingComponent*> (child))
            blinker->setBlinkingPaused (pause || ! placeWithin (*child, root).shown);
        if (auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*> (child))
        {
            frameworkTimerOf (*keyboard).stopTimer();
            if (! pause)
                keyboards.emplace_back (keyboard);
        }
        pauseTickingWidgets (root, *child, pause, keyboards);
    }
}

// The skin tags that may stand directly under the root; the others exist
// only inside panels.
bool isTopLevelTag (const juce::String& tag)
{
    static const char* const tags[] = {
        "Knob",    "Switch",       "Animation", "Button", "ToggleButton",   "MultiStateButton",
        "Display", "DisplayFloat", "Rocker",    "Panel",  "NumericDisplay", "PatternNumberDisplay"
    };
    for (auto* t : tags)
        if (tag.equalsIgnoreCase (t))
            return true;
    return false;
}
} // namespace

BasePluginEditor::BasePluginEditor (BasePlugin* owner) : processor (owner)
{
    registerWidgetKinds();
    setVisible (false);
    if (processor != nullptr)
    {
        // Map files are named after the plug-in: ".vkccmap" and ".vkhpmap".
        const auto shortName = processor->getShortName().toLowerCase();
        const auto midiMapExtension = "." + shortName + "ccmap";
        midiControlPage = std::make_unique<MidiControlComponent> (processor->midiControl.get(), midiMapExtension,
                                                                  BasePlugin::getFileWildcard (midiMapExtension));
        hostParametersPage = std::make_unique<HostParametersComponent> (processor);
    }
    setLookAndFeel (&lookAndFeel);

    statusBar = std::make_unique<StatusBar>();
    addAndMakeVisible (*statusBar);
    statusBar->lookAndFeelChanged();

    if (processor != nullptr)
    {
        aboutWindow = std::make_unique<AboutWindow> (processor);
        aboutWindow->setSize (640, 480);
        addChildComponent (*aboutWindow);
    }

    optionsWindow = std::make_unique<OptionsWindow>();
    optionsWindow->setTitle ("Options");
    optionsWindow->getTabbedComponent().addListener (this);
    optionsWindow->setSize (800, 600);
    addChildComponent (*optionsWindow);

    if (processor != nullptr)
    {
        // A subclass inserts its own pages between these two with insertOptionsPage.
        insertOptionsPage ("Parameters", hostParametersPage.get(), -1);
        const auto hostMapExtension = "." + processor->getShortName().toLowerCase() + "hpmap";
        hostParametersPage->extension = hostMapExtension;
        hostParametersPage->setFilePattern (BasePlugin::getFileWildcard (hostMapExtension));

        midiControlPage->getDefaultBox().addListener (this);
        processor->midiControl->addListener (this);
        insertOptionsPage ("Midi Control", midiControlPage.get(), -1);
        processor->parameterManager.addAsyncListenerToAll (this);
    }

    setEditorSize (initialWidth, initialHeight);
    skinLoaded = loadSkin ("skin.xml");

    midiLearnButton = dynamic_cast<GFXMultiStateButton*> (findControllerByName (this, "MidiLearnButton"));
    midiActivityLed = dynamic_cast<GFXAnimation*> (findControllerByName (this, "MidiActivityLed"));

    setCachedComponentImage (new RepaintWatch (*this, [this] {
        repaintAsked = true;
        if (refreshClock.isAsleep())
            wakeRefresh();
    }));
    addMouseListener (&inputWatch, true);
    addKeyListener (&inputWatch);
    if (processor != nullptr)
        refreshClock.setWakeDescriptor (processor->displayActivity.getDescriptor(),
                                        [this] { processor->displayActivity.drain(); });
}

BasePluginEditor::~BasePluginEditor()
{
    // Taking the children down asks for repaints; nobody hears them any more.
    setCachedComponentImage (nullptr);
    removeMouseListener (&inputWatch);
    removeKeyListener (&inputWatch);
    stopRefresh();
    if (processor != nullptr)
    {
        processor->midiControl->removeListener (this);
        processor->parameterManager.removeAsyncListenerFromAll (this);
        midiControlPage->getDefaultBox().removeListener (this);
    }
    optionsWindow->getTabbedComponent().removeListener (this);

    debugControls.clear();
    debugPanel.reset();
    statusBar.reset();
    dropTooltipWindow();
    genericControls.clear();
    overwriteAlert.reset();
    saveChangesAlert.reset();
    saveFailedAlert.reset();
    aboutWindow.reset();
    hostParametersPage.reset();
    midiControlPage.reset();
    optionsWindow.reset();
    {
        const juce::ScopedLock sl (controllersLock);
        controllers.clear();
    }
    for (int i = topLevelWidgets.size(); --i >= 0;)
        topLevelWidgets.remove (i);
    setLookAndFeel (nullptr);
}

//==============================================================================
bool BasePluginEditor::isGapAfterParameter (int) { return false; }

bool BasePluginEditor::isRowBreakAfterParameter (int) { return false; }

void BasePluginEditor::refresh()
{
    if (midiActivityLed == nullptr || processor == nullptr)
        return;
    // The audio thread raises the flag for every message; taking it here
    // relights the lamp and restarts its hold, so steady MIDI keeps it lit.
    if (processor->midiActivity.exchange (0) == 1)
    {
        midiActivityLed->setFrame (1);
        midiActivityLed->startTimer (midiLampHoldMs);
    }
}

bool BasePluginEditor::isStatusBarVisible() { return true; }

void BasePluginEditor::editorCreated() {}

std::unique_ptr<juce::Component> BasePluginEditor::prepareForProcessor (std::unique_ptr<BasePluginEditor> editor)
{
    if (editor != nullptr)
    {
        editor->createGenericControls();
        editor->editorCreated();
        editor->sendLookAndFeelChange();
        editor->updateTimersForVisibility();
    }
    return editor;
}

void BasePluginEditor::createDebugPanel()
{
    if (processor == nullptr)
        return;
    debugControls.clear();
    debugPanel = std::make_unique<GFXPanel> ("DebugPanel");
    debugPanel->setSize (600, 140);
    debugPanel->setTopLeftPosition (getWidth() - 610, getHeight() - 150);
    for (int n = 0; n < ParameterGroups::debugParameters.size(); ++n)
    {
        auto* knob = new GFXKnob ("Debug Knob " + juce::String (n));
        debugControls.add (knob);
        knob->setBounds (50 * n, 0, 40, 90);
        knob->addListener (this);
        bindGenericControl (*knob, processor->parameterManager.getParameter (ParameterGroups::debugParameters.first + n));
        debugPanel->addAndMakeVisible (*knob);

        auto* button = new GFXButton ("Debug Button " + juce::String (n));
        debugControls.add (button);
        button->setBounds (30 * n, 100, 20, 20);
        button->addAction ("onClick", EventId::firstDebugEvent + n, "Debug Event " + juce::String (n));
        button->addListener (this);
        debugPanel->addAndMakeVisible (*button);
    }
    addAndMakeVisible (*debugPanel);
    debugPanel->toFront (false);
}

//==============================================================================
void BasePluginEditor::registerWidgetKinds()
{
    // Without a processor there is no keyboard state to play into.
    WidgetRegistry::add ("MidiKeyboard",
                         [] (const juce::String& name, BasePluginEditor* editor) -> std::unique_ptr<GUIController> {
                             auto* processor = editor != nullptr ? editor->getProcessor() : nullptr;
                             if (processor == nullptr)
                                 return nullptr;
                             return std::make_unique<ImageMidiKeyboard> (processor->keyboardState,
                                                                         juce::MidiKeyboardComponent::horizontalKeyboard, name);
                         });
    // The editor attaches each layer's matrix once the skin is built.
    WidgetRegistry::add ("ModulationMatrix", [] (const juce::String& name, BasePluginEditor*) {
        return std::make_unique<ModulationMatrixComponent> (name);
    });
}

bool BasePluginEditor::loadSkin (const juce::String& resourceName)
{
    // Every instance builds its widgets from the process's one parse.
    const auto* root = loadSharedResourceXml (resourceName);
    if (root == nullptr)
        return false;
    createControllersFromXml (*root);
    return true;
}

void BasePluginEditor::createControllersFromXml (const juce::XmlElement& root)
{
    if (processor == nullptr || ! root.getTagName().equalsIgnoreCase ("PluginEditor"))
        return;

    auto backgroundName = XmlHelpers::getAttribute (root, "background");
    if (! XmlHelpers::hasAttribute (root, "background"))
        backgroundName = "Background.png";
    juce::Image image;
    if (loadResourceImage (backgroundName, image) && image.isValid())
    {
        background = image;
        setEditorSize (image.getWidth(), image.getHeight());
    }

    for (auto* element : root.getChildIterator())
    {
        if (! isTopLevelTag (element->getTagName()))
            continue;
        if (auto widget = GFXPanel::createWidget (element->getTagName(), XmlHelpers::getAttribute (*element, "name"), this))
            addTopLevelWidget (std::move (widget), *element);
    }

    for (int i = 0;; ++i)
    {
        GUIController* controller = nullptr;
        {
            const juce::ScopedLock sl (controllersLock);
            if (i >= controllers.size())
                break;
            controller = controllers.getUnchecked (i);
        }
        controller->addListener (this);
    }
}

void BasePluginEditor::addTopLevelWidget (std::unique_ptr<GUIController> widget, const juce::XmlElement& element)
{
    auto* controller = topLevelWidgets.add (widget.release());
    {
        const juce::ScopedLock sl (controllersLock);
        controllers.add (controller);
    }
    controller->loadFromXml (element, processor->parameterManager, processor->eventsMap, this);
    if (auto* p = controller->getParameter())
        controller->updateFromParameter (p);
    if (auto* component = dynamic_cast<juce::Component*> (controller))
    {
        component->setVisible (true);
        // Behind the status bar and the dialogs made before the skin.
        addChildComponent (component, 1);
    }
}

void BasePluginEditor::createGenericControls()
{
    if (skinLoaded || processor == nullptr)
        return;

    const int n = processor->getNumHostParameters();
    int columns = (getWidth() - 10) / 64;
    if (columns * 64 - 14 < getWidth() - 10)
        ++columns;

    int j = 0, y = 30;
    const auto newRow = [&] {
        j = 0;
        y += 120;
    };
    for (int i = 0; i < n; ++i)
    {
        if (auto* p = processor->parameterManager.getParameter (i))
        {
            GUIController* control = nullptr;
            if (dynamic_cast<BoolParameter*> (p) != nullptr)
                control = new GFXToggleButton (p->getName());
            else if (dynamic_cast<EnumParameter*> (p) != nullptr || dynamic_cast<IntParameter*> (p) != nullptr)
                control = new GFXSwitch (p->getName());
            else
                control = new GFXKnob (p->getName());
            genericControls.add (control);
            auto* component = dynamic_cast<juce::Component*> (control);
            component->setBounds (64 * j + 5, y, 50, 80);
            control->addListener (this);
            component->setVisible (true);
            addChildComponent (component, 1);
            bindGenericControl (*control, p);
            ++j;
        }
        if (isRowBreakAfterParameter (i))
            newRow();
        else
        {
            if (isGapAfterParameter (i))
                ++j;
            if (j >= columns)
                newRow();
        }
    }
}

void BasePluginEditor::bindGenericControl (GUIController& control, Parameter* p)
{
    if (p == nullptr)
        return;
    control.bindParameter (p);
    control.updateFromParameter (p);
}

juce::Component* BasePluginEditor::findControllerByName (juce::Component* root, const juce::String& name)
{
    if (root == nullptr)
        return nullptr;
    for (auto* child : root->getChildren())
        if (child->getName() == name)
            return child;
    for (auto* child : root->getChildren())
        if (auto* found = findControllerByName (child, name))
            return found;
    return nullptr;
}

namespace
{
void addSubtreeToNameIndex (juce::Component& parent, std::unordered_map<juce::String, juce::Component*>& index)
{
    // The search order of findControllerByName; the first of a name stays.
    for (auto* child : parent.getChildren())
        index.emplace (child->getName(), child);
    for (auto* child : parent.getChildren())
        addSubtreeToNameIndex (*child, index);
}
} // namespace

std::unordered_map<juce::String, juce::Component*> BasePluginEditor::indexControllersByName (juce::Component& root)
{
    std::unordered_map<juce::String, juce::Component*> index;
    addSubtreeToNameIndex (root, index);
    return index;
}

//==============================================================================
void BasePluginEditor::setEditorSize (int width, int height)
{
    contentHeight = height;
    const bool withBar = statusBar != nullptr && isStatusBarVisible();
    const int total = height + (withBar ? statusBar->getHeight() : 0);
    setBounds (getX(), getY(), width, total);
    if (withBar)
    {
        statusBar->setBounds (0, height, width, statusBar->getHeight());
        statusBar->toFront (false);
    }
    if (auto* parent = getParentComponent())
        parent->setBounds (parent->getX(), parent->getY(), width, total);
}

void BasePluginEditor::getModalArea (juce::Rectangle<int>& area)
{
    area = getLocalBounds();
    if (statusBar != nullptr && isStatusBarVisible())
        area.setHeight (contentHeight);
}

void BasePluginEditor::paint (juce::Graphics& g)
{
    if (background.isValid())
    {
        ImageStrip::drawFrame (g, background, 0, background.getWidth(), background.getHeight());
        return;
    }
    g.fillAll (juce::Colour::greyLevel (0.9f));
    if (processor != nullptr)
        g.drawText (processor->getPluginName(), getLocalBounds(), juce::Justification::topLeft, false);
}

void BasePluginEditor::resized()
{
    if (statusBar != nullptr && isStatusBarVisible())
    {
        statusBar->setBounds (0, contentHeight, getWidth(), statusBar->getHeight());
        statusBar->toFront (false);
    }
    repaint();
}

void BasePluginEditor::childBoundsChanged (juce::Component* child)
{
    // The bar's height follows its font; the editor grows or shrinks with it.
    if (child != nullptr && child == statusBar.get()
        && getHeight() != contentHeight + (isStatusBarVisible() ? statusBar->getHeight() : 0))
        setEditorSize (getWidth(), contentHeight);
}

void BasePluginEditor::timerCallback()
{
    // The flag of this component only: a hidden host window stops the refresh.
    if (! isVisible())
        return;
    bool busy = std::exchange (repaintAsked, false);
    // What the audio thread moved keeps the refresh awake for a tick more,
    // unless this tick ran at once on its wake: a further move wakes it again.
    if (processor != nullptr && processor->displayActivity.takeMoved() && ! refreshClock.isTickOnWake())
        busy = true;
    if (inputTicksLeft > 0)
    {
        --inputTicksLeft;
        busy = true;
    }
    // A dialog in a window of its own (the file chooser, the framework's
    // questions) is painted by this refresh alone and tells it of nothing: awake meanwhile.
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (auto* modal = juce::Component::getCurrentlyModalComponent (i); modal != nullptr && modal->isOnDesktop())
            busy = true;
    if (FileChooserLauncher::isWindowOpen())
        busy = true;
    refresh();
    // A blinking widget in a hidden panel or view would wake the message
    // thread for nothing: it pauses until it shows again. Only the few that
    // blink are looked at, not every widget of the tree.
    const auto& blinking = BlinkingComponent::getBlinkingNow();
    for (size_t i = 0; i < blinking.size(); ++i)
        if (auto* component = blinking[i]->getComponent(); component != nullptr)
            if (const auto place = placeWithin (*component, *this); place.inside)
                blinking[i]->setBlinkingPaused (! place.shown);
    // What the audio thread left arrives here: the keys the host plays, for
    // the keyboards' ticks, and the notices of the values it changed.
    if (processor != nullptr)
    {
        processor->keyboardNotes.showPlayedNotes();
        processor->audioThreadNotices.deliver();
    }
    for (auto& keyboard : keyboards)
        if (keyboard != nullptr)
            frameworkTimerOf (*keyboard).timerCallback();
    if (tooltipWindow != nullptr && ++refreshCount % tooltipTickRefreshes == 0)
        frameworkTimerOf (*tooltipWindow).timerCallback();

    // The windows paint here what the refresh and everything since the last
    // one asked to repaint: the framework runs no paint clock for them (see EditorWindow).
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
    // What this tick itself asked to repaint has just been painted: it is
    // no news for the next one.
    repaintAsked = false;
    sleepWhenQuiet (busy);
}

void BasePluginEditor::sleepWhenQuiet (bool busy)
{
    if (busy || ! refreshClock.isRunning())
        return;
    // Announced before the clock stops: a block that moves something from here
    // on wakes the clock through its descriptor, and one before left its flag.
    if (processor != nullptr && ! processor->displayActivity.announceSleep())
        return;
    refreshClock.sleep();
}

void BasePluginEditor::wakeRefresh()
{
    if (! refreshClock.isAsleep())
        return;
    if (processor != nullptr)
        processor->displayActivity.cancelSleep();
    refreshClock.wake();
}

void BasePluginEditor::inputArrived()
{
    inputTicksLeft = ticksAwakeAfterInput;
    wakeRefresh();
}

void BasePluginEditor::visibilityChanged() { updateTimersForVisibility(); }

void BasePluginEditor::updateTimersForVisibility()
{
    // The refresh timer and the tooltip window (which watches the mouse on
    // a timer of its own) exist only while the editor is shown, and blinking
    // widgets and the keyboard's state watcher pause: a loaded plug-in with
    // its window closed wakes no thread for them.
    keyboards.clear();
    pauseTickingWidgets (*this, *this, ! isVisible(), keyboards);
    if (isVisible())
    {
        if (! refreshClock.start (refreshIntervalMs))
            startTimer (refreshIntervalMs);
        if (tooltipWindow == nullptr)
        {
            tooltipWindow = std::make_unique<EditorTooltipWindow> (this, tooltipDelayMs);
            tooltipWindow->setOpaque (false);
            frameworkTimerOf (*tooltipWindow).stopTimer();
            // The tip hides on a click or wheel turn. Heard from anywhere on
            // the desktop, those make the framework poll the pointer ten times
            // a second; the editor's own mouse events are all the tip needs.
            juce::Desktop::getInstance().removeGlobalMouseListener (tooltipWindow.get());
            addMouseListener (tooltipWindow.get(), true);
        }
    }
    else
    {
        stopRefresh();
        dropTooltipWindow();
    }
}

void BasePluginEditor::dropTooltipWindow()
{
    if (tooltipWindow != nullptr)
        removeMouseListener (tooltipWindow.get());
    tooltipWindow.reset();
}

void BasePluginEditor::stopRefresh()
{
    refreshClock.stop();
    stopTimer();
    if (processor != nullptr)
        processor->displayActivity.cancelSleep();
}

void BasePluginEditor::insertOptionsPage (const juce::String& tabName, juce::Component* page, int index)
{
    optionsWindow->getTabbedComponent().addTab (tabName, optionsTabColour, page, false, index);
}

//==============================================================================
void BasePluginEditor::parameterTouched (Parameter* p)
{
    if (p == nullptr || processor == nullptr)
        return;
    auto& map = *processor->midiControl;
    if (p->isAutomatable() && map.isLearning())
        map.selectLearnParameter (p);
    const auto text = processor->getParameterDisplayText (p->getIndex());
    if (text.isNotEmpty())
        statusBar->setText (p->getName() + ": " + text, mouseValuePriority, valueTextTimeoutMs);
}

void BasePluginEditor::controllerValueChanged (GUIController* c)
{
    parameterTouched (c != nullptr ? c->getParameter() : nullptr);
}

void BasePluginEditor::eventFired (GUIController* c, int uid)
{
    switch (uid)
    {
        case EventsMap::optionsCommand:
            optionsWindow->show();
            statusBar->clear();
            break;
        case EventsMap::aboutCommand:
            if (aboutWindow != nullptr)
                aboutWindow->show();
            break;
        case EventsMap::selectNextPresetCommand: selectNextPreset (PresetKind::global); break;
        case EventsMap::selectPreviousPresetCommand: selectPreviousPreset (PresetKind::global); break;
        case EventsMap::browsePresetsCommand:
            // Only a subclass has preset browsers to show.
            if (browsePresetsWindow != nullptr)
                browsePresetsWindow->show();
            break;
        case EventsMap::savePresetCommand: savePreset (PresetKind::global); break;
        case EventsMap::savePresetAsCommand: savePresetAs (PresetKind::global); break;
        case EventsMap::toggleMidiLearnCommand:
            if (processor != nullptr)
            {
                auto& map = *processor->midiControl;
                map.setLearning (! map.isLearning());
            }
            break;
        default:
            if (processor != nullptr)
                processor->handleEvent (uid);
            parameterTouched (c != nullptr ? c->getParameter() : nullptr);
            break;
    }
}

void BasePluginEditor::learnStateChanged (MidiControl* map)
{
    if (map == nullptr)
        return;

    bool learning = false;
    int controller = -1;
    Parameter* parameter = nullptr;
    {
        const juce::ScopedLock sl (map->getLock());
        learning = map->isLearning();
        controller = map->getLearnController();
        parameter = map->getLearnParameter();
    }

    if (learning)
    {
        juce::String text;
        if (controller < 0 && parameter == nullptr)
            text = "Waiting for a controller or parameter movement...";
        else if (controller < 0)
            text = "'" + parameter->getName() + "' parameter is free. Waiting for a free controller now...";
        else if (parameter == nullptr)
            text = "CC# " + juce::String (controller) + " is free. Waiting for a parameter now...";
        else
            text = "CC# " + juce::String (controller) + " is assigned to parameter '" + parameter->getName() + "'.";
        statusBar->setText (text, learnPriority, 0);
    }
    else
    {
        statusBar->clear();
    }

    if (midiLearnButton != nullptr)
    {
        midiLearnButton->setState (learning ? 1 : 0);
        if (learning)
            midiLearnButton->setBlinking (true, learnBlinkPeriodMs);
        else if (midiLearnButton->isBlinking())
            midiLearnButton->setBlinking (false, 0);
    }
}

void BasePluginEditor::controlledValueChanged (MidiControl* map)
{
    if (map == nullptr || processor == nullptr)
        return;
    if (auto* p = map->getLastControlledParameter())
        statusBar->setText (p->getName() + ": " + processor->getParameterDisplayText (p->getIndex()), midiValuePriority,
                            valueTextTimeoutMs);
}

void BasePluginEditor::defaultResourceChanged (DefaultResourceCheckBox* box)
{
    if (midiControlPage == nullptr || box != &midiControlPage->getDefaultBox())
        return;
    statusBar->setText (juce::String ("Default Map") + " settings will be affected when plugin is loaded.", defaultMapPriority,
                        0);
}

void BasePluginEditor::currentTabChanged (TabbedComponentEx* tabs)
{
    if (tabs == &optionsWindow->getTabbedComponent())
        statusBar->clear();
}
