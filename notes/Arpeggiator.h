#pragma once

#include "notes/NoteFilterOutput.h"
#include "notes/ShuffledClock.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

class ArpeggiatorSyncGroup;

// A layer's arpeggiator, between its note filter and its voices. In mode Off it
// passes notes straight through; otherwise it keeps the latched notes and plays
// them one step at a time on a pattern of up to 16 steps (each with a gate and a
// tie flag), in one of six orders over one to four octaves, or as whole chords,
// on a step grid that follows the host's tempo and song position.
//
// It starts no voices itself: it queues note events which the owner takes with
// popEvent() after every sample, and raises per-sample flags (step started,
// first step, stopped, wrapped, restarted) that the owner reads and then clears
// with clearSampleFlags().
//
// Every public operation takes the arpeggiator's recursive lock, except the two
// per-sample calls, processSample() and clearSampleFlags(): the audio callback
// holds the lock for a whole block around them, so they do not take it once per
// sample. getCurrentStep() reads a copy published under the lock, without it.
// Note input re-enters the lock from inside the note filter's lock.
class Arpeggiator : public NoteFilterOutput
{
public:
    enum Mode
    {
        off = 0,
        up,
        down,
        upAndDown,
        downAndUp,
        random,
        manual
    };
    enum HoldMode
    {
        holdOff = 0,
        holdNormal,
        holdTrigger,
        holdToggle
    };
    enum RateScale
    {
        triplet = 0,
        dotted,
        full
    };

    static constexpr int numKeys = 128;
    static constexpr int maxSteps = 16;
    static constexpr float releaseVelocity = 0.5f;

    struct NoteEntry
    {
        int32_t key = 0;
        float velocity = 0.0f;
    };

    struct NoteEvent
    {
        bool isNoteOn = false;
        int32_t key = 0;
        float velocity = 0.0f;
    };

    // What the layer's arpeggiator parameters have set, as the arpeggiator
    // keeps it: two arpeggiators told the same things compare equal.
    struct Settings
    {
        int mode = off, range = 1, repeat = 1, rate = 2, rateScale = full;
        bool chordMode = false;
        int holdMode = holdOff, length = maxSteps;
        std::array<bool, maxSteps> gates {}, ties {};
        double gateLength = 0.0, shuffle = 0.0;

        bool operator== (const Settings&) const = default;
    };

    Arpeggiator();
    ~Arpeggiator() override;

    Arpeggiator (const Arpeggiator&) = delete;
    Arpeggiator& operator= (const Arpeggiator&) = delete;

    // Note input from the note filter (key clamped to 0..127, velocity to 0..1).
    void noteOn (int key, float velocity) override;
    void noteOff (int key, float velocity) override;

    // Settings, from the layer's arpeggiator parameters.
    void setMode (int newMode); // applied at the next sample
    void setRange (int octaves); // 1..4
    void setRepeat (int repeats); // 1..4
    void setRate (int rateIndex); // 0..6: 1/64 .. 1
    void setRateScale (int scale); // RateScale
    void setChordMode (bool shouldPlayChords);
    void setHoldMode (int newHoldMode); // HoldMode
    void setLength (int steps); // 1..16
    void setStepGate (int stepIndex, bool on);
    void setStepTie (int stepIndex, bool on);
    void setGateLength (double fractionOfStep);
    void setShuffle (double fractionOfStep);

    // The sustain pedal, while the arpeggiator is active: released keys stay
    // latched until the pedal goes up.
    void setSustain (bool pedalDown);

    // Releases the latched notes that no key holds, at the next sample.
    void requestLatchedRelease();

    // Leaves the current sync group and joins the given one (null for none).
    void setSyncGroup (ArpeggiatorSyncGroup* group);

    // Transport, once per block before the samples.
    void setTempo (double beatsPerMinute);
    void setSampleRate (double newSampleRate);
    void setHostPlaying (bool isPlaying);
    void syncToPosition (double songPosition);

    // One sample, with getLock() held by the caller. True when events are queued or a step started or the
    // arpeggiator restarted; the owner then pops the events and reads the flags.
    bool processSample();

    bool hasPendingEvents() const;
    // The oldest queued event; only valid while hasPendingEvents().
    NoteEvent popEvent();

    void clearSampleFlags(); // with getLock() held by the caller

    // How many of the next samples (at most limit) processSample() would spend
    // only moving the position on and counting its clock down to the next edge:
    // nothing queued, requested or about to start or stop. skipQuietSamples (n)
    // then stands for n such calls with their clearSampleFlags(). With getLock() held.
    int getQuietSamples (int limit) const noexcept;
    // The same for a whole sample walk: the arpeggiators and the groups whose
    // steps run between their samples, which must have nothing to do either.
    static int getQuietSamples (std::span<const Arpeggiator> arpeggiators, std::span<const ArpeggiatorSyncGroup> groups,
                                int limit) noexcept;
    // skipQuietSamples (n) on each of them, their position sums run side by side.
    static void skipQuietSamples (std::span<Arpeggiator> arpeggiators, int n) noexcept;

    // Forgets keys, latched notes and queued events without sending anything
    // (the owner resets the layer's voices alongside).
    void reset();

    void start (bool useGivenOrigin, double givenOrigin);
    void stop();

    // The step in progress while stepping (running in a mode other than Off),
    // else -1 (the editor's step lamps).
    // Read without the lock, so the editor never holds up the audio callback.
    int getCurrentStep() const noexcept;

    void setLayerIndex (int index);
    int getLayerIndex() const;

    // Reseeds the generator of the random order, e.g. for repeatable tests.
    void setRandomSeed (uint32_t seed);

    // Read by the owner after a sample.
    bool isStepStarted() const;
    bool isFirstStep() const;
    bool isStopped() const;
    bool hasWrapped() const;
    bool isRestarted() const;
    bool isRealigned() const;
    bool getCurrentGate() const;
    bool getCurrentTie() const;
    double getOrigin() const;
    double getFirstStepPosition() const;
    double getPosition() const;
    int getHeldCount() const;
    int getNumNotes() const;
    bool isRunning() const;
    int getActiveMode() const;
    // Off and staying so: a note queued now is the note played, which the
    // owner may take at once (a switch of mode drops what is queued).
    bool passesNotesThrough() const;
    Settings getSettings() const;
    ArpeggiatorSyncGroup* getSyncGroup() const;
    const ShuffledClock& getClock() const noexcept { return clock; }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    friend class ArpeggiatorSyncGroup;

    // 32-bit Mersenne Twister with the classic 69069 seeding.
    class Twister
    {
    public:
        void seed (uint32_t value);
        uint32_t next();
        // A uniform draw in 0..n-1 without modulo bias (0 for n < 2).
        int below (int n);

    private:
        std::array<uint32_t, 624> state {};
        int index = 624;
    };

    void updateStepLength();
    void updateIncrement();

    // Key input and latching.
    void latchNote (int key, float velocity);
    void unlatchNote (int key);
    void insertNote (int key, float velocity);
    void removeNote (int key);
    void clearNotes();
    void latchHeldKeys();
    // Lets go of the latched notes no key holds.
    void releaseLatchedNotes();
    int currentSortedKey() const;

    // The walk.
    void resetSequence();
    void advanceStep();
    void advanceNote();
    void walkOctave();
    void collectStepNotes();
    void addStepNote (int key, float velocity);

    // Events.
    void queueEvent (bool isNoteOn, int key, float velocity);
    void emitNoteOns();
    void emitNoteOffs();
    void deferNoteOffs();
    void sendDeferredNoteOffs();
    void clearPendingEvents();

    void handleGateOn();
    void handleGateOff();
    // Copies the step shown by getCurrentStep(), after every change of step, running or mode.
    void publishStep() noexcept;

    static double nearestGridPoint (double position, double stepLength);

    // Settings.
    int mode = off;
    int range = 1;
    int repeat = 1;
    int rate = 2;
    int rateScale = full;
    bool chordMode = false;
    int holdMode = holdOff;
    int length = maxSteps;
    std::array<bool, maxSteps> gates {};
    std::array<bool, maxSteps> ties {};

    // State.
    int activeMode = off;
    bool releaseRequested = false;
    bool sustain = false;
    ArpeggiatorSyncGroup* syncGroup = nullptr;
    int noteIndex = -1;
    int repeatCount = 0;
    int octave = 0;
    bool noteDown = false, octaveDown = false;
    bool currentGate = false, currentTie = false;
    int step = 0;
    bool tieHeld = false;
    int heldCount = 0;
    bool stepStarted = false, firstStep = false, stopped = false, wrapped = false, restarted = false;
    bool realigned = false;
    bool groupStopped = false;
    bool running = false;
    std::atomic<int> currentStep { -1 };
    bool hostPlaying = false;
    double position = 0.0;
    double increment = 0.0;
    double origin = 0.0;
    double firstStepPosition = 0.0;
    double clockGridPosition = 0.0;
    std::array<bool, numKeys> keyDown {};
    std::array<bool, numKeys> latched {};
    // Velocity and press stamp of each held key, so that keys pressed while
    // the mode was Off can join the pattern in press order when it starts.
    std::array<float, numKeys> keyVelocity {};
    std::array<uint32_t, numKeys> keyPressStamp {};
    uint32_t pressCounter = 0;

    // Preallocated in the constructor; the audio thread never grows them:
    // the note lists are bounded by the 128 keys, the queue by what the
    // note input hands on at one sample and the steps' own events.
    std::vector<NoteEntry> notes, sortedNotes, currentNotes;
    std::vector<NoteEvent> pendingEvents, deferredOffs;
    size_t pendingRead = 0;

    int layerIndex = 0;
    juce::CriticalSection lock;
    Twister twister;
    ShuffledClock clock;
};
