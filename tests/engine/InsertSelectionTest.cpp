#include "engine/EngineHarness.h"
#include "engine/LayerInsertRack.h"
#include "dsp/SampleRateContext.h"
#include "dsp/ZeroPageBuffer.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

using enginetest::EngineHarness;

namespace
{
struct InsertCase
{
    const char* name;
    int choice; // Insert Effect: 1 Chorus ... 8 Tremolo
    std::vector<std::pair<int, float>> settings;
};

// Every setting of each insert away from its default.
std::vector<InsertCase> insertCases()
{
    using namespace ParameterId;
    return {
        { "Chorus", 1, { { chorusSpeed, 1.0f }, { chorusMode, 1.0f }, { chorusStereo, 0.7f }, { chorusDryWet, 0.6f } } },
        { "Flanger",
          2,
          { { flangerDepth, 0.6f },
            { flangerRate, 0.4f },
            { flangerFeedback, 0.5f },
            { flangerInvert, 1.0f },
            { flangerFx, 0.7f } } },
        { "String Ensemble",
          3,
          { { stringEnsembleMode, 1.0f },
            { stringEnsembleStereo, 0.6f },
            { stringEnsemblePhaser, 1.0f },
            { stringEnsemblePhaserRate, 0.3f },
            { stringEnsembleColor, 1.0f } } },
        { "Phaser", 4, { { phaserSpeed, 0.4f }, { phaserMode, 1.0f }, { phaserStereo, 0.6f }, { phaserFeedback, 0.5f } } },
        { "Vowel Filter",
          5,
          { { vowelResonance, 0.6f }, { vowelLfoRate, 0.5f }, { vowelLfoDepth, 0.5f }, { vowelPosition, 0.3f } } },
        { "Distortion",
          6,
          { { distortionDynamics, 0.5f },
            { distortionPreamp, 0.6f },
            { distortionThreshold, 0.4f },
            { distortionShape, 0.5f } } },
        { "Decimator",
          7,
          { { decimatorPreamp, 0.5f }, { decimatorAaMode, 1.0f }, { decimatorFrequency, 0.3f }, { decimatorQuantize, 0.3f } } },
        { "Tremolo",
          8,
          { { tremoloRate, 0.6f }, { tremoloDepth, 0.8f }, { tremoloWaveform, 1.0f }, { tremoloStereoSpread, 0.5f } } },
    };
}

void select (EngineHarness& h, int layer, int choice) { h.setLayer (layer, ParameterId::insertEffect, (float) choice / 8.0f); }

void apply (EngineHarness& h, int layer, const InsertCase& c)
{
    for (const auto& [id, value] : c.settings)
        h.setLayer (layer, id, value);
}
} // namespace

// An insert keeps its settings while another is selected (or none) and hands
// them all to its effect when selected: setting them before the selection
// sounds the same as setting them while selected, and unlike the defaults.
// Three layers per insert play in lockstep on their own output pairs:
// settings while selected, settings before the selection (with another insert
// in between), and defaults only. A selection makes the tremolo's rate and
// spread jump where a change while selected glides, so the first layer selects
// its insert once more after the settings.
TEST (InsertSelection, SettingsMadeWhileUnselectedAreHeardOnSelection)
{
    const auto cases = insertCases();
    for (size_t first = 0; first < cases.size(); first += 2)
    {
        EngineHarness h;
        for (int source = 0; source < SynthEngine::numSources; ++source)
            h.route (source, source);
        for (size_t k = 0; k < 2; ++k)
        {
            const auto& c = cases[first + k];
            const int after = 3 * (int) k, before = after + 1, defaults = after + 2;
            select (h, after, c.choice);
            apply (h, after, c);
            select (h, after, c.choice);
            select (h, before, c.choice == 8 ? 1 : 8);
            apply (h, before, c);
            select (h, before, 0);
            select (h, before, c.choice);
            select (h, defaults, c.choice);
        }
        for (int layer = 0; layer < 6; ++layer)
        {
            h.setPolyphony (layer, 4, 1);
            h.noteOn (layer, 45, 0.9f);
            h.noteOn (layer, 52, 0.9f);
        }
        std::array<std::vector<float>, 6> out;
        for (int block = 0; block < 6; ++block)
        {
            h.render (512);
            for (int layer = 0; layer < 6; ++layer)
                for (const auto* channel : { &h.pairLeft (layer), &h.pairRight (layer) })
                    out[(size_t) layer].insert (out[(size_t) layer].end(), channel->begin(), channel->end());
        }
        for (size_t k = 0; k < 2; ++k)
        {
            const auto& c = cases[first + k];
            ASSERT_GT (EngineHarness::peak (out[3 * k]), 0.01f) << c.name;
            EXPECT_EQ (out[3 * k + 1], out[3 * k]) << c.name << ": settings made while unselected are lost on selection";
            EXPECT_NE (out[3 * k + 2], out[3 * k]) << c.name << ": the settings are not heard";
        }
    }
}

// Switching to an insert empties its lines, so its first block holds nothing
// of what it played while last selected; selecting it again while it is the
// current one keeps its tail ringing.
TEST (LayerInsertRack, SwitchingToAnInsertEmptiesItsLinesButReselectingItKeepsThem)
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    auto tailEnergy = [&context] (bool switchAway) {
        LayerInsertRack rack (context);
        rack.prepare (44100.0f);
        rack.select (2); // flanger
        rack.setParameter (ParameterId::flangerFeedback, 0.9f, true);
        rack.setParameter (ParameterId::flangerFx, 1.0f, true);
        constexpr int32_t n = 4096;
        ZeroPageBuffer wetLeft, wetRight;
        wetLeft.reset (n);
        wetRight.reset (n);
        std::vector<float> left (n), right (n);
        uint32_t seed = 1;
        for (int32_t i = 0; i < n; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[(size_t) i] = right[(size_t) i] = wetLeft[(size_t) i] = wetRight[(size_t) i] =
                (float) (seed >> 8) / 8388608.0f - 1.0f;
        }
        rack.process (left.data(), right.data(), wetLeft.data(), wetRight.data(), n);
        const auto silentBlock = [&] {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            wetLeft.zero();
            wetRight.zero();
            rack.process (left.data(), right.data(), wetLeft.data(), wetRight.data(), 256);
        };

        // The switch lands inside the block after it, as the insert fades out.
        if (switchAway)
        {
            rack.select (6); // distortion
            silentBlock();
        }
        rack.select (2);
        silentBlock();
        double energy = 0.0;
        for (int32_t i = 0; i < 256; ++i)
            energy += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        return energy;
    };
    EXPECT_GT (tailEnergy (false), 1.0) << "the current insert rings on";
    EXPECT_LT (tailEnergy (true), 1e-12) << "a switched-to insert starts from silence";
}

// Switches made while the layer sounds land inside the dip wherever the
// blocks fall: a sine played through the flanger, switched to the distortion,
// retargeted to the phaser on the way down, then to no insert, comes out
// the same bits in blocks of 1, 37 and 4096 samples; and at the dip's bottom
// the dry sum passes alone.
TEST (LayerInsertRack, ASwitchWhileSoundingLandsAtTheSameSampleAtAnyBlockSize)
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    constexpr int32_t total = 8192;
    std::vector<float> dry ((size_t) total);
    for (int32_t i = 0; i < total; ++i)
        dry[(size_t) i] = 0.5f * std::sin (2.0f * 3.1415927f * 220.0f * (float) i / 44100.0f);
    const std::vector<std::pair<int32_t, int32_t>> switches { { 2000, 6 }, { 2100, 4 }, { 5000, 0 } };

    const auto play = [&] (int32_t blockSize) {
        LayerInsertRack rack (context);
        rack.prepare (44100.0f);
        rack.select (2);
        rack.setParameter (ParameterId::flangerFx, 1.0f, true);
        std::vector<float> left (dry), right (dry);
        ZeroPageBuffer wetLeft, wetRight;
        wetLeft.reset (4096);
        wetRight.reset (4096);
        size_t next = 0;
        for (int32_t done = 0; done < total;)
        {
            if (next < switches.size() && switches[next].first == done)
                rack.select (switches[next++].second);
            int32_t n = std::min (blockSize, total - done);
            if (next < switches.size())
                n = std::min (n, switches[next].first - done);
            std::copy_n (dry.begin() + done, n, wetLeft.data());
            std::copy_n (dry.begin() + done, n, wetRight.data());
            rack.process (left.data() + done, right.data() + done, wetLeft.data(), wetRight.data(), n);
            done += n;
        }
        return left;
    };

    const auto whole = play (4096);
    for (const int32_t blockSize : { 1, 37 })
        EXPECT_EQ (play (blockSize), whole) << "blocks of " << blockSize;
    // The first landing: the flanger gone, the phaser not yet come in.
    const auto bottom = (size_t) (2000 + std::lround (0.005 * 44100.0) - 1);
    EXPECT_EQ (whole[bottom], dry[bottom]);
    EXPECT_NE (whole[bottom - 40], dry[bottom - 40]);
    EXPECT_NE (whole[bottom + 40], dry[bottom + 40]);
    // No insert in the end: the dry sum alone.
    EXPECT_TRUE (std::equal (whole.end() - 1000, whole.end(), dry.end() - 1000));
}

// Each insert setting reaches its own insert and no other layer id reaches
// any: for every layer id and every insert, the id set to 0 and to 1 while
// another insert is selected, then the insert selected over the insert's own
// settings, sounds different exactly when the id is that insert's, and the
// rack takes only the inserts' ids.
TEST (LayerInsertRack, EachSettingReachesItsOwnInsertAndNoOtherIdReachesAny)
{
    const auto cases = insertCases();
    std::map<int, int> owner; // id -> Insert Effect choice
    for (const auto& c : cases)
        for (const auto& [id, value] : c.settings)
            owner[id] = c.choice;

    SampleRateContext context;
    context.setSampleRate (44100.0);
    constexpr int32_t n = 2048;
    std::vector<float> noiseLeft (n), noiseRight (n);
    uint32_t seed = 7;
    for (int32_t i = 0; i < n; ++i)
        for (auto* channel : { &noiseLeft, &noiseRight })
        {
            seed = seed * 1664525u + 1013904223u;
            (*channel)[(size_t) i] = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }

    struct Heard
    {
        bool taken;
        std::vector<float> sound;
    };
    auto play = [&] (const InsertCase& c, int id, float value) {
        LayerInsertRack rack (context);
        rack.prepare (44100.0f);
        rack.select (c.choice == 8 ? 1 : 8);
        for (const auto& [settingId, settingValue] : c.settings)
            rack.setParameter (settingId, settingValue, true);
        const bool taken = rack.setParameter (id, value, true);
        rack.select (c.choice);
        auto left = noiseLeft, right = noiseRight;
        ZeroPageBuffer wetLeft, wetRight;
        wetLeft.reset (n);
        wetRight.reset (n);
        std::copy (left.begin(), left.end(), wetLeft.data());
        std::copy (right.begin(), right.end(), wetRight.data());
        rack.process (left.data(), right.data(), wetLeft.data(), wetRight.data(), n);
        left.insert (left.end(), right.begin(), right.end());
        return Heard { taken, left };
    };

    for (const auto& c : cases)
        for (int id = ParameterGroups::layerTemplate.first; id <= ParameterGroups::layerTemplate.last; ++id)
        {
            const auto low = play (c, id, 0.0f), high = play (c, id, 1.0f);
            const auto it = owner.find (id);
            const bool own = it != owner.end() && it->second == c.choice;
            EXPECT_EQ (low.taken, it != owner.end()) << "id " << id;
            EXPECT_EQ (low.sound != high.sound, own) << c.name << ", id " << id;
        }
}

// Each insert answers every setting of its run, in the run's order (its vowels
// and vocal type after them), and no setting moves another insert's answer: a
// setting left out of the answer would go unseen where the sound cannot tell.
TEST (LayerInsertRack, EachInsertAnswersEachOfItsSettingsInItsPlace)
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    const auto answers = [] (const LayerInsertRack& rack) {
        std::array<InsertSettings, LayerInsertRack::numChoices> all {};
        for (size_t choice = 1; choice < all.size(); ++choice)
            all[choice] = rack.insertChoices[choice]->getSettings();
        return all;
    };
    // A setting at either end; the vowels and the vocal type come as indices.
    const auto set = [] (LayerInsertRack& rack, int id, bool high) {
        if (ParameterGroups::vowels.contains (id))
            rack.vowelFilterInsert.setVowel (id - ParameterGroups::vowels.first, high ? 4 : 0);
        else if (id == ParameterId::vowelVocalType)
            rack.vowelFilterInsert.setVocalType (high ? 4 : 0);
        else
            rack.setParameter (id, high ? 1.0f : 0.0f, true);
    };

    std::array<size_t, LayerInsertRack::numChoices> answered {};
    for (int id = ParameterGroups::layerInserts.first; id <= ParameterGroups::layerInserts.last; ++id)
    {
        LayerInsertRack rack (context);
        set (rack, id, false);
        const auto low = answers (rack);
        set (rack, id, true);
        const auto high = answers (rack);
        std::vector<std::pair<size_t, size_t>> moved; // Insert Effect choice, place in its answer
        for (size_t choice = 1; choice < low.size(); ++choice)
            for (size_t k = 0; k < InsertSettings::maxValues; ++k)
                if (low[choice].values[k] != high[choice].values[k])
                    moved.emplace_back (choice, k);
        ASSERT_EQ (moved.size(), 1u) << "id " << id << " moves one place of one insert's answer";
        const auto [choice, place] = moved.front();
        EXPECT_EQ (place, answered[choice]++) << "id " << id << " of insert " << choice;
    }
    // Nothing in an answer beyond the settings.
    LayerInsertRack rack (context);
    const auto all = answers (rack);
    for (size_t choice = 1; choice < all.size(); ++choice)
        EXPECT_EQ (all[choice].count, answered[choice]) << "insert " << choice;
}
