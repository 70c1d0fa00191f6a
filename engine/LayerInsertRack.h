#pragma once

#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "engine/ChorusInsert.h"
#include "engine/DecimatorInsert.h"
#include "engine/DistortionInsert.h"
#include "engine/FlangerInsert.h"
#include "engine/PhaserInsert.h"
#include "engine/StringEnsembleInsert.h"
#include "engine/SwitchFade.h"
#include "engine/TremoloInsert.h"
#include "engine/VowelFilterInsert.h"
#include "parameters/ParameterIds.h"

#include <array>
#include <cstdint>
#include <memory>

class ModulatedDelayEffect;
class PhaserEffect;
class VowelFilterEffect;
class DistortionEffect;
class DecimatorEffect;
class TremoloEffect;

// A layer's Insert Effect: the eight inserts with the effects they drive, of
// which one at most runs. Insert Effect choice 0 Off, 1 Chorus, 2 Flanger,
// 3 String Ensemble, 4 Phaser, 5 Vowel Filter, 6 Distortion, 7 Decimator,
// 8 Tremolo. Each insert keeps its settings while another is selected, and
// selecting it pushes every stored value into its effect. A choice made while
// the layer sounds lands inside a SwitchFade dip, through the dry sum.
class LayerInsertRack
{
public:
    // context is the layer's; the rate-dependent inserts read it.
    explicit LayerInsertRack (const SampleRateContext& context);
    ~LayerInsertRack();

    LayerInsertRack (const LayerInsertRack&) = delete;
    LayerInsertRack& operator= (const LayerInsertRack&) = delete;

    // While the layer sounds the insert in use first fades out to the dry sum;
    // the choice lands there, and the new insert fades in.
    void select (int32_t choice);
    int32_t currentChoice() const noexcept;
    // A layer parameter of one of the inserts, stored whether that insert is
    // selected or not; false when no insert takes it. Most layer parameters
    // pass through here, so an id outside the inserts' run costs one check.
    bool setParameter (int32_t id, float y, bool immediate)
    {
        if (! ParameterGroups::layerInserts.contains (id))
            return false;
        const auto k = (size_t) (id - ParameterGroups::layerInserts.first);
        auto* owner = insertChoices[ownerChoice[k]];
        if (owner == nullptr)
            return false;
        // A setting declared to switch a stage of the sounding insert waits for its dip.
        if (owner == currentInsert && sounding && (numHeld > 0 || (stageSwitches[k] && owner->switchesStage (id, y))))
            return holdSetting (id, y);
        return owner->setParameter (id, y, immediate);
    }

    // The effects take the layer's new rate, and the inserts their
    // rate-dependent settings.
    void prepare (float sampleRate);

    bool hasInsert() const noexcept { return currentInsert != nullptr; }
    // The selected insert over a block in place; wetLeft and wetRight hold a
    // copy of the dry sum (InsertBuffers), and are left untouched with no insert.
    void process (float* left, float* right, float* wetLeft, float* wetRight, int32_t n)
    {
        if (! fade.isIdle())
        {
            processSwitching ({ left, right, wetLeft, wetRight, n });
            return;
        }
        // The first sound since the insert rested meets its settings as set.
        if (! sounding && currentInsert != nullptr)
            currentInsert->settle();
        sounding = true;
        if (currentInsert == nullptr)
            return;
        currentInsert->process ({ left, right, wetLeft, wetRight, n });
    }
    // The layer is silent and skips the insert: a choice on its way lands, and
    // changes until it sounds again take their values at once.
    void rest();
    // Whatever choice is on its way lands now, without a dip: the layer's
    // sound was cleared.
    void finishSwitch();
    // The most samples one process call takes: one piece of the engine's render.
    static constexpr int32_t maxBlock = 4096;

    // The delay stage of the chorus, flanger and string ensemble inserts;
    // loading a timbre clears it so the old sound does not ring on.
    ModulatedDelayEffect& getModulatedDelay() noexcept { return *modulatedDelay; }
    // Faults in the rack's lines and scratch on the calling thread (see
    // ZeroPageBuffer::populate); the other effects keep theirs in vectors
    // that preparing fills.
    void populate() const noexcept;

    std::unique_ptr<ModulatedDelayEffect> modulatedDelay;
    std::unique_ptr<PhaserEffect> phaser;
    std::unique_ptr<VowelFilterEffect> vowelFilter;
    std::unique_ptr<DistortionEffect> distortion;
    std::unique_ptr<DecimatorEffect> decimator;
    std::unique_ptr<TremoloEffect> tremolo;

    ChorusInsert chorusInsert;
    FlangerInsert flangerInsert;
    StringEnsembleInsert stringEnsembleInsert;
    PhaserInsert phaserInsert;
    VowelFilterInsert vowelFilterInsert;
    DistortionInsert distortionInsert;
    DecimatorInsert decimatorInsert;
    TremoloInsert tremoloInsert;
    // The inserts by their Insert Effect choice; Off has none.
    static constexpr int32_t numChoices = 9;
    std::array<InsertEffect*, numChoices> insertChoices;
    InsertEffect* currentInsert = nullptr;

    static constexpr size_t numInsertIds = (size_t) ParameterGroups::layerInserts.size();

private:
    // Every other insert off, then the choice on and configured.
    void applyChoice (int32_t choice);
    void land();
    // The settings that waited for the dip reach their insert.
    void applyHeldSettings();
    bool holdSetting (int32_t id, float y);
    void processSwitching (const InsertBuffers& b);
    // One stretch of a block inside the dip, which does not land within it.
    void processFading (const InsertBuffers& b);

    // Sound has passed through the rack since it last rested.
    bool sounding = false;
    SwitchFade fade;
    int32_t pendingChoice = 0;
    // Settings of the insert in use that switch one of its stages, waiting
    // for the dip; once one waits, the insert's later settings wait behind
    // it, so they land in the order they came.
    struct HeldSetting
    {
        int32_t id;
        float y;
    };
    static constexpr int32_t maxHeld = 8;
    std::array<HeldSetting, maxHeld> held {};
    int32_t numHeld = 0;
    // The share of the dry sum fed to the insert in use: it follows the fade
    // in and stands still on the way out, so the delay lines of a new insert
    // fill without a step and an old one is heard as it is, only quieter.
    float inputGain = 1.0f;
    ZeroPageBuffer dryLeft, dryRight;
    // The Insert Effect choice taking each id of the inserts' run.
    static const std::array<uint8_t, numInsertIds> ownerChoice;
    // The ids of the inserts' run declared to switch a stage (switchingSettings).
    static const std::array<bool, numInsertIds> stageSwitches;
};
