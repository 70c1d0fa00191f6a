// Golden renders through the engine: one short render per setting, compared
// with the stored fingerprint. A change here is a change to the sound.
#include "GoldenFile.h"
#include "GoldenRig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// One key press of a render. Positions count samples from the start of the render, but renderCase
// acts on them at the start of the block that holds them: with blocks of 256, at = 2000 sends the
// note on before the block from 1792 is rendered.
struct Note
{
    // A release at or past the render's length is never sent either, so such a note is also held
    // to the end.
    int key, at, release; // release < 0: held to the end
};

// An aggregate filled by position: a row may stop early and leave the rest at the defaults, but a
// row that gives resets has to spell length, sampleRate and block as well. Changing the order of
// the fields changes what existing rows mean.
struct GoldenCase
{
    // With "engine/" in front this is the key in the stored file, so renaming a case parts it from
    // its entry. It must hold no space, since the file's lines are split at spaces.
    const char* name;
    // Applied in this order, which matters for voices: goldenrig::apply keeps the current unison
    // count for "Polyphony Voices", but for "Unisono Voices" it sets the polyphony anew without
    // reading the current one. A case that wants both must list "Unisono Voices" first.
    goldenrig::Settings settings; // parameter name and value text, as the table spells them
    // Released after exactly 20 blocks of 256, which leaves 3072 of the default 8192 samples for
    // what sounds after the release.
    std::vector<Note> notes = { { 48, 0, 5120 } };
    // Samples per channel. Keep it a multiple of 16, because the joined channels are cut into 32
    // equal parts: 8192 gives parts of 512, but 8200 would also give 512, drop the last 16 samples
    // and start the first right-hand part 8 samples early, inside the left channel.
    int length = 8192;
    // Positions and length stay in samples at any rate, so rows with another rate scale them by
    // hand: a release at 10000 for 96000 Hz or at 2500 for 22050 Hz comes to about 0.1 s, close to
    // the default 5120 at 44100 Hz.
    double sampleRate = 44100.0;
    // The most samples rendered in one call, and also the grid on which notes and resets take
    // effect, so another size moves events as well. With 37 the release at 5120 acts from sample
    // 5106.
    int block = 256;
    std::vector<int> resets = {}; // where the engine is reset, as a preset load does
};

// The settings of the table a render starts from, beside the defaults.
const std::vector<GoldenCase>& cases()
{
    // Built on the first call, so it is ready when the suite below is instantiated during static
    // initialisation. Rows that test a single other sound source turn the saw down to 0 to hear
    // that source alone. The mono rows with two notes overlap them on purpose: in
    // env/retrigger-sh101 key 55 goes down at 1792 and key 48 comes up at 2816, so the second
    // press meets a held key.
    static const std::vector<GoldenCase> table = {
        // Oscillators and mixer.
        { "osc/saw", {} },
        { "osc/square", { { "Mixer SAW Volume", "0" }, { "Mixer SQR Volume", "1" } } },
        { "osc/pulse-width", { { "Mixer SAW Volume", "0" }, { "Mixer SQR Volume", "1" }, { "VCO Pulse Width", "0.7" } } },
        { "osc/pulse-modulation",
          { { "Mixer SAW Volume", "0" },
            { "Mixer SQR Volume", "1" },
            { "VCO Pulse Width", "0.3" },
            { "VCO Pulse Modulation", "0.6" },
            { "LFO1 Rate", "0.8" } } },
        { "osc/sub-pulse-2oct",
          { { "Mixer SAW Volume", "0" }, { "Mixer SUB Volume", "1" }, { "Mixer SUB Wave", "Pulse 2 Oct" } } },
        { "osc/sub-saw-2oct", { { "Mixer SAW Volume", "0" }, { "Mixer SUB Volume", "1" }, { "Mixer SUB Wave", "Saw 2 Oct" } } },
        { "osc/sub-sqr-2oct", { { "Mixer SAW Volume", "0" }, { "Mixer SUB Volume", "1" }, { "Mixer SUB Wave", "Sqr 2 Oct" } } },
        { "osc/sub-saw-1oct", { { "Mixer SAW Volume", "0" }, { "Mixer SUB Volume", "0.6" }, { "Mixer SUB Wave", "Saw 1 Oct" } } },
        { "osc/sub-sqr-1oct",
          { { "Mixer SAW Volume", "0.5" }, { "Mixer SUB Volume", "0.6" }, { "Mixer SUB Wave", "Sqr 1 Oct" } } },
        { "osc/noise-white", { { "Mixer SAW Volume", "0" }, { "Mixer Noise Volume", "1" }, { "Mixer Noise Type", "White" } } },
        { "osc/noise-pink", { { "Mixer SAW Volume", "0" }, { "Mixer Noise Volume", "1" }, { "Mixer Noise Type", "Pink" } } },
        { "osc/noise-brown", { { "Mixer SAW Volume", "0" }, { "Mixer Noise Volume", "1" }, { "Mixer Noise Type", "Brown" } } },
        { "osc/mixer-envelopes",
          { { "Mixer SQR Volume", "0.7" },
            { "Mixer SUB Volume", "0.5" },
            { "Mixer Noise Volume", "0.3" },
            { "Mixer SQR Env", "on" },
            { "Mixer SUB Env", "on" },
            { "Mixer NOISE Env", "on" },
            { "Mixer SAW Env", "on" },
            { "ENV2 Attack", "0.3" },
            { "ENV2 Decay", "0.4" },
            { "ENV2 Sustain", "0.2" } } },
        { "osc/super-saw", { { "Super Saw", "on" }, { "Super Saw Detune", "0.5" }, { "Super Saw Amount", "0.7" } } },
        { "osc/sync", { { "VCO Sync Mode", "on" }, { "VCO Sync Offset", "0.4" }, { "VCO Sync Mix", "0.5" } } },
        { "osc/range-4", { { "VCO Range", "4'" }, { "VCO Frequency", "0.6" } } },
        { "osc/range-no-filter-affect",
          { { "VCO Range", "2'" }, { "VCO Range Filter Affect", "off" }, { "VCF Frequency", "0.5" } } },
        { "osc/no-tracking", { { "VCO Tracking", "off" } }, { { 60, 0, 5120 } } },
        { "osc/fine-tune", { { "Fine Tune", "0.8" } } },
        { "osc/vco-mod-env2", { { "VCO Modulation", "0.6" }, { "VCO Modulation Source", "ENV2" } } },
        { "osc/vco-mod-lfo2", { { "VCO Modulation", "0.4" }, { "VCO Modulation Source", "LFO2" }, { "LFO2 Rate", "0.7" } } },

        // Filter.
        { "vcf/lp-resonant", { { "VCF Frequency", "0.4" }, { "VCF Resonance", "0.7" } } },
        { "vcf/lp-resonant-high", { { "VCF Frequency", "0.4" }, { "VCF Resonance", "0.7" }, { "Sound Quality", "High" } } },
        { "vcf/self-oscillation", { { "VCF Frequency", "0.5" }, { "VCF Resonance", "1" } } },
        { "vcf/self-oscillation-high", { { "VCF Frequency", "0.5" }, { "VCF Resonance", "1" }, { "Sound Quality", "High" } } },
        { "vcf/bp", { { "Filter Type", "BP" }, { "VCF Frequency", "0.5" }, { "VCF Resonance", "0.4" } } },
        { "vcf/hp", { { "Filter Type", "HP" }, { "VCF Frequency", "0.6" }, { "VCF Resonance", "0.4" } } },
        { "vcf/hp-high",
          { { "Filter Type", "HP" }, { "VCF Frequency", "0.6" }, { "VCF Resonance", "0.4" }, { "Sound Quality", "High" } } },
        { "vcf/sh101-mode", { { "Filter Mode", "SH-101" }, { "VCF Frequency", "0.45" }, { "VCF Resonance", "0.6" } } },
        { "vcf/env1", { { "VCF Frequency", "0.2" }, { "VCF ENV1", "0.7" }, { "ENV1 Decay", "0.4" } } },
        { "vcf/env2-lfo1", { { "VCF Frequency", "0.3" }, { "VCF ENV2", "0.5" }, { "VCF LFO1", "0.4" }, { "LFO1 Rate", "0.7" } } },
        { "vcf/lfo2", { { "VCF Frequency", "0.4" }, { "VCF LFO2", "0.6" }, { "LFO2 Rate", "0.6" } } },
        { "vcf/keyboard-off", { { "VCF Frequency", "0.4" }, { "VCF Keyboard", "0" } }, { { 72, 0, 5120 } } },
        { "vcf/resonance-env2-lfo2",
          { { "VCF Frequency", "0.4" }, { "VCF Resonance ENV2", "0.6" }, { "VCF Resonance LFO2", "0.5" } } },
        { "vcf/hpf", { { "HPF Frequency", "0.5" } } },
        { "vcf/unison-cutoff-spread",
          { { "Unisono Voices", "3" }, { "Unisono Cutoff Spread", "0.8" }, { "VCF Frequency", "0.4" } } },

        // Envelopes and amplifier.
        { "env/vca-env1",
          { { "VCA Source", "ENV1" },
            { "ENV1 Attack", "0.4" },
            { "ENV1 Decay", "0.5" },
            { "ENV1 Sustain", "0.3" },
            { "ENV1 Release", "0.5" } } },
        { "env/vca-env2-negative",
          { { "VCA Source", "ENV2" }, { "ENV2 Polarity", "Neg" }, { "ENV2 Attack", "0.3" }, { "ENV2 Release", "0.4" } } },
        { "env/vca-lfo2-env2", { { "VCA Source", "LFO2xENV2" }, { "LFO2 Rate", "0.7" }, { "ENV2 Sustain", "0.8" } } },
        { "env/trigger-lfo1",
          { { "VCA Source", "ENV1" },
            { "ENV1 Trigger Source", "LFO1" },
            { "LFO1 Rate", "0.75" },
            { "ENV1 Decay", "0.3" },
            { "ENV1 Sustain", "0" } } },
        { "env/retrigger-sh101",
          { { "VCA Source", "ENV1" }, { "Retrigger Mode", "SH-101" }, { "Polyphony Mono Mode", "on" } },
          { { 48, 0, 3000 }, { 55, 2000, 5120 } } },

        // LFOs, on the pitch.
        { "lfo/triangle", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Triangle" } } },
        { "lfo/square", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Sqr" } } },
        { "lfo/saw-up", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Saw Up" } } },
        { "lfo/saw-down", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Saw Down" } } },
        { "lfo/random", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Random" } } },
        { "lfo/noise", { { "VCO Modulation", "0.3" }, { "LFO1 Rate", "0.7" }, { "LFO1 Waveform", "Noise" } } },
        { "lfo/sync-note-rate", { { "VCO Modulation", "0.3" }, { "LFO1 Sync", "on" }, { "LFO1 Note Rate", "1/32 bar" } } },
        { "lfo/keyboard-track-mono",
          { { "VCO Modulation", "0.3" }, { "LFO1 Keyboard Track", "on" }, { "LFO1 Mono", "on" }, { "LFO1 Reset", "None" } },
          { { 72, 0, 5120 } } },

        // Voices: polyphony, unison, portamento.
        { "voice/chord", { { "Polyphony Voices", "4" } }, { { 48, 0, 5120 }, { 52, 0, 5120 }, { 55, 0, 5120 } } },
        { "voice/unison-spread",
          { { "Unisono Voices", "4" }, { "Unisono Tune Spread", "0.5" }, { "Unisono Pan Spread", "0.8" } } },
        { "voice/portamento",
          { { "Polyphony Mono Mode", "on" }, { "Portamento Time", "0.4" }, { "Portamento Mode", "On" } },
          { { 48, 0, 4000 }, { 60, 2000, 5120 } } },
        { "voice/layer-strip", { { "Paning", "0.2" }, { "Volume", "0.8" }, { "Fader", "0.6" } } },
        { "voice/compressor",
          { { "Compression", "on" },
            { "Compression Ratio", "1:10" },
            { "Compression Threshold", "0.6" },
            { "Compression Attack", "Fast" },
            { "Volume", "1" } } },
        { "voice/eq", { { "EQ", "on" }, { "EQ Low", "0.8" }, { "EQ Mid", "0.2" }, { "EQ Mid Frq", "0.7" }, { "EQ Hi", "0.9" } } },

        // Insert effects.
        { "insert/chorus", { { "Insert Effect", "Chorus" }, { "Chorus Mode", "Thin" }, { "Chorus Stereo", "0.8" } } },
        { "insert/flanger", { { "Insert Effect", "Flanger" }, { "Flanger Depth", "0.5" }, { "Flanger Invert", "on" } } },
        { "insert/string-ensemble",
          { { "Insert Effect", "String Ensemble" }, { "String Ensemble Mode", "Heavy" }, { "String Ensemble Phaser", "on" } } },
        { "insert/phaser", { { "Insert Effect", "Phaser" }, { "Phaser Mode", "Double" }, { "Phaser Stereo", "0.5" } } },
        { "insert/vowel",
          { { "Insert Effect", "Vowel Filter" },
            { "Vowel LFO Depth", "0.5" },
            { "Vowel Position", "0.3" },
            { "Vowel Vocal Type", "Soprano" } } },
        { "insert/distortion",
          { { "Insert Effect", "Distortion" }, { "Distortion Preamp", "0.8" }, { "Distortion Shape", "0.4" } } },
        { "insert/decimator",
          { { "Insert Effect", "Decimator" },
            { "Decimator Frequency", "0.4" },
            { "Decimator Quantize", "6 bits" },
            { "Decimator AA Mode", "on" } } },
        { "insert/tremolo",
          { { "Insert Effect", "Tremolo" },
            { "Tremolo Rate", "0.6" },
            { "Tremolo Waveform", "Triangle" },
            { "Tremolo Stereo Spread", "0.5" } } },

        // Send effects and their returns.
        { "send/reverb",
          { { "FX 1 State", "on" }, { "FX1 Send", "0.8" }, { "FX 1 Pre Delay", "0" } },
          { { 48, 0, 2000 } },
          16384 },
        { "send/reverb-late",
          { { "FX 1 State", "on" },
            { "FX1 Send", "0.8" },
            { "FX 1 Pre Delay", "0" },
            { "FX 1 XFader", "1" },
            { "FX 1 Late Feedback", "0.9" },
            { "FX 1 Paning", "0.3" } },
          { { 48, 0, 2000 } },
          16384 },
        { "send/delay",
          { { "FX 2 State", "on" }, { "FX2 Send", "0.8" }, { "FX 2 Delay Time", "0.07" }, { "FX 2 Stereo Spread", "0.5" } },
          { { 48, 0, 2000 } },
          16384 },
        { "send/delay-synced-filtered",
          { { "FX 2 State", "on" },
            { "FX2 Send", "0.8" },
            { "FX 2 Sync", "on" },
            { "FX 2 Delay Time Left Denominator", "32" },
            { "FX 2 Delay Time Right Nominator", "2" },
            { "FX 2 Delay Time Right Denominator", "32" },
            { "FX 2 Feedback Type", "LP" },
            { "FX 2 Feedback Cutoff", "0.4" },
            { "FX 2 Feedback Reso", "0.5" } },
          { { 48, 0, 2000 } },
          16384 },
        { "send/chorus", { { "FX 3 State", "on" }, { "FX3 Send", "0.8" }, { "FX 3 Hi Pass", "0.3" }, { "FX 3 Stereo", "0.7" } } },
        { "send/return-pan-eq",
          { { "FX 2 State", "on" },
            { "FX2 Send", "0.8" },
            { "FX 2 Delay Time", "0.05" },
            { "FX 2 Paning", "0.15" },
            { "FX 2 EQ", "on" },
            { "FX 2 EQ Low", "0.8" },
            { "FX 2 EQ Hi", "0.2" },
            { "FX 2 Fader", "0.9" } },
          { { 48, 0, 2000 } },
          16384 },
        // Resets mid-tail, the second while the lines still hold what came
        // before the first: the returns sound as if both had emptied them.
        { "send/reverb-reset-mid-tail",
          { { "FX 1 State", "on" },
            { "FX1 Send", "0.8" },
            { "FX 1 Pre Delay", "1" },
            { "FX 1 XFader", "0.5" },
            { "FX 1 Late Feedback", "0.9" },
            { "FX 1 Late Size", "1" } },
          { { 48, 0, 30000 }, { 55, 50100, 50600 }, { 60, 50800, 70000 } },
          90000,
          44100.0,
          256,
          { 50000, 50700 } },
        { "send/delay-reset-mid-tail",
          { { "FX 2 State", "on" },
            { "FX2 Send", "0.8" },
            { "FX 2 Delay Time", "0.3" },
            { "FX 2 Feedback", "0.8" },
            { "FX 2 Stereo Spread", "0.5" } },
          { { 48, 0, 30000 }, { 55, 50100, 50600 }, { 60, 50800, 70000 } },
          90000,
          44100.0,
          256,
          { 50000, 50700 } },
        { "send/pre-fader", { { "FX 3 State", "on" }, { "FX3 Send", "0.8" }, { "Pre Fader", "on" }, { "Fader", "0.2" } } },

        // Engine settings.
        { "engine/high-quality", { { "Sound Quality", "High" }, { "Mixer SQR Volume", "0.5" } } },
        { "engine/master-volume", { { "Master Volume", "0.9" } } },
        { "engine/rate-96k", { { "VCF Frequency", "0.5" }, { "VCF Resonance", "0.5" } }, { { 48, 0, 10000 } }, 16384, 96000.0 },
        { "engine/rate-22k", { { "VCF Frequency", "0.5" }, { "VCF Resonance", "0.5" } }, { { 48, 0, 2500 } }, 4096, 22050.0 },
        { "engine/odd-blocks",
          { { "VCF Frequency", "0.5" }, { "FX 3 State", "on" }, { "FX3 Send", "0.5" } },
          { { 48, 0, 5120 } },
          8192,
          44100.0,
          37 },
    };
    return table;
}

// Left then right of pair 0, where every source is routed.
std::vector<float> renderCase (const GoldenCase& c)
{
    // Each render gets a new engine, so a case gives the same result alone, filtered or after
    // others. The loop below never asks for more than the c.block samples announced here.
    enginetest::EngineHarness h (c.sampleRate, c.block);
    // An unknown parameter name fails the test inside apply, but that ASSERT returns from apply
    // only, so the other settings and the render still run.
    for (const auto& [name, text] : c.settings)
        goldenrig::apply (h, name, text);

    std::vector<float> left, right;
    for (int done = 0; done < c.length; done += c.block)
    {
        // The last block may be short: 90000 samples in blocks of 256 end with one of 144, and
        // 8192 in blocks of 37 end with one of 15.
        const int n = std::min (c.block, c.length - done);
        // Resets come before the notes of the same block. The reset rows rely on it: the reset at
        // 50000 and the note at 50100 both fall in the block from 49920, and the reset at 50700
        // and the note at 50800 both in the one from 50688. The other way round, each reset would
        // hit the note that is meant to follow it.
        for (const int at : c.resets)
            if (at >= done && at < done + n)
                h.get().reset();
        // Events that share a block go out in list order, not by position, with a note's own press
        // before its release. Reordering the notes of a chord can therefore change the order in
        // which the engine gets them.
        for (const auto& note : c.notes)
        {
            // The half-open range puts each position in exactly one block, so a note on a block
            // border, such as 5120, is sent once and not twice.
            if (note.at >= done && note.at < done + n)
                h.noteOn (0, note.key);
            // A negative release fails the first test in every block, since done starts at 0 and
            // only grows; that is how a note is held to the end.
            if (note.release >= done && note.release < done + n)
                h.noteOff (0, note.key);
        }
        h.render (n);
        // The sides are gathered apart and joined only after the loop, so that the block size has
        // no influence on the layout that is hashed and measured.
        left.insert (left.end(), h.pairLeft (0).begin(), h.pairLeft (0).end());
        right.insert (right.end(), h.pairRight (0).begin(), h.pairRight (0).end());
    }
    // After this the right channel starts at index c.length, which tells how to read a failure:
    // with 8192 samples, measure 20 is part 4 of the right channel, its samples 2048 to 2559.
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

class EngineGolden : public ::testing::TestWithParam<GoldenCase>
{};

// Renders the row once and takes both the hash and the measures from the same samples. The ASSERTs
// stand before golden::check so that in print mode a broken or silent render ends the test before
// it can replace the stored entry.
TEST_P (EngineGolden, MatchesStoredRender)
{
    const auto& c = GetParam();
    const auto samples = renderCase (c);
    // This has to come first: a NaN makes every comparison false, so a NaN measure would not count
    // as out of tolerance in golden::check.
    ASSERT_TRUE (enginetest::EngineHarness::allFinite (samples));
    // A peak of 0.001 is 60 dB below full scale. The limit catches a row whose settings mute the
    // voice, which would otherwise match its own silent entry for good.
    ASSERT_GT (enginetest::EngineHarness::peak (samples), 1.0e-3f) << "no sound";
    // 16 segments per channel: left first, then right.
    golden::check (std::string ("engine/") + c.name, golden::hashSamples (samples), golden::segmentRms (samples, 32), 1.0e-4,
                   1.0e-7);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so
// "osc/sub-saw-2oct" becomes "osc_sub_saw_2oct". The results must stay unique: two cases that
// differ only in punctuation, such as "a-b" and "a/b", would collide.
std::string caseName (const ::testing::TestParamInfo<GoldenCase>& info)
{
    std::string s = info.param.name;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (auto& ch : s)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return s;
}

// Each row becomes a test of its own, such as Table/EngineGolden.MatchesStoredRender/osc_saw, so a
// filter can pick the cases whose entries print mode rewrites.
INSTANTIATE_TEST_SUITE_P (Table, EngineGolden, ::testing::ValuesIn (cases()), caseName);
} // namespace
