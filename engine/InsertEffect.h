#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One block through an insert: left and right hold the layer's dry sum and
// receive the result; wetLeft and wetRight hold a copy of the same sum that the
// delay-based inserts turn into their wet signal.
struct InsertBuffers
{
    float* left;
    float* right;
    float* wetLeft;
    float* wetRight;
    int32_t n;
};

// What an insert keeps of its settings, read from the fields it configures
// its effect from, in its parameters' order (a switch or a choice as its
// number): two inserts told the same things compare equal.
struct InsertSettings
{
    static constexpr size_t maxValues = 10;
    std::array<double, maxValues> values {};
    size_t count = 0;

    template <typename... Fields>
    static InsertSettings of (Fields... fields) noexcept
    {
        static_assert (sizeof...(Fields) <= maxValues, "an insert keeps more settings than InsertSettings holds");
        return { { static_cast<double> (fields)... }, sizeof...(Fields) };
    }
    bool operator== (const InsertSettings&) const = default;
};

// One choice of a layer's Insert Effect. Every insert keeps its settings
// whether it is selected or not; selecting it pushes them all into its effect,
// and only the selected insert runs, once per block. Several choices may drive
// one effect object (chorus, flanger and string ensemble share the modulated
// delay), so an insert refers to its effects and the layer owns them.
class InsertEffect
{
public:
    virtual ~InsertEffect() = default;

    void setActive (bool on)
    {
        active = on;
        if (on)
            activate();
        else
            deactivate();
    }
    bool isActive() const noexcept { return active; }

    // A layer parameter of this insert, normalised 0..1: stored, and pushed
    // into the effect while selected (a few always). False when not its own.
    virtual bool setParameter (int32_t id, float y, bool immediate) = 0;
    // Whether the value would switch a stage of this insert's path in or out
    // (or change what it passes through): while it sounds, the layer's rack
    // then lands it in a dip rather than as a step.
    virtual bool switchesStage (int32_t id, float y) const noexcept
    {
        (void) id;
        (void) y;
        return false;
    }
    // The settings as this insert keeps them now, selected or not.
    virtual InsertSettings getSettings() const = 0;
    // The layer's sample rate changed: rate-dependent settings follow.
    virtual void prepare() {}
    // Newly selected: start from silence, not from what the lines last held.
    virtual void clear() {}
    // No sound has passed since the settings last changed (newly selected, or
    // its layer was silent): they take their values at once rather than
    // gliding over the first note from where they stood.
    virtual void settle() {}
    virtual void process (const InsertBuffers& buffers) = 0;
    // Selected while its layer sounds, an insert takes the dry sum rising with
    // the fade, so that its delay lines fill and its resonances start without
    // a step. One that saturates would reach its full output at a small share
    // of its input: it hears the sum whole, and its output fades in instead.
    virtual bool saturates() const noexcept { return false; }

protected:
    virtual void activate() = 0;
    virtual void deactivate() {}

private:
    bool active = false;
};
