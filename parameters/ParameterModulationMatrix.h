#pragma once

#include "parameters/DeferredNotices.h"
#include "parameters/ListenerArray.h"
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

class ParameterManager;

// One layer's modulation routing: a list of assigns that route one of nine
// sources to a layer-template parameter with a signed amount, and a pitch
// scale that gives every key a value 0..1.
//
// Continuous sources shift the normalised value of their targets
// (getModulatedValue); Velocity and Pitch give a per-note modulation computed
// when a note starts (getNoteModulation). The matrix only models the routing:
// its owner feeds the source values and resends the targets.
//
// Every change takes the matrix's recursive lock; listeners are called
// synchronously while it is held, on the thread that made the change, so no
// code may wait for this lock while holding a lock that a listener takes.
// The source values and the pitch scale are atomic, and the routing tables
// are published whole, so the audio thread reads them without the lock
// (pinRouting); the other readers take the lock.
class ParameterModulationMatrix
{
public:
    enum Source
    {
        modulation = 0,
        expression,
        pitchBend,
        velocity,
        pitch,
        channelPressure,
        sustain,
        arpeGate,
        arpeTie,
        numSources
    };

    struct Assign
    {
        int source = -1; // 0..8; -1 for none
        int parameterIndex = -1; // layer-template index of the target; -1 for none
        float amount = 0.0f; // -1..1

        bool operator== (const Assign& other) const noexcept
        {
            return source == other.source && parameterIndex == other.parameterIndex && amount == other.amount;
        }
        bool operator!= (const Assign& other) const noexcept { return ! operator== (other); }
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void assignAdded (ParameterModulationMatrix*, const Assign& /*added*/) {}
        virtual void assignRemoved (ParameterModulationMatrix*, const Assign& /*removed*/) {}
        virtual void assignChanged (ParameterModulationMatrix*, const Assign& /*before*/, const Assign& /*after*/) {}
        virtual void pitchScaleChanged (ParameterModulationMatrix*, int /*key*/) {}
    };

    static constexpr int numKeys = 128;

    ParameterModulationMatrix();
    ~ParameterModulationMatrix();

    // Null and listeners already present are ignored. A listener is removed
    // before it is destroyed. Listeners are called last added first.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // "Modulation", "Expression", ... "Arpe Tie"; empty for other ids.
    static juce::String getSourceName (int source);
    // The id whose name equals the text exactly, with case; -1 when none.
    static int getSourceId (const juce::String& name);

    int getNumAssigns() const;
    // A copy; the empty assign {-1, -1, 0} past the end.
    Assign getAssign (int position) const;

    void addAssign (const Assign& assign, bool notify);
    void removeAssign (int position);
    // Reorders only what the view shows and what is saved: no listener call.
    // A target past the end moves the assign to the last position.
    void moveAssign (int from, int to);
    void changeAssign (int position, const Assign& after);
    // Removes every assign (without assignRemoved calls) and resets the pitch scale.
    void clear();

    // Stores the value of source 0..8 unclamped; resending its targets is the caller's job.
    void setSourceValue (int source, float value);
    float getSourceValue (int source) const; // 0 for other ids

    float getPitchScale (int key) const; // 0 outside 0..127
    void setPitchScale (int key, float value, bool notify);

    // The distinct targets of one source in order of first occurrence.
    int getNumSourceParameters (int source) const;
    int getSourceParameter (int source, int n) const; // -1 when out of range

    // The distinct targets of the Velocity and Pitch assigns.
    int getNumNoteParameters() const;
    int getNoteParameter (int n) const; // -1 when out of range

    // value plus the continuous sources' contributions, limited to 0..1;
    // a parameter without continuous assigns gets value back unchanged.
    float getModulatedValue (int parameterIndex, float value) const;
    bool hasNoteModulation (int parameterIndex) const;
    // The Velocity and Pitch contributions for a starting note, limited to -1..1.
    float getNoteModulation (int parameterIndex, int key, float noteVelocity) const;
    // As getNoteModulation, but a Velocity assign acts as a gain that is 1 at
    // full velocity for a positive amount and 1 at zero velocity for a negative one.
    float getNoteModulationScaled (int parameterIndex, int key, float noteVelocity) const;

    // The routing tables that modulated values and note modulation are read
    // from. A Reader reads one set of tables: the current one while the
    // matrix's lock is held (getRouting), or the one the rendering thread
    // pinned without the lock (pinRouting, getPinnedRouting).
    struct Routing;
    class Reader
    {
    public:
        Reader (const ParameterModulationMatrix& owner, const Routing& tables) noexcept : matrix (owner), routing (tables) {}

        int getNumSourceParameters (int source) const noexcept;
        int getSourceParameter (int source, int n) const noexcept;
        int getNumNoteParameters() const noexcept;
        int getNoteParameter (int n) const noexcept;
        float getModulatedValue (int parameterIndex, float value) const noexcept;
        bool hasNoteModulation (int parameterIndex) const noexcept;
        float getNoteModulation (int parameterIndex, int key, float noteVelocity, bool scaled) const noexcept;

    private:
        const ParameterModulationMatrix& matrix;
        const Routing& routing;
    };

    // The current tables; only while the caller holds the lock.
    Reader getRouting() const noexcept;
    // For one thread only, the one that renders: takes the current tables
    // without the lock and keeps them alive until its next pin, however the
    // matrix changes meanwhile. getPinnedRouting reads what was pinned last.
    void pinRouting() const noexcept;
    Reader getPinnedRouting() const noexcept { return { *this, *pinned.load (std::memory_order_relaxed) }; }

    // The ModulationMatrix element; names turns target indices into
    // parameter names and back. readXml clears the matrix first, whatever the element.
    void readXml (const juce::XmlElement* element, ParameterManager& names);
    std::unique_ptr<juce::XmlElement> createXml (ParameterManager& names) const;

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Change messages on the message thread: the pitch scale changed, or the
    // whole matrix was cleared or loaded.
    juce::ChangeBroadcaster& getPitchScaleBroadcaster() noexcept { return pitchScaleBroadcaster; }
    // A source value was stored (also from the audio thread, whose change
    // message waits in its DeferredNotices scope).
    juce::ChangeBroadcaster& getSourceValueBroadcaster() noexcept { return sourceValueBroadcaster; }
    // The whole matrix was cleared or loaded.
    juce::ChangeBroadcaster& getContentBroadcaster() noexcept { return contentBroadcaster; }

private:
    // Builds the tables from the assigns and publishes them; the ones no
    // reader holds any more are freed here, on the changing thread.
    void rebuild();
    void resetPitchScale();
    static bool isNoteSource (int source) noexcept { return source == velocity || source == pitch; }

    ListenerArray<Listener> listeners;
    juce::OwnedArray<Assign> assigns;
    std::unique_ptr<Routing> routing;
    std::vector<std::unique_ptr<Routing>> retired;
    std::atomic<const Routing*> published { nullptr };
    mutable std::atomic<const Routing*> pinned { nullptr };
    std::array<std::atomic<float>, numSources> sourceValues {};
    std::array<std::atomic<float>, numKeys> pitchScale {};
    juce::CriticalSection lock;
    juce::ChangeBroadcaster pitchScaleBroadcaster;
    juce::ChangeBroadcaster sourceValueBroadcaster;
    juce::ChangeBroadcaster contentBroadcaster;

    struct SourceValueNotice : DeferredNotices::Notice
    {
        explicit SourceValueNotice (juce::ChangeBroadcaster& b) : broadcaster (b) {}
        void deliverNotice() override { broadcaster.sendChangeMessage(); }
        juce::ChangeBroadcaster& broadcaster;
    };
    SourceValueNotice sourceValueNotice { sourceValueBroadcaster };

    JUCE_DECLARE_NON_COPYABLE (ParameterModulationMatrix)
};
