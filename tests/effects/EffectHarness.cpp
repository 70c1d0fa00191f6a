/*
 * Builds the effects that the sweep tests run, each hidden behind plain callables so one test body
 * can drive them all. The catalogue pairs a name with a factory, and the factory returns an effect
 * still at its own settings; the extreme ones wait in a closure until the test calls it. The
 * remaining helpers supply what a test feeds in: tables for a sample rate, repeatable noise and a
 * loop that renders in place, block by block.
 */
#include "EffectHarness.h"

#include "effects/DecimatorEffect.h"
#include "effects/DistortionEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/PhaserEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"
#include "dsp/AudioRandom.h"

#include <algorithm>

namespace effecttest
{
namespace
{
// Hides the concrete type by capturing the shared pointer in each closure. Copying the result
// therefore copies handles, not the effect: all copies drive the same instance and its state.
template <typename T, typename Load>
EffectUnderTest wrap (std::shared_ptr<T> e, Load load)
{
    EffectUnderTest u;
    // Deferred, so a test can first run the effect at its own settings and then load these over a
    // running effect.
    u.load = [e, load] { load (*e); };
    u.setSampleRate = [e] (float sr) { e->setSampleRate (sr); };
    u.process = [e] (float* l, float* r, int32_t n) { e->process (l, r, n); };
    // The check happens at compile time for each T, so a class without the method still builds.
    // The callable is set either way, because calling an empty std::function throws.
    u.clear = [e] {
        if constexpr (requires { e->clear(); })
            e->clear();
    };
    u.settle = [e] {
        if constexpr (requires { e->settle(); })
            e->settle();
    };
    // The void pointer keeps the deleter of the real type, so the effect is destroyed correctly
    // from here too.
    u.owner = e;
    return u;
}

// A send effect: the engine never settles it, it settles itself in silence.
EffectUnderTest send (EffectUnderTest u)
{
    // Replaces whatever wrap() bound, since a class used as a send may also serve as an insert, as
    // ModulatedDelayEffect does. It is an empty lambda because tests call settle on inserts and
    // sends alike.
    u.settle = [] {};
    return u;
}

void maxStripEq (ReturnStripEq& eq)
{
    eq.setHigh (1.0f);
    eq.setMid (1.0f);
    eq.setMidFrequency (1.0f);
    eq.setLow (1.0f);
}
} // namespace

// The position in the list is the test parameter and the name becomes part of the test name, so
// names must be unique and valid there. The sweep also skips one test by comparing with "Reverb".
const std::vector<EffectKind>& allEffects()
{
    // Built on the first call, so it is ready even when test suites ask for its size during static
    // initialisation.
    static const std::vector<EffectKind> kinds = {
        { "Chorus",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<ModulatedDelayEffect>(), [] (ModulatedDelayEffect& e) {
                  e.setLfoLinked (true);
                  e.setWaveform (0.0);
                  e.setFirstLfoRate (0.628f);
                  e.setSecondLfoRate (0.628f);
                  e.setSecondLevel (1.0);
                  e.setFirstStereo (1.0);
                  e.setSecondStereo (1.0);
              });
          } },
        { "Flanger",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<ModulatedDelayEffect>(), [] (ModulatedDelayEffect& e) {
                  e.setWaveform (0.34);
                  e.setFirstLevel (1.0);
                  e.setSecondLevel (0.0);
                  e.setFirstOffset (0.001);
                  e.setFirstDepth (1.0);
                  e.setFirstStereo (0.1);
                  e.setFirstLfoRate (1.0f);
                  e.setFeedback (1.0, -1.0f);
              });
          } },
        { "StringEnsemble",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<ModulatedDelayEffect>(), [] (ModulatedDelayEffect& e) {
                  e.setWaveform (0.34);
                  e.setSecondLevel (1.0);
                  e.setFirstLfoRate (0.82f);
                  e.setSecondLfoRate (0.5f);
                  e.setFirstDepth (0.072);
                  e.setFirstOffset (0.024);
                  e.setSecondDepth (0.152);
                  e.setSecondOffset (0.0);
                  e.setFirstStereo (0.152);
                  e.setSecondStereo (1.0);
              });
          } },
        { "SendChorus",
          [] (const ReturnStripEqTables& t) {
              return send (wrap (std::make_shared<ModulatedDelayEffect> (t), [] (ModulatedDelayEffect& e) {
                  e.setFirstLfoRate (0.9f);
                  e.setSecondLfoRate (1.0f);
                  e.setFirstDepth (0.6666);
                  e.setSecondDepth (1.0);
                  e.setFirstOffset (0.6666);
                  e.setSecondOffset (1.0);
                  e.setSecondLevel (1.0);
                  e.setHighPass (1.0f);
                  e.setStripEqEnabled (true);
                  maxStripEq (e.returnStripEq());
              }));
          } },
        { "StereoDelay",
          [] (const ReturnStripEqTables& t) {
              return send (wrap (std::make_shared<StereoDelayEffect> (t), [] (StereoDelayEffect& e) {
                  e.setDelayTime (1.0f);
                  e.setFeedback (1.0f);
                  e.setFeedbackType (2);
                  e.setFeedbackCutoff (1.0f);
                  e.setFeedbackResonance (1.0f);
                  e.setSpread (1.0f);
                  e.setStripEqEnabled (true);
                  maxStripEq (e.returnStripEq());
              }));
          } },
        { "Reverb",
          [] (const ReturnStripEqTables& t) {
              return send (wrap (std::make_shared<ReverbEffect> (t), [] (ReverbEffect& e) {
                  e.setEarlySize (1.0f);
                  e.setLateSize (1.0f);
                  e.setEarlyDiffusion (1.0f);
                  e.setLateDiffusion (1.0f);
                  e.setModulation (1.0f);
                  e.setPreDelay (1.0f);
                  e.setEarlyAttenuation (1.0f);
                  e.setLateAttenuation (1.0f);
                  e.setLateFeedback (1.0f);
                  e.setCrossfade (1.0f);
                  e.setStripEqEnabled (true);
                  maxStripEq (e.returnStripEq());
              }));
          } },
        { "Distortion",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<DistortionEffect>(), [] (DistortionEffect& e) {
                  e.setPreamp (1.0f);
                  e.setThreshold (1.0f);
                  e.setShape (1.0f);
                  e.setDynamics (1.0f);
              });
          } },
        { "Phaser",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<PhaserEffect>(), [] (PhaserEffect& e) {
                  e.setRate (1.0);
                  e.setSweepDepth (1.0);
                  e.setSweepOffset (0.0);
                  e.setSecondRate (0.8);
                  e.setSecondDepth (0.1);
                  e.setFeedback (1.0);
                  e.setStereo (1.0);
              });
          } },
        { "Decimator",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<DecimatorEffect>(), [] (DecimatorEffect& e) {
                  e.setPreamp (1.0f);
                  // Here 1.0 is the mild end: the quantizer has 1 level at 0 and 131071 at 1, so a
                  // low value keeps it audible.
                  e.setQuantize (0.25f);
                  e.setAntiAliasing (true);
                  // The held rate is then 44100 Hz, capped at the host rate: a hold ratio of 1.0
                  // at 32000 Hz, about 0.459 at 96000 Hz.
                  e.setFrequency (1.0);
              });
          } },
        { "Tremolo",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<TremoloEffect>(), [] (TremoloEffect& e) {
                  e.setRate (1.0f);
                  e.setDepth (1.0f);
                  e.setWaveform (true);
                  e.setStereoSpread (1.0f);
              });
          } },
        { "VowelFilter",
          [] (const ReturnStripEqTables&) {
              return wrap (std::make_shared<VowelFilterEffect>(), [] (VowelFilterEffect& e) {
                  // An unknown type is ignored silently, so a wrong number here would leave the
                  // default under test.
                  e.setVocalType (5);
                  e.setResonance (1.0f);
                  e.setLfoDepth (1.0f);
                  e.setLfoRate (1.0f);
                  // True puts the formants at the position at once instead of gliding there during
                  // process.
                  e.setPosition (1.0f, true);
              });
          } },
    };
    return kinds;
}

const EngineTables& tablesAt (double sampleRate)
{
    // One copy is prepared again in place, so a reference obtained earlier sees the new rate's
    // tables after a call with another rate.
    static EngineTables tables;
    static double preparedRate = 0.0;
    // Only a change of rate costs a prepare: 44100, 44100, 96000 prepares twice. The rate must not
    // be 0, the value that marks unprepared tables.
    if (preparedRate != sampleRate)
    {
        SampleRateContext context;
        context.setSampleRate (sampleRate);
        tables.prepare (context);
        preparedRate = sampleRate;
    }
    return tables;
}

std::vector<float> noise (size_t length, uint32_t seed, float amplitude)
{
    AudioRandom random (seed, 0xEFCDAB89u);
    std::vector<float> v (length);
    // Amplitude is applied after the draw, so one seed at 0.5 gives the same waveform at half the
    // level.
    for (auto& x : v)
        x = random.nextScaled (-31) * amplitude;
    return v;
}

void render (EffectUnderTest& effect, std::vector<float>& left, std::vector<float>& right, int32_t blockSize)
{
    // The left channel alone sets the length, so the right must be at least as long.
    const auto total = (int32_t) left.size();
    // The block size must be positive, or the loop never advances.
    for (int32_t start = 0; start < total; start += blockSize)
    {
        // The last block takes what remains: 70000 samples in blocks of 4096 end with one of 368.
        const int32_t n = std::min (blockSize, total - start);
        effect.process (left.data() + start, right.data() + start, n);
    }
}
} // namespace effecttest
