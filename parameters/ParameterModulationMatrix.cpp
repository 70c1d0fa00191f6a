/*
 * Routes controller sources to parameters: a list of assigns says which source moves which
 * parameter and by how much. The list is the editable truth; rebuild turns it into read-only
 * lookup tables and publishes them as a new set. The Reader computes from such a set, either under
 * the lock or, after pinRouting, without it. Source values and pitch scales are atomics outside
 * the tables, so changing them needs no rebuild. Listeners are called while the lock is held.
 */
#include "parameters/ParameterModulationMatrix.h"
#include "parameters/ParameterManager.h"
#include "parameters/NumberText.h"
#include "parameters/XmlHelpers.h"
#include <algorithm>
#include <cmath>

namespace
{
// The position in this table is the source id. The texts are also what createXml stores and
// getSourceId compares exactly, so changing one makes stored matrices lose that source.
const char* const sourceNames[ParameterModulationMatrix::numSources] = { "Modulation", "Expression", "Pitch Bend",
                                                                         "Velocity",   "Pitch",      "Channel Pressure",
                                                                         "Sustain",    "Arpe Gate",  "Arpe Tie" };

bool isSourceId (int source) noexcept { return source >= 0 && source < ParameterModulationMatrix::numSources; }

bool isKey (int key) noexcept { return key >= 0 && key < ParameterModulationMatrix::numKeys; }

// Limits to lo..hi; not a number gives fallback.
float limit (float x, float lo, float hi, float fallback) noexcept
{
    // Needs its own test because comparisons with NaN are false, so jlimit would let it through
    // into the sums.
    if (std::isnan (x))
        return fallback;

    return juce::jlimit (lo, hi, x);
}

// Keeps the order of first appearance. The linear search suits short lists.
void addUnique (std::vector<int>& list, int value)
{
    if (std::find (list.begin(), list.end(), value) == list.end())
        list.push_back (value);
}

// A straight line over the MIDI keys: key 0 gives 0, key 64 about 0.504 and key 127 gives 1.
float defaultPitchScale (int key) noexcept { return (float) key * (1.0f / 127.0f); }

// Numbers in the file are written like the parameter values.
juce::String numberText (float value) { return NumberText::formatFixed (value, 9); }
} // namespace

//==============================================================================
// The tables hold copies of the assigns in list order, so sums add up in the
// same order as the list, and a changed amount is a new set of tables.
struct ParameterModulationMatrix::Routing
{
    // The parameters each source reaches, without repeats, in the order of their first assign;
    // note sources are included.
    std::vector<int> paramsBySource[numSources];
    std::vector<int> noteParams;
    // Assigns are split by the kind of source, as the two kinds are evaluated at different places.
    // A parameter driven by both kinds appears in both maps.
    std::unordered_map<int, std::vector<Assign>> continuousAssigns;
    std::unordered_map<int, std::vector<Assign>> noteAssigns;
};

//==============================================================================
ParameterModulationMatrix::ParameterModulationMatrix()
{
    // Makes an empty set of tables at once, so getRouting always has one to refer to.
    rebuild();
    for (int key = 0; key < numKeys; ++key)
        setPitchScale (key, defaultPitchScale (key), true);
}

// Defined here because the owning pointers need the complete Routing type to delete it.
ParameterModulationMatrix::~ParameterModulationMatrix() = default;

void ParameterModulationMatrix::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.add (listener);
}

// Callbacks run under the same lock, so once this returns no other thread is still calling the
// listener.
void ParameterModulationMatrix::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.remove (listener);
}

juce::String ParameterModulationMatrix::getSourceName (int source)
{
    return isSourceId (source) ? juce::String (sourceNames[source]) : juce::String();
}

// Exact comparison, with case; -1 for an unknown name.
int ParameterModulationMatrix::getSourceId (const juce::String& name)
{
    for (int source = 0; source < numSources; ++source)
        if (name == sourceNames[source])
            return source;

    return -1;
}

//==============================================================================
int ParameterModulationMatrix::getNumAssigns() const
{
    const juce::ScopedLock sl (lock);
    return assigns.size();
}

// Returns a copy, which stays valid after the lock is released. A position outside the list gives
// a default Assign.
ParameterModulationMatrix::Assign ParameterModulationMatrix::getAssign (int position) const
{
    const juce::ScopedLock sl (lock);

    if (auto* assign = assigns[position])
        return *assign;

    return {};
}

// Half-set rows are accepted too. The tables are rebuilt before the listeners are called, so a
// callback that asks the matrix already sees the new assign; the lock is re-entrant, so it may do
// so.
void ParameterModulationMatrix::addAssign (const Assign& assign, bool notify)
{
    const juce::ScopedLock sl (lock);
    assigns.add (new Assign (assign));
    rebuild();

    if (notify)
        listeners.call ([&] (Listener& l) { l.assignAdded (this, assign); });
}

void ParameterModulationMatrix::removeAssign (int position)
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (position, assigns.size()))
        return;

    // The copy is taken first because removing deletes the object, and the listeners still need
    // its content.
    const Assign removed = *assigns.getUnchecked (position);
    assigns.remove (position);
    rebuild();
    listeners.call ([&] (Listener& l) { l.assignRemoved (this, removed); });
}

void ParameterModulationMatrix::moveAssign (int from, int to)
{
    const juce::ScopedLock sl (lock);

    if (from == to || ! juce::isPositiveAndBelow (from, assigns.size()))
        return;

    // The tables hold pointers to the assigns, which stay where they are.
    assigns.move (from, to);
}

// An equal assign returns early, without a rebuild or a callback. Otherwise listeners get both
// states, which is why the old one is copied before it is overwritten.
void ParameterModulationMatrix::changeAssign (int position, const Assign& after)
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (position, assigns.size()))
        return;

    auto& assign = *assigns.getUnchecked (position);

    if (assign == after)
        return;

    const Assign before = assign;
    assign = after;

    rebuild();

    listeners.call ([&] (Listener& l) { l.assignChanged (this, before, after); });
}

// Listeners get no assignRemoved calls here; the content broadcaster reports the emptied list as a
// whole. The pitch scale goes back to its straight line as well.
void ParameterModulationMatrix::clear()
{
    const juce::ScopedLock sl (lock);
    assigns.clear();
    rebuild();
    resetPitchScale();
    pitchScaleBroadcaster.sendChangeMessage();
    contentBroadcaster.sendChangeMessage();
}

void ParameterModulationMatrix::resetPitchScale()
{
    for (int key = 0; key < numKeys; ++key)
        setPitchScale (key, defaultPitchScale (key), true);
}

//==============================================================================
void ParameterModulationMatrix::setSourceValue (int source, float value)
{
    if (! isSourceId (source))
        return;

    // Stored without a lock and without limiting; getModulatedValue limits the finished sum
    // instead. The store comes before the notice, so whoever receives it reads this value or a
    // newer one.
    sourceValues[(size_t) source].store (value, std::memory_order_relaxed);
    // Inside a DeferredNotices scope the thread's queue takes the notice. Only when there is none
    // is the change message sent from here.
    if (! DeferredNotices::postOnThisThread (sourceValueNotice))
        sourceValueBroadcaster.sendChangeMessage();
}

float ParameterModulationMatrix::getSourceValue (int source) const
{
    return isSourceId (source) ? sourceValues[(size_t) source].load (std::memory_order_relaxed) : 0.0f;
}

float ParameterModulationMatrix::getPitchScale (int key) const
{
    return isKey (key) ? pitchScale[(size_t) key].load (std::memory_order_relaxed) : 0.0f;
}

// The value is held to 0..1 and NaN becomes 0; a key out of range is ignored. A caller that sets
// many keys can pass notify as false and send one message afterwards, as readXml does.
void ParameterModulationMatrix::setPitchScale (int key, float value, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (! isKey (key))
        return;

    pitchScale[(size_t) key].store (limit (value, 0.0f, 1.0f, 0.0f), std::memory_order_relaxed);

    if (notify)
    {
        listeners.call ([&] (Listener& l) { l.pitchScaleChanged (this, key); });
        pitchScaleBroadcaster.sendChangeMessage();
    }
}

//==============================================================================
int ParameterModulationMatrix::getNumSourceParameters (int source) const
{
    // This query and those below hold the lock while the Reader works, so rebuild cannot replace
    // the tables in between.
    const juce::ScopedLock sl (lock);
    return getRouting().getNumSourceParameters (source);
}

int ParameterModulationMatrix::getSourceParameter (int source, int n) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getSourceParameter (source, n);
}

int ParameterModulationMatrix::getNumNoteParameters() const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getNumNoteParameters();
}

int ParameterModulationMatrix::getNoteParameter (int n) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getNoteParameter (n);
}

float ParameterModulationMatrix::getModulatedValue (int parameterIndex, float value) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getModulatedValue (parameterIndex, value);
}

bool ParameterModulationMatrix::hasNoteModulation (int parameterIndex) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().hasNoteModulation (parameterIndex);
}

// The plain form: velocity counts from zero, so a velocity of 0 adds nothing.
float ParameterModulationMatrix::getNoteModulation (int parameterIndex, int key, float noteVelocity) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getNoteModulation (parameterIndex, key, noteVelocity, false);
}

// The scaled form: velocity assigns give a factor near one instead of an offset.
float ParameterModulationMatrix::getNoteModulationScaled (int parameterIndex, int key, float noteVelocity) const
{
    const juce::ScopedLock sl (lock);
    return getRouting().getNoteModulation (parameterIndex, key, noteVelocity, true);
}

//==============================================================================
int ParameterModulationMatrix::Reader::getNumSourceParameters (int source) const noexcept
{
    return isSourceId (source) ? (int) routing.paramsBySource[source].size() : 0;
}

// Gives -1 for an unknown source or a position past the end, so a loop bounded by an older count
// stays harmless.
int ParameterModulationMatrix::Reader::getSourceParameter (int source, int n) const noexcept
{
    if (! isSourceId (source) || ! juce::isPositiveAndBelow (n, (int) routing.paramsBySource[source].size()))
        return -1;

    return routing.paramsBySource[source][(size_t) n];
}

int ParameterModulationMatrix::Reader::getNumNoteParameters() const noexcept { return (int) routing.noteParams.size(); }

int ParameterModulationMatrix::Reader::getNoteParameter (int n) const noexcept
{
    return juce::isPositiveAndBelow (n, (int) routing.noteParams.size()) ? routing.noteParams[(size_t) n] : -1;
}

// Without an assign the value comes back untouched, not even limited. Otherwise each source adds
// its value times its amount: 0.4 with a source at 0.5 and an amount of 0.6 gives 0.7.
float ParameterModulationMatrix::Reader::getModulatedValue (int parameterIndex, float value) const noexcept
{
    const auto found = routing.continuousAssigns.find (parameterIndex);

    if (found == routing.continuousAssigns.end())
        return value;

    float sum = value;

    for (const auto& assign : found->second)
        sum += matrix.getSourceValue (assign.source) * assign.amount;

    // Only the final sum is limited, so assigns may pass the range on the way: 0.9 + 0.5 - 0.6
    // still gives 0.8.
    return limit (sum, 0.0f, 1.0f, 0.0f);
}

bool ParameterModulationMatrix::Reader::hasNoteModulation (int parameterIndex) const noexcept
{
    return routing.noteAssigns.find (parameterIndex) != routing.noteAssigns.end();
}

// Adds up the note assigns of one parameter; without any the result is 0. Pitch assigns use the
// key's pitch scale in both modes, and only the other note sources depend on the scaled flag.
float ParameterModulationMatrix::Reader::getNoteModulation (int parameterIndex, int key, float noteVelocity,
                                                            bool scaled) const noexcept
{
    const auto found = routing.noteAssigns.find (parameterIndex);

    if (found == routing.noteAssigns.end())
        return 0.0f;

    float sum = 0.0f;

    for (const auto& assign : found->second)
    {
        // With scaling, a positive amount lowers soft notes and leaves full velocity at 1: a =
        // 0.25 and velocity 0.8 give 0.75 + 0.2 = 0.95. A negative amount lowers loud notes and
        // leaves velocity 0 at 1: a = -0.25 and velocity 0.8 give 0.8.
        const float a = assign.amount;

        if (assign.source == pitch)
            sum += matrix.getPitchScale (key) * a;
        else if (! scaled)
            sum += noteVelocity * a;
        else if (a < 0.0f)
            sum += 1.0f + a * noteVelocity;
        else
            sum += 1.0f - a + a * noteVelocity;
    }

    return limit (sum, -1.0f, 1.0f, -1.0f);
}

// The Reader only refers to the tables, so it may be used only while the lock is held or those
// tables are pinned.
ParameterModulationMatrix::Reader ParameterModulationMatrix::getRouting() const noexcept { return { *this, *routing }; }

// There is a single pin, so only one thread may read this way; a second would overwrite the first
// one's pin and its tables could be deleted in use.
void ParameterModulationMatrix::pinRouting() const noexcept
{
    // The pin is set before the published tables are read again: a change
    // that published newer ones meanwhile either sees this pin and keeps the
    // tables, or this loop sees its tables and pins those.
    auto* current = published.load();
    for (;;)
    {
        // This store and the load after it need the default sequentially consistent order, as do
        // their counterparts in rebuild. With a weaker order both sides could miss each other.
        pinned.store (current);
        auto* again = published.load();
        if (again == current)
            return;
        current = again;
    }
}

// Must be called under the lock once the object is shared. It builds a complete new set instead of
// editing the old one, so a reader that has pinned a set never sees it change.
void ParameterModulationMatrix::rebuild()
{
    auto tables = std::make_unique<Routing>();

    for (auto* assign : assigns)
    {
        // Half-set rows of the view are kept in the list but modulate nothing.
        if (assign->parameterIndex < 0 || ! isSourceId (assign->source))
            continue;

        const int target = assign->parameterIndex;
        // Two assigns from one source to the same parameter list it once here, while both stay in
        // the assign tables and both count.
        addUnique (tables->paramsBySource[assign->source], target);

        if (isNoteSource (assign->source))
        {
            addUnique (tables->noteParams, target);
            tables->noteAssigns[target].push_back (*assign);
        }
        else
        {
            tables->continuousAssigns[target].push_back (*assign);
        }
    }

    // The old set is put aside, not deleted, because a reader may have it pinned. On the first
    // call there is none.
    if (routing != nullptr)
        retired.push_back (std::move (routing));
    routing = std::move (tables);
    // Publishing must come before the pin is read. In the other order a reader could pin the old
    // set after the check, and it would be deleted under the reader.
    published.store (routing.get());

    const auto* inUse = pinned.load();
    // Deletes all retired sets but the pinned one, so at most one remains. It waits for a later
    // rebuild that finds it no longer pinned.
    std::erase_if (retired, [inUse] (const auto& old) { return old.get() != inUse; });
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ParameterModulationMatrix::createXml (ParameterManager& names) const
{
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> ("ModulationMatrix");
    auto* assignsElement = element->createNewChildElement ("Assigns");

    for (auto* assign : assigns)
    {
        // An empty row of the view is not stored; a half-set one is.
        if (assign->source == -1 && assign->parameterIndex == -1)
            continue;

        auto* a = assignsElement->createNewChildElement ("assign");
        // Sources and parameters are stored by name, so a stored matrix does not depend on the
        // index numbers. An unset side becomes empty text.
        a->setAttribute ("controller", getSourceName (assign->source));
        a->setAttribute ("parameter", names.getName (assign->parameterIndex));
        a->setAttribute ("amount", numberText (assign->amount));
    }

    auto* scaleElement = element->createNewChildElement ("PitchScale");

    // Writes every key, including those still at their default.
    for (int key = 0; key < numKeys; ++key)
    {
        auto* s = scaleElement->createNewChildElement ("scale");
        s->setAttribute ("pitch", juce::String (key));
        s->setAttribute ("value", numberText (pitchScale[(size_t) key].load (std::memory_order_relaxed)));
    }

    return element;
}

void ParameterModulationMatrix::readXml (const juce::XmlElement* element, ParameterManager& names)
{
    // Held for the whole load, so no other thread can query a half-read matrix. clear takes the
    // same lock again, which the re-entrant lock allows.
    const juce::ScopedLock sl (lock);
    clear();

    // After clear, so a missing or foreign element leaves an empty matrix with default pitch
    // scales.
    if (! XmlHelpers::hasTagName (element, "ModulationMatrix"))
        return;

    if (auto* assignsElement = XmlHelpers::getChildByName (*element, "Assigns"))
    {
        for (auto* child : assignsElement->getChildIterator())
        {
            if (! XmlHelpers::hasTagName (*child, "assign"))
                continue;

            Assign assign;
            // An unknown controller gives -1. The row stays in the list but rebuild passes over
            // it.
            assign.source = getSourceId (XmlHelpers::getAttribute (*child, "controller"));

            if (auto* parameter = names.findParameterByName (XmlHelpers::getAttribute (*child, "parameter")))
                assign.parameterIndex = parameter->getIndex();

            // An amount that is no number, or none at all, reads as the full negative one.
            const auto amount = NumberText::readDoubleOr (XmlHelpers::getAttribute (*child, "amount"), -1.0);
            assign.amount = limit ((float) amount, -1.0f, 1.0f, -1.0f);
            // Added directly rather than through addAssign, which would rebuild the tables for
            // each row; one rebuild after the loop is enough.
            assigns.add (new Assign (assign));
        }

        rebuild();
    }

    if (auto* scaleElement = XmlHelpers::getChildByName (*element, "PitchScale"))
    {
        for (auto* child : scaleElement->getChildIterator())
        {
            if (! XmlHelpers::hasTagName (*child, "scale"))
                continue;

            const int key = XmlHelpers::getIntAttribute (*child, "pitch", 0);
            // Keys without an element keep the default that clear set, and setPitchScale ignores
            // keys out of range.
            setPitchScale (key, (float) XmlHelpers::getDoubleAttribute (*child, "value"), false);
        }
    }

    // Change messages are delivered later and merge, so together with those from clear the
    // receivers normally update once, with the loaded content in place.
    pitchScaleBroadcaster.sendChangeMessage();
    contentBroadcaster.sendChangeMessage();
}
