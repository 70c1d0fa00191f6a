#include "processor/ParameterRouter.h"
#include "processor/Tessaron.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"

#include <array>

using LayerParameterLayout::indexOfCopy;

namespace
{
constexpr ParameterGroup only (int32_t id) { return { id, id }; }

// Every index below the layers' copies: the template, the effects, the settings,
// and any global added after them.
constexpr int numGlobals = LayerParameterLayout::allCopies.first;
constexpr int numLocals = LayerParameterLayout::templateIndices.end();

// One row for a run of indices.
struct Run
{
    ParameterGroup indices;
    ParameterRouter::Row row;
};

template <size_t size, size_t numRuns>
constexpr std::array<const ParameterRouter::Row*, size> rowsOf (const Run (&runs)[numRuns])
{
    std::array<const ParameterRouter::Row*, size> rows {};
    for (const auto& run : runs)
        for (int i = run.indices.first; i <= run.indices.last; ++i)
        {
            // Runs that overlap, or leave the indices, fail the build here.
            if (i < 0 || i >= (int) size || rows[(size_t) i] != nullptr)
                throw "a run overlaps another or leaves the indices";
            rows[(size_t) i] = &run.row;
        }
    return rows;
}

using Declared = ParameterDestinations::Route;

// The rows agree with the destinations declared beside the parameter table:
// an index routed to the processor or an arpeggiator has its row, of that
// kind, and no other index has one.
template <size_t size>
constexpr bool rowsMatchRoutes (const std::array<const ParameterRouter::Row*, size>& rows, bool locals)
{
    for (int i = 0; i < (int) size; ++i)
    {
        // The template's indices are the locals' and no global's.
        if (LayerParameterLayout::templateIndices.contains (i) != locals)
            continue;
        const auto route = ParameterDestinations::of (i).route;
        const auto* row = rows[(size_t) i];
        const bool wanted = route == Declared::processor || route == Declared::arpeggiator;
        if ((row != nullptr) != wanted)
            return false;
        if (row != nullptr && row->arpeggiates != (route == Declared::arpeggiator))
            return false;
    }
    return true;
}

void callEngine (SynthEngine& e, const ParameterRouter::Route& r)
{
    using Target = ParameterRouter::Target;
    if (r.target == Target::engineGlobal)
        e.setGlobalParameter (r.index, r.value);
    else if (r.target == Target::engineLayer)
        e.setLayerParameter (r.layer, r.index, r.value, r.toVoices);
    else if (r.target == Target::voiceRefresh)
        e.refreshVoiceParameter (r.layer, r.index);
}
} // namespace

// The rows and the one decision, by each index's declared route: an engine
// value (a layer's through its matrix), a row of the processor's or of the
// layer's arpeggiator, or nothing.
struct ParameterRouter::Decider
{
    static void voiceCountChanged (Tessaron& t, const Parameter& p, int L, int j)
    {
        const float value = p.getNormalisedValue();
        t.withEngine ([&] (SynthEngine& e) { e.setLayerParameter (L, j, value, false); });
        t.updateVoiceCount (L);
    }

    // Arpeggiator rows call one setter, which holds that arpeggiator's lock itself.
    static constexpr Run layerRuns[] = {
        // The engine moves a sounding layer to its pair in a dip of its own.
        { only (ParameterId::audioOutputNumber), { [] (Tessaron& t, const Parameter& p, int L, int) {
              const int pair = p.getIntValue() - 1;
              t.withEngine ([&] (SynthEngine& e) { e.setOutputPair (L, pair); });
          } } },
        { only (ParameterId::midiChannel), { [] (Tessaron& t, const Parameter& p, int L, int) {
              t.noteInput.setMidiChannel (L, p.getIntValue());
              t.noteInput.joinSyncGroupOfChannel (L, p.getIntValue());
          } } },
        { only (ParameterId::enabled),
          { [] (Tessaron& t, const Parameter& p, int L, int) { t.noteInput.setEnabled (L, p.getBoolValue()); } } },
        { only (ParameterId::transpose), { [] (Tessaron& t, const Parameter& p, int L, int) {
              t.noteInput.getNoteFilter (L).setTranspose (p.getIntValue());
          } } },
        { only (ParameterId::zoneBeginning), { [] (Tessaron& t, const Parameter& p, int L, int) {
              auto& filter = t.noteInput.getNoteFilter (L);
              const int key = p.getIntValue();
              filter.setZoneLow (key);
              // Often on the audio thread: the partner through the table, not the store's lock.
              if (filter.getZoneHigh() < key)
                  if (auto* end = t.parameterAt (indexOfCopy (L, ParameterId::zoneEnd)))
                      end->setIntValue (key, true);
          } } },
        { only (ParameterId::zoneEnd), { [] (Tessaron& t, const Parameter& p, int L, int) {
              auto& filter = t.noteInput.getNoteFilter (L);
              const int key = p.getIntValue();
              filter.setZoneHigh (key);
              if (key < filter.getZoneLow())
                  if (auto* beginning = t.parameterAt (indexOfCopy (L, ParameterId::zoneBeginning)))
                      beginning->setIntValue (key, true);
          } } },
        { only (ParameterId::polyphonyVoices), { voiceCountChanged } },
        { only (ParameterId::unisonoVoices), { voiceCountChanged } },
        { ParameterGroups::vowels, { [] (Tessaron& t, const Parameter& p, int L, int j) {
              const int vowel = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setVowel (L, j - ParameterGroups::vowels.first, vowel); });
          } } },
        { only (ParameterId::vowelVocalType), { [] (Tessaron& t, const Parameter& p, int L, int) {
              const int type = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setVocalType (L, type); });
          } } },
        { only (ParameterId::filterMode), { [] (Tessaron& t, const Parameter& p, int L, int) {
              const int mode = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setFilterMode (L, mode); });
          } } },
        { only (ParameterId::velocityDynamicsCurve),
          { [] (Tessaron& t, const Parameter& p, int L, int) { t.velocityCurves[(size_t) L].setCurve (p.getIntValue()); } } },
        { only (ParameterId::sustainPedalEnabled), { [] (Tessaron& t, const Parameter& p, int L, int) {
              if (p.getBoolValue())
                  return;
              t.noteInput.getArpeggiator (L).setSustain (false);
              t.withEngine ([&] (SynthEngine& e) { e.releaseSustainPedal (L); });
          } } },
        { only (ParameterId::polyphonyMode), { [] (Tessaron& t, const Parameter& p, int L, int) {
              const int mode = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setPolyphonyMode (L, mode); });
          } } },
        { only (ParameterId::arpeGate),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setGateLength (p.getNormalisedValue()); } } },
        { only (ParameterId::arpeMode),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setMode (juce::jlimit (0, 6, p.getIntValue())); } } },
        { only (ParameterId::arpeRange), { [] (Arpeggiator& a, const Parameter& p, int) { a.setRange (p.getIntValue()); } } },
        { only (ParameterId::arpeRepeat), { [] (Arpeggiator& a, const Parameter& p, int) { a.setRepeat (p.getIntValue()); } } },
        { only (ParameterId::arpeShuffle),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setShuffle (p.getFloatValue()); } } },
        { only (ParameterId::arpeRateRhythmicValue),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setRate (p.getIntValue()); } } },
        { only (ParameterId::arpeRateRhythmicScale),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setRateScale (p.getIntValue()); } } },
        { only (ParameterId::arpeChordMode),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setChordMode (p.getBoolValue()); } } },
        { only (ParameterId::arpeHoldMode),
          { [] (Arpeggiator& a, const Parameter& p, int) { a.setHoldMode (p.getIntValue()); } } },
        { only (ParameterId::arpeLength), { [] (Arpeggiator& a, const Parameter& p, int) { a.setLength (p.getIntValue()); } } },
        { ParameterGroups::arpeGateSteps, { [] (Arpeggiator& a, const Parameter& p, int j) {
              a.setStepGate (j - ParameterGroups::arpeGateSteps.first, p.getBoolValue());
          } } },
        { ParameterGroups::arpeTieSteps, { [] (Arpeggiator& a, const Parameter& p, int j) {
              a.setStepTie (j - ParameterGroups::arpeTieSteps.first, p.getBoolValue());
          } } },
    };

    static constexpr Run globalRuns[] = {
        { only (ParameterId::arpeggioSyncMode),
          { [] (Tessaron& t, const Parameter& p, int, int) { t.noteInput.setSyncMode (p.getIntValue()); } } },
        { ParameterGroups::effectOutputs, { [] (Tessaron& t, const Parameter& p, int, int i) {
              const int source = Tessaron::numLayers + i - ParameterGroups::effectOutputs.first, pair = p.getIntValue() - 1;
              t.withEngine ([&] (SynthEngine& e) { e.setOutputPair (source, pair); });
          } } },
        { only (ParameterId::soundQuality), { [] (Tessaron& t, const Parameter& p, int, int) {
              const int value = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setSoundQuality (value); });
          } } },
        { only (ParameterId::retriggerMode), { [] (Tessaron& t, const Parameter& p, int, int) {
              const int value = p.getIntValue();
              t.withEngine ([&] (SynthEngine& e) { e.setRetriggerMode (value); });
          } } },
        { only (ParameterId::pitchBend), { [] (Tessaron& t, const Parameter& p, int, int) {
              t.handlePitchBend (t.getEditedLayerChannel(), p.getFloatValue());
          } } },
        { only (ParameterId::modWheel), { [] (Tessaron& t, const Parameter& p, int, int) {
              t.handleModulationWheel (t.getEditedLayerChannel(), p.getNormalisedValue());
          } } },
    };

    // The row of each index, worked out when the code is built, so a burst
    // of changes finds its rows without a walk through the runs.
    static constexpr auto layerRowOf = rowsOf<numLocals> (layerRuns);
    static constexpr auto globalRowOf = rowsOf<numGlobals> (globalRuns);
    static_assert (rowsMatchRoutes (layerRowOf, true), "a layer local's router row and its declared route disagree");
    static_assert (rowsMatchRoutes (globalRowOf, false), "a global's router row and its declared route disagree");

    // The matrix's value of a layer's local: through the routing the batch
    // pinned, or as the thread reads it otherwise.
    static float modulated (const Tessaron& t, int L, int j, float base, bool pinned)
    {
        if (pinned)
            return t.matrices[(size_t) L].getPinnedRouting().getModulatedValue (j, base);
        return t.readMatrix (L, [=] (const auto& routing) { return routing.getModulatedValue (j, base); });
    }

    // Always inline: a burst's take-up makes hundreds of these in one block.
    __attribute__ ((always_inline)) static Route decide (const Tessaron& t, const Change& c, bool pinned)
    {
        if (c.kind == DeferredChanges::refresh)
            return { Target::voiceRefresh, c.layer, c.index };
        if (c.kind == DeferredChanges::push || c.kind == DeferredChanges::pushToVoices)
            return { Target::engineLayer,
                     c.layer,
                     c.index,
                     modulated (t, c.layer, c.index, t.layerBaseValue (c.layer, c.index), pinned),
                     nullptr,
                     nullptr,
                     c.kind == DeferredChanges::pushToVoices };
        const int i = c.index;
        const auto* p = t.parameterAt (i);
        if (p == nullptr)
            return {};
        if (const int L = LayerParameterLayout::layerOfCopy (i); L >= 0)
        {
            const int j = LayerParameterLayout::localIndexOf (i);
            switch (ParameterDestinations::of (j).route)
            {
                case Declared::engine: return { Target::engineLayer, L, j, modulated (t, L, j, p->getNormalisedValue(), pinned) };
                case Declared::processor: return { Target::processor, L, j, 0.0f, p, layerRowOf[(size_t) j] };
                case Declared::arpeggiator: return { Target::arpeggiator, L, j, 0.0f, p, layerRowOf[(size_t) j] };
                case Declared::none: break;
            }
            return {};
        }
        if (i < 0 || i >= numGlobals || LayerParameterLayout::templateIndices.contains (i))
            return {};
        switch (ParameterDestinations::of (i).route)
        {
            case Declared::engine: return { Target::engineGlobal, 0, i, p->getNormalisedValue() };
            case Declared::processor: return { Target::processor, 0, i, 0.0f, p, globalRowOf[(size_t) i] };
            case Declared::arpeggiator:
            case Declared::none: break;
        }
        return {};
    }
};

void ParameterRouter::apply (const Route& r)
{
    if (r.target == Target::processor)
        r.row->apply (owner, *r.parameter, r.layer, r.index);
    else if (r.target == Target::arpeggiator)
        r.row->arpeggiate (owner.noteInput.getArpeggiator (r.layer), *r.parameter, r.index);
    else if (r.isEngineCall())
        owner.withEngine ([&] (SynthEngine& e) { callEngine (e, r); });
}

void ParameterRouter::routeNow (const Change& change)
{
    const Route route = Decider::decide (owner, change, false);
    if (owner.keepsChangeForLayerFade (route, change))
        return;
    apply (route);
    owner.madeLayerSettingReset (route);
}

void ParameterRouter::takeUp (DeferredChanges::Batch& batch, int limit)
{
    // The rendering block, which no other thread's engine call can come
    // between, pins each matrix once for the batch, after it was taken: a
    // matrix change that kept a push in it had published its routing before.
    const bool pinned = owner.isRendering();
    if (pinned)
        for (const auto& matrix : owner.matrices)
            matrix.pinRouting();

    // A burst is mostly plain engine values: a run of them is made under one
    // hold of the engine lock, before any change that takes another lock, so
    // the changes still land in the batch's order.
    std::array<Route, 64> calls;
    size_t numCalls = 0;
    const auto flush = [&] {
        if (numCalls == 0)
            return;
        owner.withEngine ([&] (SynthEngine& e) {
            for (size_t n = 0; n < numCalls; ++n)
                callEngine (e, calls[n]);
        });
        numCalls = 0;
    };
    batch.forEach (limit, [&] (const Change& change) {
        const Route route = Decider::decide (owner, change, pinned);
        if (route.target == Target::none || owner.keepsChangeForLayerFade (route, change))
            return;
        const bool stopsNotes = Tessaron::stopsLayerNotes (route);
        if (route.isEngineCall() && ! stopsNotes)
        {
            calls[numCalls++] = route;
            if (numCalls == calls.size())
                flush();
            return;
        }
        flush();
        apply (route);
        if (stopsNotes)
            owner.madeLayerSettingReset (route);
    });
    flush();
}
