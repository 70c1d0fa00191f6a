#pragma once

#include "engine/SendEffectSettingLaw.h"
#include "engine/SwitchFade.h"
#include "parameters/ParameterIds.h"

#include <array>
#include <cstdint>

// The switches of a send effect's return while it sounds: its strip's EQ,
// which would step in with its bands starting from rest, waits while the
// return dips through a SwitchFade, and lands at the dip's bottom. A return
// that is silent takes it at once. (An effect switched off needs no dip: its
// sends fade out along their glides, and it rings on.)
class ReturnPathSwitches
{
public:
    static constexpr int numReturns = 3;
    // The setting of each return's switch, FX 1's first.
    static constexpr std::array<int32_t, numReturns> eqSettings { ParameterId::fx1Eq, ParameterId::fx2Eq, ParameterId::fx3Eq };

    // The dip's way down and up, 5 ms each; whatever waits lands.
    void prepare (const SendEffects& effects, double sampleRate);
    // Return k's strip EQ on or off: it waits for the dip while the return
    // sounds, and lands at once while it is silent.
    void setEq (const SendEffects& effects, int k, bool on, bool sounding);
    // Effect k over n samples of its bus in place, in stretches that end
    // where a switch lands, at the dip's gains.
    void process (const SendEffects& effects, int k, float* left, float* right, int32_t n);
    // What waits for return k lands now: it is silent, or was cleared.
    void finish (const SendEffects& effects, int k);

private:
    static void applyEq (const SendEffects& effects, int k, bool on);
    static bool eqIsOn (const SendEffects& effects, int k);
    static void runEffect (const SendEffects& effects, int k, float* left, float* right, int32_t n);

    std::array<SwitchFade, numReturns> fades;
    std::array<bool, numReturns> eqWanted {};
};
