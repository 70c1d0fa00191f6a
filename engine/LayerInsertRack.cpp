#include "engine/LayerInsertRack.h"

#include "effects/DecimatorEffect.h"
#include "effects/DistortionEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"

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
} // namespace

constexpr std::array<uint8_t, LayerInsertRack::numInsertIds> LayerInsertRack::ownerChoice = ownerChoices();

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
{}

LayerInsertRack::~LayerInsertRack() = default;

void LayerInsertRack::select (int32_t choice)
{
    if (choice < 0 || choice >= (int32_t) insertChoices.size())
        return;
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

int32_t LayerInsertRack::currentChoice() const noexcept
{
    for (size_t i = 1; i < insertChoices.size(); ++i)
        if (insertChoices[i]->isActive())
            return (int32_t) i;
    return 0;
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
}
