#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

// A sample-exact step clock. The owner calls process() once per sample; an edge
// (a step's gate opening or closing) lands on the first sample at or after the
// musical point where it belongs, whatever the tempo, sample rate or block size.
// The clock keeps its own position in beats and can be moved anywhere (to follow
// the host's song position) without losing that accuracy.
//
// The clock has no lock of its own: the owner serialises every call.
class Clock
{
public:
    // Every owner runs at 120 beats per minute until it is told otherwise, so a
    // clock never starts with a tempo it cannot count with.
    static constexpr double defaultTempo = 120.0;
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr double defaultStepsPerBeat = 4.0;
    static constexpr double defaultGate = 0.5;

    // Edge states. The shuffled clock adds two more for the second step of a pair.
    enum State : int32_t
    {
        idle = -1,
        gateOn = 0,
        gateOff = 1
    };

    explicit Clock (const juce::String& clockName = {});
    virtual ~Clock() = default;

    Clock (const Clock&) = delete;
    Clock& operator= (const Clock&) = delete;

    // Setters store the value and take effect on the next processed sample.
    void setGate (double newGate);
    void setStepsPerBeat (double newStepsPerBeat);
    void setTempo (double newTempo);
    void setSampleRate (double newSampleRate);
    void setPosition (double newPosition);

    // Starts from idle at the given position (beats). A negative position waits
    // until the count reaches 0, where the first gate opens. Ignored while running.
    void start (double startPosition);
    void stop();

    // Advances one sample; true when an edge fired on this sample. Then ask
    // isGateOn() / isGateOff(), isFirstEdge() and getLastEdgePosition().
    bool process();

    // How many of the next process() calls (at most limit) would neither fire
    // an edge nor work out a new grid: they only count down and move the
    // position. skipSamples (n) then stands for n of those calls, bit for bit.
    int32_t getSamplesWithoutEdge (int32_t limit) const noexcept;
    void skipSamples (int32_t n) noexcept;

    virtual bool isGateOn() const;
    virtual bool isGateOff() const;

    // True when the position lies strictly after the start of its step and
    // strictly nearer to that start than to the next step's start.
    virtual bool isInFirstHalfOfStep() const;

    // A tempo or sample rate that is not a positive finite number stalls the
    // clock: no edges and no advance until it becomes usable again.
    bool canCount() const;

    const juce::String& getName() const noexcept { return name; }
    double getPosition() const noexcept { return position; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getTempo() const noexcept { return tempo; }
    double getStepsPerBeat() const noexcept { return stepsPerBeat; }
    double getGate() const noexcept { return gate; }
    double getIncrement() const noexcept { return increment; }
    int32_t getState() const noexcept { return state; }
    bool isRunning() const noexcept { return running; }
    bool isFirstEdge() const noexcept { return firstEdge; }
    bool hasEdge() const noexcept { return edgeFlag; }
    double getLastEdgePosition() const noexcept { return lastEdgePosition; }

protected:
    // Chooses nextState and countdown for the position p; called when the
    // grid has to be recomputed (after a setter, and once after every edge).
    virtual void scheduleNextEdge (double p);

    // Step length in beats and the tolerance of 0.5 % of a step.
    double stepLength() const noexcept { return 1.0 / stepsPerBeat; }
    double samplesPerBeat() const noexcept { return sampleRate * 60.0 / tempo; }

    // Samples from p until the point `target` beats: the first sample at or
    // after it. A distance within a millionth of a sample of a whole number
    // counts as that number, so rounding in the position sum never pushes an
    // edge that falls exactly on a sample to the one after.
    int32_t samplesUntil (double target, double p) const;

    // The position is kept as a base plus a count of samples times the
    // increment, not as a running sum, so it does not drift over long runs.
    void setPositionBase (double newPosition);

    double position = 0.0;
    double basePosition = 0.0;
    int64_t samplesSinceBase = 0;
    double sampleRate = defaultSampleRate;
    double tempo = defaultTempo;
    double stepsPerBeat = defaultStepsPerBeat;
    double gate = defaultGate;
    double increment = 0.0;
    int32_t countdown = 0;
    int32_t state = idle;
    int32_t nextState = gateOn;
    bool firstEdge = false;
    bool edgeFlag = false;
    bool running = false;
    bool dirty = true;
    double lastEdgePosition = 0.0;
    juce::String name;
};
