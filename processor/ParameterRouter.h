#pragma once

#include "processor/DeferredChanges.h"

#include <cstdint>

class Arpeggiator;
class Parameter;
class SynthEngine;
class Tessaron;

// Where a change of the sound goes, decided in one place: a parameter's new
// value, a layer value the modulation matrix moved, a refresh of the voices'
// note offsets. A change made at once and one another thread left for the
// rendering thread take the same decision, so the two cannot sound apart.
class ParameterRouter
{
public:
    using Change = DeferredChanges::Change;

    enum class Target : std::uint8_t
    {
        none, // nothing beyond telling the host
        processor, // a row of the processor's own (note input, routing, curves, layer switches)
        arpeggiator, // a row that calls one setter of the layer's arpeggiator
        engineGlobal, // SynthEngine::setGlobalParameter with the normalised value
        engineLayer, // SynthEngine::setLayerParameter with the matrix's modulated value
        voiceRefresh // SynthEngine::refreshVoiceParameter
    };

    // What a parameter routed to the processor or to an arpeggiator does: one
    // row per index or run of them, for the layers' locals and for the globals.
    // Which of the two functions it has is a flag the build can check (a
    // function's address is no constant with every compiler's checks on).
    struct Row
    {
        using Apply = void (*) (Tessaron& t, const Parameter& p, int layer, int index);
        using Arpeggiate = void (*) (Arpeggiator& a, const Parameter& p, int local);

        constexpr Row (Apply f) noexcept : apply (f) {}
        constexpr Row (Arpeggiate f) noexcept : arpeggiate (f), arpeggiates (true) {}

        Apply apply = nullptr;
        Arpeggiate arpeggiate = nullptr;
        bool arpeggiates = false;
    };

    // What one change comes to: its target, the layer and index it is for
    // (the global index for the globals), the engine's value, and the row
    // with its parameter.
    struct Route
    {
        Target target = Target::none;
        int layer = 0, index = 0;
        float value = 0.0f;
        const Parameter* parameter = nullptr;
        const Row* row = nullptr;
        // An engine layer value that the voices take at once, without gliding.
        bool toVoices = false;

        // The engine's targets are one call each, which a take-up gathers.
        bool isEngineCall() const noexcept { return target >= Target::engineGlobal; }
    };

    explicit ParameterRouter (Tessaron& processor) noexcept : owner (processor) {}

    // Makes a change at once: its route, carried out.
    void routeNow (const Change& change);
    // Carries out at most limit kept changes, in the batch's order, each by
    // the same route. On the rendering thread the matrices are pinned once
    // for the batch, and each run of engine calls is made under one hold of
    // the engine lock.
    void takeUp (DeferredChanges::Batch& batch, int limit);

private:
    // The rows and the one decision, Decider::decide (ParameterRouter.cpp).
    struct Decider;

    void apply (const Route& route);

    Tessaron& owner;
};
