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

constexpr bool runsFollowInsideTheInserts()
{
    int32_t next = ParameterGroups::layerInserts.first;
    for (const auto& run : insertRuns)
    {
        if (run.first < next || run.last > ParameterGroups::layerInserts.last)
            return false;
        next = run.end();
    }
    return true;
}
// A row moved in the table then fails the build rather than reaching no insert.
static_assert (runsFollowInsideTheInserts(), "the inserts' runs overlap or leave the inserts' run");
} // namespace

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
    for (size_t i = 0; i < insertRuns.size(); ++i)
        for (int32_t id = insertRuns[i].first; id <= insertRuns[i].last; ++id)
            owners[(size_t) (id - ParameterGroups::layerInserts.first)] = insertChoices[i + 1];
}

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
    // whatever its lines held when it was last used.
    if (choice != previous)
        currentInsert->clear();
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
