#pragma once

#include "engine/SendEffectSettingLaw.h"
#include "engine/SwitchFade.h"

#include <array>
#include <cstdint>

// The switches of a send effect's return while it sounds: its strip's EQ,
// which would step in with its bands starting from rest, and the delay's
// feedback filter, which would step to another filter around its state, wait
// while the return dips through a SwitchFade, and land at the dip's bottom. A
// return that is silent takes them at once. (An effect switched off needs no
// dip: its sends fade out along their glides, and it rings on.)
class ReturnPathSwitches
{
public:
    static constexpr int numReturns = 3;
    static constexpr int32_t maxHeld = 2;

    // The dip's way down and up, 5 ms each; whatever waits lands.
    void prepare (const SendEffects& effects, double sampleRate);
    // A switch of return k (a setting switchingSettings gives the dip of a
    // return): it waits for the dip while the return sounds and the value
    // changes what is heard; otherwise it lands at once, and one waiting for
    // the value in use after all no longer waits.
    void set (const SendEffects& effects, int k, int32_t id, float y, bool sounding);
    // Effect k over n samples of its bus in place, in stretches that end
    // where a switch lands, at the dip's gains.
    void process (const SendEffects& effects, int k, float* left, float* right, int32_t n);
    // What waits for return k lands now: it is silent, or was cleared.
    void finish (const SendEffects& effects, int k);

private:
    static void apply (const SendEffects& effects, int k, int32_t id, float y);
    // Whether the value differs from what return k plays now.
    static bool changes (const SendEffects& effects, int k, int32_t id, float y);
    static void runEffect (const SendEffects& effects, int k, float* left, float* right, int32_t n);
    void land (const SendEffects& effects, int k);

    struct Held
    {
        int32_t id;
        float y;
    };
    std::array<SwitchFade, numReturns> fades;
    std::array<std::array<Held, maxHeld>, numReturns> held {};
    std::array<int32_t, numReturns> numHeld {};
};
