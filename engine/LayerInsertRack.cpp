#include "engine/LayerInsertRack.h"

#include "effects/DecimatorEffect.h"
#include "effects/DistortionEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"
#include "engine/SwitchingSettings.h"

#include <algorithm>

namespace
{
// Each insert's own run of the parameter table, by Insert Effect choice 1..8.
constexpr std::array<ParameterGroup, 8> insertRuns { ParameterGroups::chorusInsert,         ParameterGroups::flangerInsert,
                                                     ParameterGroups::stringEnsembleInsert, ParameterGroups::phaserInsert,
                                                     ParameterGroups::vowelFilterInsert,    ParameterGroups::distortionInsert,
                                                     ParameterGroups::decimatorInsert,      ParameterGroups::tremoloInsert };

// The Insert Effect choice owning each id of the inserts' run, 0 (Off, no
// insert) for the vowels and the vocal type, which come as indices.
constexpr std::array<uint8_t, LayerInsertRack::numInsertIds> ownerChoices()
{
    std::array<uint8_t, LayerInsertRack::numInsertIds> owners {};
    int32_t next = ParameterGroups::layerInserts.first;
    for (size_t i = 0; i < insertRuns.size(); ++i)
    {
        const auto& run = insertRuns[i];
        // A row moved in the table then fails the build rather than reaching no insert.
        if (run.first < next || run.last > ParameterGroups::layerInserts.last)
            throw "the inserts' runs overlap or leave the inserts' run";
        for (int32_t id = run.first; id <= run.last; ++id)
            owners[(size_t) (id - ParameterGroups::layerInserts.first)] = (uint8_t) (i + 1);
        next = run.end();
    }
    return owners;
}

// The rack's rows of the list: the choice itself (select), the stages it
// holds for the insert in use, and those an insert glides through itself.
constexpr std::array<bool, LayerInsertRack::numInsertIds> declaredStageSwitches()
{
    if (switchDipOf (ParameterId::insertEffect) != SwitchDip::insert)
        throw "Insert Effect lands in the rack's dip, and the list does not declare it so";
    const auto owners = ownerChoices();
    std::array<bool, LayerInsertRack::numInsertIds> switches {};
    for (const auto& s : switchingSettings)
    {
        if (s.id == ParameterId::insertEffect || (s.dip != SwitchDip::insert && s.dip != SwitchDip::glides))
            continue;
        const bool inRun = ParameterGroups::layerInserts.contains (s.id);
        // A stage switch outside the inserts' run would reach no insert; a
        // glide there is a send effect's (SendEffectSettingLaw).
        if (s.dip == SwitchDip::insert && ! inRun)
            throw "a stage switch is declared outside the inserts' run";
        if (! inRun && ! ParameterGroups::sendEffects.contains (s.id))
            throw "a glide is declared of neither an insert nor a send effect";
        if (! inRun)
            continue;
        const auto k = (size_t) (s.id - ParameterGroups::layerInserts.first);
        if (owners[k] == 0)
            throw "a switch of the inserts' run is declared that no insert takes";
        switches[k] = s.dip == SwitchDip::insert;
    }
    return switches;
}
} // namespace

constexpr std::array<uint8_t, LayerInsertRack::numInsertIds> LayerInsertRack::ownerChoice = ownerChoices();
constexpr std::array<bool, LayerInsertRack::numInsertIds> LayerInsertRack::stageSwitches = declaredStageSwitches();

LayerInsertRack::LayerInsertRack (const SampleRateContext& context)
    : modulatedDelay (std::make_unique<ModulatedDelayEffect>()),
      phaser (std::make_unique<PhaserEffect>()),
      vowelFilter (std::make_unique<VowelFilterEffect>()),
      distortion (std::make_unique<DistortionEffect>()),
      decimator (std::make_unique<DecimatorEffect>()),
      tremolo (std::make_unique<TremoloEffect>()),
      chorusInsert (*modulatedDelay, context),
      flangerInsert (*modulatedDelay, context),
      stringEnsembleInsert (*modulatedDelay, *phaser),
      phaserInsert (*phaser, context),
      vowelFilterInsert (*vowelFilter),
      distortionInsert (*distortion),
      decimatorInsert (*decimator, context),
      tremoloInsert (*tremolo, context),
      insertChoices { nullptr,       &chorusInsert,      &flangerInsert,    &stringEnsembleInsert,
                      &phaserInsert, &vowelFilterInsert, &distortionInsert, &decimatorInsert,
                      &tremoloInsert }
{
    dryLeft.allocate (maxBlock);
    dryRight.allocate (maxBlock);
}

LayerInsertRack::~LayerInsertRack() = default;

void LayerInsertRack::select (int32_t choice)
{
    if (choice < 0 || choice >= (int32_t) insertChoices.size())
        return;
    if (! sounding)
    {
        finishSwitch();
        applyChoice (choice);
        return;
    }
    // The choice in use again: its settings are pushed anew, and a dip on its
    // way down turns back up, unless a setting of it waits there.
    if (choice == currentChoice())
    {
        pendingChoice = choice;
        if (numHeld == 0)
        {
            fade.withdraw();
            applyChoice (choice);
        }
        return;
    }
    pendingChoice = choice;
    // Without an insert the layer plays its dry sum already, the bottom of a
    // dip: the new one lands at once.
    if (currentInsert == nullptr)
    {
        fade.landed();
        land();
    }
    else
        fade.request();
}

bool LayerInsertRack::holdSetting (int32_t id, float y)
{
    int32_t i = 0;
    while (i < numHeld && held[(size_t) i].id != id)
        ++i;
    if (i == maxHeld)
        return insertChoices[ownerChoice[(size_t) (id - ParameterGroups::layerInserts.first)]]->setParameter (id, y, false);
    if (i == numHeld)
        ++numHeld;
    held[(size_t) i] = { id, y };
    if (! fade.isPending())
        pendingChoice = currentChoice();
    fade.request();
    return true;
}

void LayerInsertRack::applyHeldSettings()
{
    for (int32_t i = 0; i < numHeld; ++i)
    {
        const auto [id, y] = held[(size_t) i];
        insertChoices[ownerChoice[(size_t) (id - ParameterGroups::layerInserts.first)]]->setParameter (id, y, false);
    }
    numHeld = 0;
}

void LayerInsertRack::applyChoice (int32_t choice)
{
    const int32_t previous = currentChoice();

    // First every other insert goes off, then the chosen one is configured.
    for (size_t i = 1; i < insertChoices.size(); ++i)
        if ((int32_t) i != choice)
            insertChoices[i]->setActive (false);
    currentInsert = insertChoices[(size_t) choice];
    if (currentInsert == nullptr)
        return;
    currentInsert->setActive (true);

    // A newly selected insert starts from silence rather than replaying
    // whatever its lines held when it was last used, and from its settings.
    if (choice != previous)
    {
        currentInsert->clear();
        sounding = false;
    }
}

void LayerInsertRack::land()
{
    applyHeldSettings();
    // A stage of the insert in use switched: its lines run on, whole, and
    // only its output comes back in.
    if (pendingChoice == currentChoice())
        return;
    applyChoice (pendingChoice);
    if (currentInsert == nullptr)
    {
        finishSwitch();
        return;
    }
    currentInsert->settle();
    sounding = true;
    inputGain = currentInsert->saturates() ? 1.0f : 0.0f;
}

void LayerInsertRack::finishSwitch()
{
    applyHeldSettings();
    if (fade.isPending())
        applyChoice (pendingChoice);
    fade.finish();
    inputGain = 1.0f;
}

void LayerInsertRack::rest()
{
    finishSwitch();
    sounding = false;
}

namespace
{
InsertBuffers stretchOf (const InsertBuffers& b, int32_t from, int32_t count)
{
    return { b.left + from, b.right + from, b.wetLeft + from, b.wetRight + from, count };
}
} // namespace

void LayerInsertRack::processSwitching (const InsertBuffers& b)
{
    sounding = true;
    fade.renderInStretches (
        b.n,
        [this, &b] (int32_t start, int32_t count, bool dipping) {
            // Without an insert the dry sum is all there is to hear: no dip.
            if (currentInsert == nullptr)
                finishSwitch();
            else if (dipping)
                processFading (stretchOf (b, start, count));
            else
                currentInsert->process (stretchOf (b, start, count));
            return count;
        },
        [this] { land(); });
}

void LayerInsertRack::processFading (const InsertBuffers& b)
{
    float* dryL = dryLeft.data();
    float* dryR = dryRight.data();
    // The insert hears the dry sum at the input share. A copy of the fade
    // walks ahead for it, so the mix below meets the same gains.
    SwitchFade ahead = fade;
    float share = inputGain;
    for (int32_t i = 0; i < b.n; ++i)
    {
        const float g = ahead.next();
        if (! ahead.isPending())
            share = std::max (share, g);
        dryL[i] = b.left[i];
        dryR[i] = b.right[i];
        for (float* x : { b.left, b.right, b.wetLeft, b.wetRight })
            x[i] *= share;
    }
    currentInsert->process (b);
    // What the insert made of its share comes out at the fade's gain, and
    // the dry sum fills the rest.
    for (int32_t i = 0; i < b.n; ++i)
    {
        const float g = fade.next();
        if (! fade.isPending())
            inputGain = std::max (inputGain, g);
        const float heard = inputGain > 0.0f ? g / inputGain : 1.0f;
        b.left[i] = b.left[i] * heard + dryL[i] * (1.0f - g);
        b.right[i] = b.right[i] * heard + dryR[i] * (1.0f - g);
    }
}

int32_t LayerInsertRack::currentChoice() const noexcept
{
    for (size_t i = 1; i < insertChoices.size(); ++i)
        if (insertChoices[i]->isActive())
            return (int32_t) i;
    return 0;
}

void LayerInsertRack::populate() const noexcept
{
    dryLeft.populate();
    dryRight.populate();
    modulatedDelay->populate();
}

void LayerInsertRack::prepare (float sampleRate)
{
    modulatedDelay->setSampleRate (sampleRate);
    phaser->setSampleRate (sampleRate);
    vowelFilter->setSampleRate (sampleRate);
    distortion->setSampleRate (sampleRate);
    decimator->setSampleRate (sampleRate);
    tremolo->setSampleRate (sampleRate);
    for (auto* insert : insertChoices)
        if (insert != nullptr)
            insert->prepare();
    // The old insert gives way to the dry sum at once; the new one comes in
    // more slowly, as a compressor or resonance starting from rest swells first.
    fade.prepare ((double) sampleRate, 0.005, 0.01);
    finishSwitch();
}
