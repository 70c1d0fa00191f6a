// What a musician hears from the shipped Morvanta.so: insert shapes, mono
// retriggering, arpeggios from the first sample, smooth fader automation,
// bounded output at every sample rate.
#include "PluginRig.h"
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace pluginrig;

// Short-window RMS of channel 0: the amplitude envelope of a steady note.
std::vector<double> envelope (const juce::AudioBuffer<float>& b, int start, int end, int window)
{
    std::vector<double> e;
    for (int i = start; i + window <= end; i += window)
    {
        double sum = 0.0;
        for (int j = i; j < i + window; ++j)
            sum += (double) b.getSample (0, j) * b.getSample (0, j);
        e.push_back (std::sqrt (sum / window));
    }
    return e;
}

// Magnitude of a Hann-windowed DFT of x at f cycles per sample.
double magnitudeAt (const std::vector<double>& x, double f)
{
    std::complex<double> sum;
    const double n = (double) x.size();
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / n);
        sum += x[i] * w * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double) i);
    }
    return std::abs (sum);
}

// Third harmonic against the fundamental of a periodic envelope, the
// fundamental found by a search between fLow and fHigh (cycles per sample).
double thirdHarmonicRatio (const std::vector<double>& e, double fLow, double fHigh)
{
    std::vector<double> x (e);
    double mean = 0.0;
    for (double v : x)
        mean += v / (double) x.size();
    for (double& v : x)
        v -= mean;
    double best = fLow, bestMagnitude = 0.0;
    for (double f = fLow; f <= fHigh; f += (fHigh - fLow) / 2000.0)
        if (const double m = magnitudeAt (x, f); m > bestMagnitude)
            best = f, bestMagnitude = m;
    return magnitudeAt (x, 3.0 * best) / bestMagnitude;
}
// Period in samples of the strongest autocorrelation lag between low and high.
int periodOf (const juce::AudioBuffer<float>& b, int start, int length, int low, int high)
{
    int best = low;
    double bestValue = -1.0e300;
    for (int lag = low; lag <= high; ++lag)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (0, i) * b.getSample (0, i + lag);
        if (sum > bestValue)
            bestValue = sum, best = lag;
    }
    return best;
}
} // namespace

TEST (MorvantaSound, ArpeggioTakesAChordHeldFromTheFirstSample)
{
    // Up at 1/16 and 120 bpm: C4, C#4, D4 on the first three steps whether the
    // chord arrives on the very first sample (the one the restored mode takes
    // effect on) or a sample later.
    juce::StringPairArray sound;
    sound.set ("Layer 1 Arpe Mode", "Up");
    sound.set ("Layer 1 Arpe Rate Rhythmic Value", "1/16");
    const double step = 5512.5;
    for (const int at : { 0, 1 })
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        restoreState (*p, sound, {});
        p->setTempo (120.0);
        p->setPlaying (true);
        p->prepare (rate, 512);

        juce::MidiBuffer chord;
        for (const int key : { 60, 61, 62 })
            chord.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), at);
        const auto out = runBlocks (*p, 4 * 5513, 512, chord);

        for (int k = 0; k < 3; ++k)
        {
            const int from = (int) (k * step) + 300;
            ASSERT_GT (peak (out, 0, from, from + 2000), 0.01f) << "step " << k << ", chord at " << at;
            // Periods of C4, C#4 and D4 at 44.1 kHz: 168.6, 159.1, 150.2 samples.
            const int expected = (int) std::lround (rate / (440.0 * std::pow (2.0, (60 + k - 69) / 12.0)));
            EXPECT_NEAR (periodOf (out, from, 1500, 140, 180), expected, 1) << "step " << k << ", chord at " << at;
        }
    }
}

TEST (MorvantaSound, TremoloSinusIsASineAndTriangleATriangle)
{
    // Depth 1 turns the shape straight into the amplitude envelope: a sine
    // has no third harmonic, a triangle one ninth of its fundamental.
    for (const auto* shape : { "Sinus", "Triangle" })
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        juce::StringPairArray sound;
        sound.set ("Layer 1 Insert Effect", "Tremolo");
        sound.set ("Layer 1 Tremolo Depth", "1.000000000");
        sound.set ("Layer 1 Tremolo Rate", "0.500000000");
        sound.set ("Layer 1 Tremolo Waveform", shape);
        restoreState (*p, sound, {});
        p->prepare (rate, 512);

        const auto out = runBlocks (*p, 3 * 44100, 512, note (0, 69));
        const int window = 401; // about four periods of A4
        const auto e = envelope (out, 22050, 3 * 44100, window);
        // The rate lies between 2 and 5 Hz.
        const double ratio = thirdHarmonicRatio (e, 2.0 * window / rate, 5.0 * window / rate);
        if (juce::String (shape) == "Sinus")
            EXPECT_LT (ratio, 0.02) << shape;
        else
            EXPECT_NEAR (ratio, 1.0 / 9.0, 0.03) << shape;
    }
}

TEST (MorvantaSound, AbuttingMonoNotesRetrigger)
{
    // A plucked mono sound: the VCA follows ENV1, which decays to nothing.
    // A note written right after the previous one ends, at the same sample
    // or in the next block, starts a new pluck; an overlapping note is legato.
    juce::StringPairArray sound;
    sound.set ("Layer 1 VCA Source", "ENV1");
    sound.set ("Layer 1 ENV1 Attack", "0.000000000");
    sound.set ("Layer 1 ENV1 Decay", "0.150000000");
    sound.set ("Layer 1 ENV1 Sustain", "0.000000000");

    struct Case
    {
        const char* name;
        int offAt;
        bool attack;
    };
    for (const auto c :
         { Case { "same sample", 11025, true }, Case { "sample before", 11024, true }, Case { "overlapping", 11100, false } })
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        restoreState (*p, sound, {});
        p->prepare (rate, 512);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), c.offAt);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 11025);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 22050);
        const auto out = runBlocks (*p, 22050, 512, midi);

        const float first = peak (out, 0, 0, 2000);
        const float second = peak (out, 0, 11025, 13025);
        ASSERT_GT (first, 0.01f);
        EXPECT_LT (peak (out, 0, 9000, 11000), first * 0.01f) << c.name; // the pluck has died away
        if (c.attack)
            EXPECT_GT (second, first * 0.5f) << c.name;
        else
            EXPECT_LT (second, first * 0.01f) << c.name;
    }
}

namespace
{
// Share of the energy above 4 kHz, in dB: four cascaded high-pass sections
// take out a low, filtered tone and leave the clicks of a stepping gain.
double energyAbove4kHz (const juce::AudioBuffer<float>& b, int start, int end)
{
    std::array<juce::IIRFilter, 4> highPass;
    for (auto& f : highPass)
        f.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 4000.0, 0.7071));
    double high = 0.0, all = 0.0;
    for (int i = 0; i < end; ++i)
    {
        const float x = b.getSample (0, i);
        float y = x;
        for (auto& f : highPass)
            y = f.processSingleSampleRaw (y);
        if (i >= start)
            high += (double) y * y, all += (double) x * x;
    }
    return 10.0 * std::log10 (high / all + 1.0e-30);
}
} // namespace

TEST (MorvantaSound, GainAutomationGlidesLikeTheLayerVolume)
{
    // A dark, steady A2 while the host fades one gain from 1.0 to 0.2 in
    // steps of a 512-sample block. The send and return fade on FX 2 (delay,
    // pre-fader send with the layer fader at 0, so only the return sounds).
    struct Case
    {
        const char* slot;
        bool throughDelay;
    };
    const Case cases[] = { { "Layer 1 Volume", false },
                           { "Master Volume", false },
                           { "Layer 1 Fader", false },
                           { "Layer 1 FX2 Send", true },
                           { "FX 2 Fader", true } };
    for (const auto& c : cases)
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        juce::StringPairArray sound;
        sound.set ("Layer 1 VCF Frequency", "0.350000000");
        sound.set ("Layer 1 Insert Effect", "None");
        if (c.throughDelay)
        {
            sound.set ("FX 2 State", "on");
            sound.set ("FX 2 Feedback", "0.000000000");
            sound.set ("Layer 1 Pre Fader", "on");
            sound.set ("Layer 1 Fader", "0.000000000");
            sound.set ("Layer 1 FX2 Send", "1.000000000");
        }
        auto state = makeState (sound, {});
        addHostMap (state, { c.slot });
        restoreState (*p, state);
        p->prepare (rate, 512);
        p->setParameter (0, 1.0f);

        const int blocks = 200, fadeFrom = 100, fadeBlocks = 64;
        juce::AudioBuffer<float> all (2, blocks * 512);
        for (int b = 0; b < blocks; ++b)
        {
            if (b >= fadeFrom && b < fadeFrom + fadeBlocks)
                p->setParameter (0, 1.0f - 0.8f * (float) (b - fadeFrom + 1) / (float) fadeBlocks);
            auto out = run (*p, 512, b == 0 ? note (0, 45) : juce::MidiBuffer());
            all.copyFrom (0, b * 512, out, 0, 0, 512);
        }
        const double steady = energyAbove4kHz (all, 60 * 512, fadeFrom * 512);
        const double fading = energyAbove4kHz (all, fadeFrom * 512, blocks * 512);
        ASSERT_GT (peak (all, 0, fadeFrom * 512, blocks * 512), 1.0e-3f) << c.slot;
        ASSERT_LT (steady, -110.0) << c.slot;
        // Steps at the block edges put the fade around -60 dB; a glide keeps it
        // far below (the layer volume's own fade is near -120 dB).
        EXPECT_LT (fading, -95.0) << c.slot;
        std::printf ("%s: above 4 kHz steady %.1f dB, fading %.1f dB\n", c.slot, steady, fading);
    }
}

namespace
{
// A steady A2 saw with every band of one strip EQ at +24 dB: the FX 2 return
// (pre-fader send, layer fader down, so only the return sounds) or layer 1's
// own strip. The host slots 1..4 hold the EQ's Low, Mid, Mid Frq and Hi.
struct EqRig
{
    const char* prefix; // "FX 2" or "Layer 1"
    bool onReturn;
};

std::unique_ptr<HostedVstPlugin> loadWithLoudEq (const EqRig& rig, float midFrequency)
{
    auto p = loadMorvanta();
    if (p == nullptr)
        return p;
    const juce::String eq = juce::String (rig.prefix) + " EQ";
    juce::StringPairArray sound;
    sound.set ("Layer 1 VCF Frequency", "1.000000000");
    sound.set ("Layer 1 Insert Effect", "None");
    sound.set (eq, "on");
    if (rig.onReturn)
    {
        sound.set ("FX 2 State", "on");
        sound.set ("FX 2 Feedback", "0.000000000");
        sound.set ("Layer 1 Pre Fader", "on");
        sound.set ("Layer 1 Fader", "0.000000000");
        sound.set ("Layer 1 FX2 Send", "1.000000000");
    }
    auto state = makeState (sound, {});
    addHostMap (state, { eq + " Low", eq + " Mid", eq + " Mid Frq", eq + " Hi" });
    restoreState (*p, state);
    p->prepare (rate, 512);
    for (int slot : { 0, 1, 3 })
        p->setParameter (slot, 1.0f);
    p->setParameter (2, midFrequency);
    return p;
}
} // namespace

TEST (MorvantaSound, StripEqStepsAndFastAutomationStayWithinTheLoudestSettingHeld)
{
    // Coefficients that jump with a setting make a filter at +24 dB ring far
    // above either setting. On both strips the mid frequency steps between
    // its ends a dozen times, at a different point of the wave each time.
    const int settle = 20000, segment = 8192;
    for (const EqRig rig : { EqRig { "FX 2", true }, EqRig { "Layer 1", false } })
    {
        auto p = loadWithLoudEq (rig, 0.0f);
        ASSERT_NE (p, nullptr);
        runBlocks (*p, settle, 512, note (0, 45));
        // The second half of a segment has settled: that is the setting held.
        auto hold = [&] (float f, float& steppedPeak) {
            p->setParameter (2, f);
            const auto out = runBlocks (*p, segment, 512);
            steppedPeak = juce::jmax (steppedPeak, peak (out, 0, 0, segment / 2));
            return peak (out, 0, segment / 2, segment);
        };

        // The loudest of the held settings: all gains up, the peak anywhere.
        float loudest = 0.0f, unused = 0.0f;
        for (const float f : { 0.25f, 0.5f, 0.75f })
            loudest = juce::jmax (loudest, hold (f, unused));

        juce::Random random (5);
        float held[2] = {}, stepped[2] = {};
        for (int k = 0; k < 12; ++k)
        {
            run (*p, 1 + random.nextInt (400));
            const int to = (k + 1) % 2;
            held[to] = juce::jmax (held[to], hold ((float) to, stepped[to]));
        }
        const float louder = juce::jmax (held[0], held[1]);
        loudest = juce::jmax (loudest, louder);
        ASSERT_GT (louder, 0.01f) << rig.prefix;
        for (int to : { 0, 1 })
            EXPECT_LE (stepped[to], louder * 1.1f) << rig.prefix << " Mid Frq " << 1 - to << " -> " << to;

        // Random values on all four slots every 1..64 samples, half of them at an end.
        auto automated = loadWithLoudEq (rig, 0.5f);
        ASSERT_NE (automated, nullptr);
        runBlocks (*automated, settle, 512, note (0, 45));
        auto value = [&] { return random.nextFloat() < 0.5f ? (random.nextBool() ? 0.0f : 1.0f) : random.nextFloat(); };
        float automatedPeak = 0.0f;
        for (int done = 0; done < 5 * segment;)
        {
            for (int slot = 0; slot < 4; ++slot)
                automated->setParameter (slot, value());
            const int n = 1 + random.nextInt (64);
            automatedPeak = juce::jmax (automatedPeak, peak (run (*automated, n), 0, 0, n));
            done += n;
        }
        EXPECT_LE (automatedPeak, loudest * 1.1f) << rig.prefix << " under random automation";
        std::printf ("%s EQ: held %.3f / %.3f, steps %.3f / %.3f, random automation %.3f (loudest held %.3f)\n", rig.prefix,
                     held[0], held[1], stepped[0], stepped[1], automatedPeak, loudest);
    }
}

TEST (MorvantaSound, TopKeysStayBoundedAtEveryRate)
{
    // The top keys at full velocity with the filter wide open at full
    // resonance, through each filter type and quality and the richest
    // oscillators: whatever rate the host runs at, the output stays well
    // below full scale, and a middle C played afterwards finds nothing left ringing.
    struct Patch
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
    };
    const std::vector<Patch> patches = {
        { "low-pass", { { "Filter Type", "LP" } } },
        { "high-pass in High quality", { { "Filter Type", "HP" }, { "Sound Quality", "High" } } },
        { "band-pass", { { "Filter Type", "BP" } } },
        { "super saw, pulse and sub two octaves up",
          { { "VCO Range", "2'" },
            { "Super Saw", "on" },
            { "Super Saw Detune", "1" },
            { "Super Saw Amount", "1" },
            { "Mixer SQR Volume", "1" },
            { "Mixer SUB Volume", "1" },
            { "Mixer SUB Wave", "Sqr 1 Oct" } } },
        { "sync with key-tracked LFO",
          { { "VCO Sync Mode", "on" },
            { "VCO Sync Offset", "1" },
            { "VCO Sync Mix", "0.5" },
            { "LFO1 Keyboard Track", "on" },
            { "LFO1 Rate", "1" },
            { "VCF LFO1", "1" } } },
    };
    const int keys[] = { 127, 124, 120, 60 };
    for (const double sr : { 8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const auto& patch : patches)
        {
            auto p = loadMorvanta();
            ASSERT_NE (p, nullptr);
            juce::StringPairArray sound;
            sound.set ("Layer 1 VCF Frequency", "1");
            sound.set ("Layer 1 VCF Resonance", "1");
            for (const auto& [name, value] : patch.values)
                sound.set (juce::String (name) == "Sound Quality" ? juce::String (name) : "Layer 1 " + juce::String (name),
                           value);
            restoreState (*p, sound, {});
            p->prepare (sr, 512);

            const int length = (int) (0.25 * sr);
            juce::MidiBuffer midi;
            for (int k = 0; k < 4; ++k)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, keys[k], (juce::uint8) 127), 2 * k * length);
                midi.addEvent (juce::MidiMessage::noteOff (1, keys[k]), (2 * k + 1) * length);
            }
            const auto out = runBlocks (*p, 8 * length, 512, midi);
            for (int k = 0; k < 4; ++k)
            {
                const float loudest = juce::jmax (peak (out, 0, 2 * k * length, 2 * (k + 1) * length),
                                                  peak (out, 1, 2 * k * length, 2 * (k + 1) * length));
                EXPECT_LT (loudest, 0.5f) << patch.name << ", key " << keys[k] << " at " << sr << " Hz";
            }
        }
}

TEST (MorvantaSound, TheFirstNoteAfterALoadSoundsLikeTheSecond)
{
    // A state loaded into a running instance, then a note after a silence and
    // the same note again once everything has died away: an insert, the
    // strip's high-pass and EQ, or a send whose settings started from their
    // old values and glided only while sound passed would make the first
    // note differ (a distortion passing its preamp's gain unclipped). Levels
    // in 20 ms windows while the note is held, and while the reverb answers.
    struct Patch
    {
        const char* name;
        double seconds;
        std::vector<std::pair<const char*, const char*>> values;
    };
    const std::vector<Patch> patches = {
        { "distortion", 0.3, { { "Layer 1 Insert Effect", "Distortion" } } },
        { "vowel filter",
          0.3,
          { { "Layer 1 Insert Effect", "Vowel Filter" },
            { "Layer 1 Vowel Position", "0.5" },
            { "Layer 1 Vowel Resonance", "1" } } },
        { "strip high-pass and EQ",
          0.3,
          { { "Layer 1 HPF Frequency", "1" }, { "Layer 1 EQ", "on" }, { "Layer 1 EQ Low", "1" }, { "Layer 1 EQ Hi", "0" } } },
        { "reverb return alone",
          0.6,
          { { "FX 1 State", "on" },
            { "Layer 1 FX1 Send", "1" },
            { "Layer 1 Pre Fader", "on" },
            { "Layer 1 Fader", "0" },
            { "FX 1 Pre Delay", "0.9" },
            { "FX 1 Early Size", "1" },
            { "FX 1 Late Size", "1" },
            { "FX 1 Late Feedback", "0" },
            { "FX 1 XFader", "1" } } },
    };
    const int silence = (int) (3.0 * rate), length = (int) (0.3 * rate), apart = (int) (4.0 * rate);
    const int window = (int) (0.02 * rate);
    for (const auto& patch : patches)
    {
        auto p = loadMorvanta();
        ASSERT_NE (p, nullptr);
        p->prepare (rate, 512);
        run (*p, 512);
        juce::StringPairArray sound;
        for (const auto& [name, value] : patch.values)
            sound.set (name, value);
        restoreState (*p, sound, {});

        juce::MidiBuffer midi;
        for (const int start : { silence, silence + apart })
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), start);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), start + length);
        }
        const int heard = (int) (patch.seconds * rate);
        const auto out = runBlocks (*p, silence + apart + heard, 512, midi);
        auto levelAt = [&] (int start) {
            double sum = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = start; i < start + window; ++i)
                    sum += (double) out.getSample (c, i) * out.getSample (c, i);
            return 10.0 * std::log10 (sum / (2.0 * window) + 1e-30);
        };
        int compared = 0;
        for (int t = 0; t + window <= heard; t += window)
        {
            const double first = levelAt (silence + t), second = levelAt (silence + apart + t);
            if (std::max (first, second) < -70.0)
                continue;
            ++compared;
            EXPECT_NEAR (first, second, 1.0) << patch.name << ", " << t * 1000 / (int) rate << " ms into the note";
        }
        EXPECT_GT (compared, 10) << patch.name;
    }
}
