/*
 * Builds a container widget from its skin element and paints its background. Loading reads the
 * panel's own links, actions, image, size and position, then creates a widget for each known tag
 * under "controls", lets it load itself and adds it as a child component; a nested panel repeats
 * this for its own children. ownedChildren owns the widgets, while controllers holds plain
 * pointers to the same ones and serves lookups under controllersLock. A listener reaches only the
 * widgets present when it is added, so loading has to come first.
 */
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/FallbackLook.h"
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/GFXButton.h"
#include "gui/widgets/GFXDisplay.h"
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXMidiChannelDisplay.h"
#include "gui/widgets/GFXMultiStateButton.h"
#include "gui/widgets/GFXRocker.h"
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/GFXToggleButton.h"
#include "gui/widgets/ModWheel.h"
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/NumericDisplay.h"
#include "gui/widgets/PatternNumberDisplay.h"
#include "gui/widgets/PitchBender.h"
#include "gui/widgets/WidgetRegistry.h"
#include "parameters/XmlHelpers.h"

// The panel itself takes no clicks, so they fall through its empty areas to whatever lies behind;
// its children still receive theirs.
GFXPanel::GFXPanel (const juce::String& name) : juce::Component (name) { setInterceptsMouseClicks (false, true); }

GFXPanel::~GFXPanel()
{
    {
        // The plain pointers go first, so that a lookup can no longer return a widget which the
        // next step deletes.
        const juce::ScopedLock sl (controllersLock);
        controllers.clear();
    }
    ownedChildren.clear();
}

std::unique_ptr<GUIController> GFXPanel::createWidget (const juce::String& tag, const juce::String& name,
                                                       BasePluginEditor* editor)
{
    const auto is = [&tag] (const char* t) { return tag.equalsIgnoreCase (t); };
    if (is ("Knob"))
        return std::make_unique<GFXKnob> (name);
    if (is ("Switch"))
        return std::make_unique<GFXSwitch> (name);
    if (is ("Animation"))
        return std::make_unique<GFXAnimation> (name);
    if (is ("Button"))
        return std::make_unique<GFXButton> (name);
    if (is ("ToggleButton"))
        return std::make_unique<GFXToggleButton> (name);
    if (is ("MultiStateButton"))
        return std::make_unique<GFXMultiStateButton> (name);
    if (is ("Display"))
        return std::make_unique<GFXDisplay> (name);
    if (is ("DisplayFloat"))
        return std::make_unique<GFXDisplayFloat> (name);
    if (is ("Rocker"))
        return std::make_unique<GFXRocker> (name);
    if (is ("Panel"))
        return std::make_unique<GFXPanel> (name);
    if (is ("NumericDisplay"))
        return std::make_unique<NumericDisplay> (name);
    if (is ("NoteDisplay"))
        return std::make_unique<NoteDisplay> (name);
    if (is ("PatternNumberDisplay"))
        return std::make_unique<PatternNumberDisplay> (name);
    if (is ("PitchBender"))
        return std::make_unique<PitchBender> (name);
    if (is ("ModWheel"))
        return std::make_unique<ModWheel> (name);
    if (is ("MidiChannelDisplay"))
        return std::make_unique<GFXMidiChannelDisplay> (name);
    // Reached only when no built-in tag matched, so a registered kind cannot replace one of the
    // tags above.
    return WidgetRegistry::create (tag, name, editor);
}

void GFXPanel::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                            BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    loadGfx (element);
    // A valid image makes the "size" element irrelevant; it is read only when there is no image to
    // take a size from.
    if (! image.isValid())
        loadSize (element);
    loadPos (element);

    if (auto* gfx = getChildByName (element, "gfx"))
    {
        const bool t = getBoolAttribute (*gfx, "transparent", false);
        if (t != transparent)
        {
            transparent = t;
            repaint();
        }
    }

    if (auto* controls = getChildByName (element, "controls"))
    {
        const juce::Point<int> offset (getIntAttribute (*controls, "ofsX"), getIntAttribute (*controls, "ofsY"));
        for (auto* child : controls->getChildIterator())
        {
            auto widget = createWidget (child->getTagName(), getAttribute (*child, "name"), editor);
            // An unknown tag drops that one element and the loop goes on with its siblings.
            if (widget == nullptr)
                continue;
            // Ownership passes to the array before the widget loads, and both arrays get the
            // widget in the same order.
            auto* controller = ownedChildren.add (widget.release());
            {
                const juce::ScopedLock sl (controllersLock);
                controllers.add (controller);
            }
            controller->loadFromXml (*child, parameters, events, editor);
            // The binding alone does not show a value, so the widget is set to its parameter's
            // current one here instead of waiting for the next change.
            if (auto* p = controller->getParameter())
                controller->updateFromParameter (p);
            if (auto* component = dynamic_cast<juce::Component*> (controller))
                addAndMakeVisible (component);
        }
        // Runs after the loop because each child sets its own position while loading. With ofsX 5,
        // a child that the skin puts at left 10 ends at 15.
        for (auto* component : getChildren())
            component->setTopLeftPosition (component->getPosition() + offset);
    }

    applySkinBounds (*this);
    repaint();
}

void GFXPanel::addListener (GUIController::Listener* l)
{
    addListenerIfAbsent (l);
    for (int i = 0;; ++i)
    {
        GUIController* child = nullptr;
        {
            // The lock covers only the fetch of one pointer and is free again before the child is
            // called, since a child panel walks its own list in turn. The size is checked anew on
            // each pass.
            const juce::ScopedLock sl (controllersLock);
            if (i >= controllers.size())
                break;
            child = controllers.getUnchecked (i);
        }
        child->addListener (l);
    }
}

void GFXPanel::showWhenParameterTrue (Parameter* p)
{
    // A null parameter leaves the visibility as it was.
    if (p != nullptr)
        setVisible (p->getBoolValue());
}

void GFXPanel::showWhenParameterFalse (Parameter* p)
{
    if (p != nullptr)
        setVisible (! p->getBoolValue());
}

int GFXPanel::getNumControllers() const
{
    const juce::ScopedLock sl (controllersLock);
    return controllers.size();
}

GUIController* GFXPanel::getController (int index) const
{
    const juce::ScopedLock sl (controllersLock);
    // JUCE's array returns null for an index outside its range, so callers must check the result.
    return controllers[index];
}

void GFXPanel::paint (juce::Graphics& g)
{
    if (transparent)
        return;
    if (hasStrip())
        drawFrame (g, 0);
    else
    {
        g.setColour (FallbackLook::grey (0.9f));
        g.fillRect (g.getClipBounds());
    }
}
