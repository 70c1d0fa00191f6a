#include "engine/LayerInsertRack.h"

#include "effects/DecimatorEffect.h"
#include "effects/DistortionEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"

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

bool LayerInsertRack::setParameter (int32_t id, float y, bool immediate)
{
    for (auto* insert : insertChoices)
        if (insert != nullptr && insert->setParameter (id, y, immediate))
            return true;
    return false;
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
