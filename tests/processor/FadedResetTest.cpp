// The faded reset on its own: what a reset fades, which layers' notes wait,
// and what those notes play once the reset has landed.
#include "engine/SynthEngine.h"
#include "dsp/ResetFade.h"
#include "processor/FadedReset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Reset = FadedReset::Reset;

struct Note
{
    int layer, key;
    float velocity;
    bool isOn;
    bool operator== (const Note&) const = default;
};

Reset globalLoad() { return { .clears = DeferredChanges::engineReset }; }
Reset timbreLoad (int layer) { return { .clears = DeferredChanges::firstLayerReset << layer }; }

// A player's message as sent, with the layers it went to.
struct Message
{
    std::uint32_t layers;
    std::vector<std::uint8_t> bytes;
    bool operator== (const Message&) const = default;
};

// Every note the layers made while the fade ran, then the fade's end and the
// load landed: what the release plays, pedals, messages and notes in their
// order (a message's place among the notes is where it joined them).
struct Replay
{
    std::vector<int> pedals;
    std::vector<Message> messages;
    std::vector<Note> notes;
    std::vector<size_t> messagePlaces;
};

template <typename Release>
Replay collect (Release&& release)
{
    Replay r;
    release ([&] (int L) { r.pedals.push_back (L); },
             [&] (std::uint32_t layers, const HeldNotes::Entry& e) {
                 r.messages.push_back ({ layers, { e.bytes.begin(), e.bytes.begin() + e.size } });
                 r.messagePlaces.push_back (r.notes.size());
             },
             [&] (int L, int key, float velocity, bool isOn) {
                 r.notes.push_back ({ L, key, velocity, isOn });
             });
    return r;
}

Replay release (FadedReset& f)
{
    return collect ([&] (auto&& pedal, auto&& message, auto&& note) { f.release (pedal, message, note); });
}

Replay finishAndRelease (FadedReset& f)
{
    f.finishFade();
    f.endLandingUnless (false);
    return release (f);
}

void send (FadedReset& f, const std::vector<Note>& notes)
{
    for (const auto& n : notes)
        f.holdNote (n.layer, n.key, n.velocity, n.isOn);
}

void sendMessage (FadedReset& f, std::uint32_t layers, std::vector<std::uint8_t> bytes)
{
    f.holdMessage (layers, bytes.data(), (int) bytes.size());
}

// The keys each layer holds down once the notes have played, with their velocities.
using KeyState = std::array<std::array<float, HeldNotes::numKeys>, HeldNotes::numLayers>;
KeyState keysDownAfter (const std::vector<Note>& notes)
{
    KeyState down {};
    for (const auto& n : notes)
        down[(size_t) n.layer][(size_t) n.key] = n.isOn ? n.velocity : 0.0f;
    return down;
}

TEST (FadedReset, TheResetSaysWhatFadesAndWhoseNotesWait)
{
    const std::uint32_t everyLayer =
        SynthEngine::allSources & ~(SynthEngine::reverbReturn | SynthEngine::delayReturn | SynthEngine::chorusReturn);
    struct Case
    {
        const char* what;
        Reset reset;
        std::uint32_t sources, heldLayers, pedalLayers;
    };
    const Case cases[] = {
        { "global preset", globalLoad(), SynthEngine::allSources, FadedReset::allLayers, FadedReset::allLayers },
        { "timbre on layer 3", timbreLoad (2), SynthEngine::layerSource (2), 1u << 2, 1u << 2 },
        { "reverb preset", { .clears = DeferredChanges::reverbClear }, SynthEngine::reverbReturn, 0, 0 },
        { "delay preset", { .clears = DeferredChanges::delayClear }, SynthEngine::delayReturn, 0, 0 },
        // All Notes Off: the notes stop, the effects' tails ring on; the pedal
        // comes back as the player holds it, which All Notes Off let up.
        { "all notes off", { .stoppedLayers = FadedReset::allLayers }, everyLayer, FadedReset::allLayers, FadedReset::allLayers },
        { "voice setting on layer 6", { .stoppedLayers = 1u << 5 }, SynthEngine::layerSource (5), 1u << 5, 1u << 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.reset.sources(), c.sources);

        FadedReset f;
        ASSERT_TRUE (f.fadesFirst (c.reset, SynthEngine::allSources));
        for (int L = 0; L < FadedReset::numLayers; ++L)
        {
            EXPECT_EQ (f.holds (L), (c.heldLayers & (1u << L)) != 0) << "layer " << L + 1;
            // A layer that does not wait plays its note at once: nothing is kept of it.
            if (! f.holds (L))
                continue;
            f.holdNote (L, 60, 0.5f, true);
            f.holdNote (L, 60, 0.0f, false);
        }
        f.finishFade();
        for (int L = 0; L < FadedReset::numLayers; ++L)
            EXPECT_EQ (f.holds (L), (c.heldLayers & (1u << L)) != 0) << "landing, layer " << L + 1;
        f.endLandingUnless (true);
        EXPECT_EQ (f.holds (0), (c.heldLayers & 1u) != 0) << "the load's changes still land";
        f.endLandingUnless (false);
        const auto r = release (f);
        std::uint32_t pedals = 0;
        for (int L : r.pedals)
            pedals |= 1u << L;
        EXPECT_EQ (pedals, c.pedalLayers);
        EXPECT_EQ (r.notes.size(), 2u * (size_t) __builtin_popcount (c.heldLayers));
        for (int L = 0; L < FadedReset::numLayers; ++L)
            EXPECT_FALSE (f.holds (L));
    }
}

TEST (FadedReset, FadesOnlyWhatSounds)
{
    FadedReset f;
    // The reverb rings but the timbre's layer is silent: the load resets at once.
    EXPECT_FALSE (f.fadesFirst (timbreLoad (2), SynthEngine::reverbReturn | SynthEngine::layerSource (0)));
    EXPECT_FALSE (f.isFading());
    EXPECT_FALSE (f.holds (2));
    EXPECT_FALSE (f.fadesFirst ({}, SynthEngine::allSources));
    // A fade that runs takes a later reset along, and its end makes both.
    ASSERT_TRUE (f.fadesFirst (timbreLoad (2), SynthEngine::layerSource (2)));
    ASSERT_TRUE (f.fadesFirst ({ .stoppedLayers = 1u << 6 }, 0));
    EXPECT_TRUE (f.holds (2) && f.holds (6) && ! f.holds (0));
    const auto made = f.finishFade();
    EXPECT_EQ (made.clears, DeferredChanges::firstLayerReset << 2);
    EXPECT_EQ (made.stoppedLayers, 1u << 6);
    EXPECT_FALSE (f.isFading());
}

// The layers a load gives a new sound while they are silent need no fade:
// the caller resets them while it runs (takeSettling) and their values land
// before its end, which leaves them be. Their notes wait all the same.
TEST (FadedReset, ALoadsSilentLayersSettleAtOnce)
{
    const auto layer = [] (int L) { return SynthEngine::layerSource (L); };
    const auto allBut = [] (int L) { return FadedReset::allLayers & ~(1u << L); };
    struct Step
    {
        Reset reset;
        std::uint32_t sounding, settling;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::uint32_t settled;
    };
    const Case cases[] = {
        { "global load over layer 1", { { globalLoad(), layer (0), allBut (0) } }, allBut (0) },
        { "global load over every layer", { { globalLoad(), SynthEngine::allSources, 0 } }, 0 },
        { "global load over the reverb's tail alone",
          { { globalLoad(), SynthEngine::reverbReturn, FadedReset::allLayers } },
          FadedReset::allLayers },
        { "timbre into a silent layer joins a fade",
          { { timbreLoad (0), layer (0), 0 }, { timbreLoad (2), layer (0), 1u << 2 } },
          1u << 2 },
        { "timbre into a sounding layer joins a fade",
          { { timbreLoad (0), layer (0), 0 }, { timbreLoad (2), layer (0) | layer (2), 0 } },
          0 },
        { "a second load settles the silent layers again",
          { { globalLoad(), layer (0), allBut (0) }, { globalLoad(), layer (0), allBut (0) } },
          allBut (0) },
        // Its old sound is what fades, though it may have gone quiet.
        { "a layer fading for its own sound stays in the fade",
          { { timbreLoad (0), layer (0), 0 }, { globalLoad(), 0, allBut (0) } },
          allBut (0) },
        { "all notes off loads nothing", { { { .stoppedLayers = FadedReset::allLayers }, layer (0), 0 } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FadedReset f;
        for (const auto& step : c.steps)
        {
            ASSERT_TRUE (f.fadesFirst (step.reset, step.sounding));
            EXPECT_EQ (f.takeSettling(), step.settling);
            EXPECT_EQ (f.takeSettling(), 0u) << "handed over twice";
        }
        EXPECT_EQ (f.getSettledLayers(), c.settled);
        for (int L = 0; L < FadedReset::numLayers; ++L)
            EXPECT_TRUE ((c.settled & (1u << L)) == 0 || f.holds (L)) << "layer " << L + 1 << " plays before its load has landed";
        EXPECT_EQ (f.finishFade().settledLayers, c.settled);
        EXPECT_EQ (f.getSettledLayers(), 0u);
    }
    // Until the caller has reset them their values wait, and a fade that ends
    // first (passed unheard) resets them with the rest.
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (globalLoad(), layer (0)));
    EXPECT_EQ (f.getSettledLayers(), 0u);
    EXPECT_EQ (f.finishFade().settledLayers, 0u);
    EXPECT_EQ (f.takeSettling(), 0u);
}

TEST (FadedReset, NotesReplayInTheOrderTheyCame)
{
    std::vector<Note> notes;
    // A note every layer hears (as from one MIDI message), one layer's notes,
    // the same key on two layers out of their order, a key struck twice.
    for (int L = 0; L < 8; ++L)
        notes.push_back ({ L, 60, 0.75f, true });
    notes.push_back ({ 4, 62, 0.5f, true });
    notes.push_back ({ 3, 64, 0.25f, true });
    notes.push_back ({ 1, 64, 0.25f, true });
    for (int L = 0; L < 8; ++L)
        notes.push_back ({ L, 60, 0.0f, false });
    notes.push_back ({ 4, 62, 0.0f, false });
    notes.push_back ({ 4, 62, 1.0f, true });
    notes.push_back ({ 1, 64, 0.0f, false });
    notes.push_back ({ 3, 64, 0.0f, false });

    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::layerSource (0)));
    send (f, notes);
    EXPECT_EQ (finishAndRelease (f).notes, notes);
}

TEST (FadedReset, LayersReleasedApartKeepTheirOrder)
{
    // Layer 1's notes stop first and land; layer 2's timbre is still fading.
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst ({ .stoppedLayers = 1u }, SynthEngine::layerSource (0)));
    ASSERT_TRUE (f.fadesFirst (timbreLoad (1), SynthEngine::layerSource (1)));
    const std::vector<Note> notes {
        { 0, 50, 0.5f, true }, { 1, 50, 0.5f, true }, { 0, 50, 0.0f, false }, { 1, 50, 0.0f, false }, { 1, 51, 0.5f, true }
    };
    send (f, notes);
    const auto r = finishAndRelease (f);
    EXPECT_EQ (r.notes, notes);
    EXPECT_EQ (r.pedals, (std::vector<int> { 0, 1 }));
}

// A reset made at once hands its layers the pedal at once, except a layer
// that still fades, and one whose load's values are still to come: that one
// holds its notes, and gets the pedal just before them once the values land.
TEST (FadedReset, AResetMadeAtOnceHandsThePedalBackUnlessItsLayerWaits)
{
    FadedReset f;
    std::vector<int> pedals;
    std::vector<Note> notes;
    const auto pedal = [&] (int L) { pedals.push_back (L); };
    const auto message = [] (std::uint32_t, const HeldNotes::Entry&) {};
    const auto note = [&] (int L, int key, float velocity, bool isOn) { notes.push_back ({ L, key, velocity, isOn }); };
    ASSERT_TRUE (f.fadesFirst ({ .stoppedLayers = 1u << 5 }, SynthEngine::layerSource (5)));

    f.madeReset ({ .stoppedLayers = (1u << 2) | (1u << 5) }, false);
    f.releasePedals (pedal);
    EXPECT_EQ (pedals, (std::vector<int> { 2 }));
    EXPECT_FALSE (f.holds (2));

    pedals.clear();
    f.madeReset (timbreLoad (3), true);
    f.releasePedals (pedal);
    EXPECT_TRUE (pedals.empty()) << "the pedal came before the load's values";
    ASSERT_TRUE (f.holds (3));
    f.holdNote (3, 60, 0.5f, true);
    f.endLandingUnless (true);
    f.release (pedal, message, note);
    EXPECT_TRUE (pedals.empty() && notes.empty()) << "the layer played before its values landed";
    f.endLandingUnless (false);
    f.release (pedal, message, note);
    EXPECT_EQ (pedals, (std::vector<int> { 3 }));
    EXPECT_EQ (notes, (std::vector<Note> { { 3, 60, 0.5f, true } }));

    pedals.clear();
    f.finishFade();
    f.endLandingUnless (false);
    f.release (pedal, message, note);
    EXPECT_EQ (pedals, (std::vector<int> { 5 }));
}

// However many notes come while a layer waits, the keys end as the player
// left them: no note-off is lost, no note-on outlives its note-off, and a key
// struck once the store is full still plays.
TEST (FadedReset, AFullStoreNeverLeavesAKeyDown)
{
    struct Case
    {
        const char* what;
        std::vector<Note> notes;
    };
    std::vector<Case> cases;
    {
        // Eight omni layers: forty keys struck, then let go.
        std::vector<Note> burst;
        for (const bool on : { true, false })
            for (int key = 36; key < 76; ++key)
                for (int L = 0; L < 8; ++L)
                    burst.push_back ({ L, key, on ? 0.7f : 0.0f, on });
        cases.push_back ({ "forty notes on eight layers", burst });
    }
    {
        // Six hundred short notes on one layer, and one more held at the end.
        std::vector<Note> run;
        for (int n = 0; n < 600; ++n)
        {
            run.push_back ({ 2, n % 128, 0.5f, true });
            run.push_back ({ 2, n % 128, 0.0f, false });
        }
        run.push_back ({ 2, 99, 0.9f, true });
        cases.push_back ({ "six hundred notes on one layer", run });
    }
    {
        // Layers out of order, which the store cannot take as one: its
        // size in ons first, then their offs, then a chord left down.
        std::vector<Note> apart;
        for (const bool on : { true, false })
            for (int n = 0; n < (int) HeldNotes::capacity; ++n)
                apart.push_back ({ 7 - n % 8, n / 8, on ? 0.6f : 0.0f, on });
        for (int key : { 100, 104, 107 })
            apart.push_back ({ 5, key, 0.8f, true });
        cases.push_back ({ "layers out of order", apart });
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FadedReset f;
        ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::allSources));
        send (f, c.notes);
        const auto played = finishAndRelease (f).notes;
        EXPECT_EQ (keysDownAfter (played), keysDownAfter (c.notes));
    }
}

// All Notes Off for some layers ends the notes that waited for them, made
// and sent, in the store and past it; their pedal and the other layers'
// notes wait on.
TEST (FadedReset, AllNotesOffDropsItsLayersWaitingNotes)
{
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::allSources));
    for (int n = 0; n < 1500; ++n)
    {
        f.holdNote (n % 8, n % 128, 0.5f, true);
        sendMessage (f, 0xffu, { 0x90, (std::uint8_t) (n % 128), 100 });
    }
    sendMessage (f, 0x0fu, { 0xb0, 64, 127 });
    f.dropNotes (0x0fu);
    const auto r = finishAndRelease (f);
    std::uint32_t layersOfNotes = 0;
    for (const auto& n : r.notes)
        layersOfNotes |= 1u << n.layer;
    EXPECT_EQ (layersOfNotes, 0xf0u);
    bool pedalKept = false;
    for (const auto& m : r.messages)
    {
        if (m.bytes[0] == 0x90)
        {
            EXPECT_EQ (m.layers, 0xf0u) << "a note of a dropped layer waited on";
        }
        pedalKept = pedalKept || (m.bytes[0] == 0xb0 && m.layers == 0x0fu);
    }
    EXPECT_TRUE (pedalKept);
}

// The player's messages wait as sent, among the notes the arpeggiators made,
// each with the layers it waited for, and replay in the order they came:
// the pedal between a note's release and its next strike stays there.
// Messages for no waiting layer, and those no layer plays, are not kept.
TEST (FadedReset, MessagesReplayInTheOrderTheyCame)
{
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (timbreLoad (1), SynthEngine::layerSource (1)));
    ASSERT_TRUE (f.fadesFirst (timbreLoad (4), SynthEngine::layerSource (4)));
    const std::vector<std::vector<std::uint8_t>> sent {
        { 0x91, 64, 90 }, { 0x81, 64, 0 }, { 0xb1, 64, 127 }, { 0xe1, 0, 64 }, { 0xd1, 30 }, { 0xb1, 1, 5 }, { 0x91, 64, 0 },
    };
    for (const auto& bytes : sent)
        sendMessage (f, FadedReset::allLayers, bytes);
    f.holdNote (4, 70, 0.5f, true);
    sendMessage (f, FadedReset::allLayers, { 0xb1, 64, 0 });
    sendMessage (f, FadedReset::allLayers, { 0xc1, 3 });
    sendMessage (f, FadedReset::allLayers, { 0xb1, 7, 100 });
    sendMessage (f, 1u, { 0x91, 65, 90 });
    const auto r = finishAndRelease (f);
    std::vector<Message> expected;
    for (const auto& bytes : sent)
        expected.push_back ({ (1u << 1) | (1u << 4), bytes });
    expected.push_back ({ (1u << 1) | (1u << 4), { 0xb1, 64, 0 } });
    EXPECT_EQ (r.messages, expected);
    EXPECT_EQ (r.notes, (std::vector<Note> { { 4, 70, 0.5f, true } }));
    EXPECT_EQ (r.messagePlaces.back(), 1u) << "the pedal's lift came after the made note";
}

// What a release plays may start a new reset of a layer (a voice setting the
// modulation wheel turns): that layer's later events wait on, in their
// order, and come before any that arrive after them.
TEST (FadedReset, ALayerHeldAgainInTheReleaseKeepsItsRestInOrder)
{
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::allSources));
    sendMessage (f, 0x3u, { 0x90, 60, 90 });
    sendMessage (f, 0x3u, { 0xb0, 1, 127 });
    sendMessage (f, 0x3u, { 0x80, 60, 0 });
    f.finishFade();
    f.endLandingUnless (false);
    std::vector<Message> first;
    f.release ([] (int) {},
               [&] (std::uint32_t layers, const HeldNotes::Entry& e) {
                   first.push_back ({ layers, { e.bytes.begin(), e.bytes.begin() + e.size } });
                   if (e.bytes[1] == 1)
                   {
                       EXPECT_TRUE (f.fadesFirst ({ .stoppedLayers = 0x2u }, SynthEngine::layerSource (1)));
                       sendMessage (f, 0x2u, { 0x90, 62, 90 });
                   }
               },
               [] (int, int, float, bool) {});
    EXPECT_EQ (first,
               (std::vector<Message> { { 0x3u, { 0x90, 60, 90 } }, { 0x3u, { 0xb0, 1, 127 } }, { 0x1u, { 0x80, 60, 0 } } }));
    const auto second = finishAndRelease (f);
    EXPECT_EQ (second.messages, (std::vector<Message> { { 0x2u, { 0x80, 60, 0 } }, { 0x2u, { 0x90, 62, 90 } } }));
}

// Past the store, each key and controller keeps its last state with the
// layers it waited for, and plays after the store in the order those last
// states came: no key is left down that the player let go, none lost that
// the player holds, and a note-off on one channel that came before a
// note-on of the key on another (one key to an omni layer) stays before it.
TEST (FadedReset, AFullStoreOfMessagesKeepsEachKeysLastStateInItsOrder)
{
    FadedReset f;
    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::allSources));
    // Short notes on every channel past the store, keys left down on two.
    for (int n = 0; n < 3000; ++n)
    {
        const auto channel = (std::uint8_t) (n % 16), key = (std::uint8_t) (n / 16 % 128);
        sendMessage (f, 0xffu, { (std::uint8_t) (0x90 | channel), key, 80 });
        sendMessage (f, 0xffu, { (std::uint8_t) (0x80 | channel), key, 0 });
    }
    for (const std::uint8_t key : { 40, 41 })
        sendMessage (f, 0xffu, { 0x93, key, 100 });
    const std::vector<std::vector<std::uint8_t>> last { { 0x89, 70, 0 }, { 0x90, 70, 100 }, { 0xb0, 64, 127 } };
    for (const auto& bytes : last)
        sendMessage (f, 0xffu, bytes);
    const auto r = finishAndRelease (f);
    std::array<bool, 16 * 128> down {};
    std::vector<size_t> placesOfLast;
    for (size_t i = 0; i < r.messages.size(); ++i)
    {
        const auto& m = r.messages[i];
        EXPECT_EQ (m.layers, 0xffu);
        const int kind = m.bytes[0] & 0xf0, slot = (m.bytes[0] & 0x0f) * 128 + m.bytes[1];
        if (kind == 0x90 || kind == 0x80)
            down[(size_t) slot] = kind == 0x90;
        for (const auto& bytes : last)
            if (m.bytes == bytes)
                placesOfLast.push_back (i);
    }
    for (int slot = 0; slot < 16 * 128; ++slot)
        EXPECT_EQ (down[(size_t) slot], slot == 3 * 128 + 40 || slot == 3 * 128 + 41 || slot == 70)
            << "channel " << slot / 128 + 1 << ", key " << slot % 128;
    ASSERT_EQ (placesOfLast.size(), last.size());
    EXPECT_TRUE (std::is_sorted (placesOfLast.begin(), placesOfLast.end())) << "the last states came out of their order";
}

// What layers 1 and 2 sound once events have played, layer 1 hearing every
// channel and layer 2 channel 1: keys down, and keys let go under the pedal
// not lifted since; All Notes Off, whatever its channel, ends every note and
// lets the pedal up.
struct LayersHeard
{
    static constexpr int numLayers = 2;
    std::array<bool, numLayers> pedal {};
    std::array<std::array<bool, HeldNotes::numKeys>, numLayers> down {}, held {};

    void key (int L, int key, bool on)
    {
        if (! on && down[(size_t) L][(size_t) key] && pedal[(size_t) L])
            held[(size_t) L][(size_t) key] = true;
        down[(size_t) L][(size_t) key] = on;
    }

    void message (std::uint32_t layers, const std::vector<std::uint8_t>& m)
    {
        for (int L = 0; L < numLayers; ++L)
        {
            const int kind = m[0] & 0xf0;
            const bool allNotesOff = kind == 0xb0 && m[1] == 123;
            if ((layers & (1u << L)) == 0 || (L == 1 && (m[0] & 0x0f) != 0 && ! allNotesOff))
                continue;
            if (kind == 0x90 || kind == 0x80)
                key (L, m[1], kind == 0x90 && m[2] > 0);
            else if (kind == 0xb0 && m[1] == 64)
            {
                pedal[(size_t) L] = m[2] >= 64;
                if (! pedal[(size_t) L])
                    held[(size_t) L] = {};
            }
            else if (allNotesOff)
            {
                pedal[(size_t) L] = false;
                down[(size_t) L] = held[(size_t) L] = {};
            }
        }
    }

    // Every layer's keys sounding, as layer * 128 + key.
    std::vector<int> sounding() const
    {
        std::vector<int> keys;
        for (int L = 0; L < numLayers; ++L)
            for (int k = 0; k < HeldNotes::numKeys; ++k)
                if (down[(size_t) L][(size_t) k] || held[(size_t) L][(size_t) k])
                    keys.push_back (L * HeldNotes::numKeys + k);
        return keys;
    }
};

// A player's message for layers, or a note a layer's arpeggiator made.
struct Sent
{
    std::uint32_t layers;
    std::vector<std::uint8_t> bytes;
    bool made = false;
};

// However many messages came before them, what waits replays in the order
// the player sent it: a key let go while the pedal may hold it keeps its
// press, the pedal pressed on keeps its first press, and All Notes Off after
// a press still lets it up, with the layers replayed together or one of them
// held again by what the replay plays. The layers sound as they would have
// with every event played as it came.
TEST (FadedReset, PastTheStoreWhatWaitsKeepsThePlayersOrder)
{
    constexpr std::uint32_t two = 0x3u;
    const auto on = [] (int key, int channel = 0) {
        return Sent { two, { (std::uint8_t) (0x90 | channel), (std::uint8_t) key, 100 } };
    };
    const auto off = [] (int key, int channel = 0) {
        return Sent { two, { (std::uint8_t) (0x80 | channel), (std::uint8_t) key, 0 } };
    };
    const auto pedal = [] (int value, int channel = 0) {
        return Sent { two, { (std::uint8_t) (0xb0 | channel), 64, (std::uint8_t) value } };
    };
    const auto made = [] (int key, bool isOn) {
        return Sent { 1u, { (std::uint8_t) (isOn ? 0x90 : 0x80), (std::uint8_t) key, 0 }, true };
    };
    const Sent allNotesOff { two, { 0xb0, 123, 0 } };
    struct Case
    {
        const char* what;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        { "a key let go under the pedal", { pedal (127), on (72), off (72) } },
        { "a key let go under the pedal pressed on", { pedal (127), on (72), off (72), pedal (100) } },
        { "a key struck again and let go under the pedal", { pedal (127), on (72), off (72), on (72), off (72) } },
        { "a key let go by a note-on of velocity 0", { pedal (127), on (72), { two, { 0x90, 72, 0 } } } },
        { "a key let go before the pedal", { on (72), off (72), pedal (127) } },
        { "the pedal lifted after the key", { pedal (127), on (72), off (72), pedal (0) } },
        { "the pedal lifted and pressed again", { pedal (127), on (70), pedal (0), off (70), pedal (127), on (72), off (72) } },
        { "All Notes Off after the pedal", { pedal (127), on (72), allNotesOff, on (74), off (74) } },
        { "the pedal pressed again after All Notes Off", { pedal (127), allNotesOff, pedal (127), on (72), off (72) } },
        { "a key let go before All Notes Off, let go again under the pedal after it",
          { pedal (127), on (72), off (72), allNotesOff, pedal (127), off (72) } },
        { "All Notes Off on channel 2 lets every pedal up", { pedal (127), { two, { 0xb1, 123, 0 } }, on (72), off (72) } },
        { "a made note let go under the pedal", { pedal (127), made (72, true), made (72, false) } },
        { "a made note let go after the lift", { pedal (127), made (72, true), pedal (0), made (72, false) } },
        { "the pedal's last move wins", { pedal (127), pedal (0), pedal (127), on (72), pedal (0), pedal (127) } },
        // Channel 2's pedal moves layer 1's pedal, not layer 2's.
        { "a key let go under the pedal, then a lift on channel 2", { pedal (127), on (72), off (72), pedal (0, 1) } },
        { "the pedal pressed on across a lift on channel 2", { pedal (127), on (72), off (72), pedal (0, 1), pedal (100) } },
        { "the pedal pressed on across a lift on channel 2, a key let go after",
          { pedal (127), on (72), pedal (0, 1), pedal (100), off (72) } },
        { "a key on channel 2 let go under channel 1's pedal", { pedal (127), on (72, 1), off (72, 1) } },
        { "the pedal let up on channel 2 and pressed on channel 1",
          { pedal (127, 1), on (72), pedal (0, 1), pedal (127), off (72) } },
    };
    const auto send = [] (FadedReset& f, const Sent& s) {
        if (s.made)
            f.holdNote (0, s.bytes[1], 0.5f, s.bytes[0] == 0x90);
        else
        {
            // As the note input does: All Notes Off ends what waits before it.
            if (s.bytes[0] == 0xb0 && s.bytes[1] == 123)
                f.dropNotes (s.layers);
            f.holdMessage (s.layers, s.bytes.data(), (int) s.bytes.size());
        }
    };
    for (const auto& c : cases)
        for (const bool notesFirst : { false, true })
            for (const int filler : { 10, 1023, 1024, 1025, 3000 })
                for (const bool heldAgain : { false, true })
                {
                    SCOPED_TRACE (std::string (c.what) + " after " + std::to_string (filler)
                                  + (notesFirst ? " notes" : " pressure messages") + (heldAgain ? ", layer 2 held again" : ""));
                    // Filler that waits in the store, or notes that All Notes Off frees it of.
                    std::vector<Sent> sent;
                    for (int i = 0; i < filler; ++i)
                        sent.push_back (notesFirst ? (i % 2 == 0 ? on (61) : off (61))
                                                   : Sent { two, { 0xd0, (std::uint8_t) (i % 128) } });
                    sent.insert (sent.end(), c.sent.begin(), c.sent.end());
                    LayersHeard expected, heard;
                    for (const auto& s : sent)
                        s.made ? expected.key (0, s.bytes[1], s.bytes[0] == 0x90) : expected.message (s.layers, s.bytes);

                    FadedReset f;
                    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::allSources));
                    for (const auto& s : sent)
                        send (f, s);
                    f.finishFade();
                    f.endLandingUnless (false);
                    bool first = true;
                    const auto message = [&] (std::uint32_t layers, const HeldNotes::Entry& e) {
                        heard.message (layers, { e.bytes.begin(), e.bytes.begin() + e.size });
                        // Its replay starts a reset of layer 2: the rest waits for it.
                        if (std::exchange (first, false) && heldAgain)
                        {
                            EXPECT_TRUE (f.fadesFirst ({ .stoppedLayers = 0x2u }, SynthEngine::layerSource (1)));
                        }
                    };
                    const auto note = [&] (int L, int key, float, bool isOn) {
                        ASSERT_EQ (L, 0);
                        heard.key (L, key, isOn);
                    };
                    f.release ([] (int) {}, message, note);
                    if (heldAgain)
                    {
                        EXPECT_TRUE (f.hasWaitingEvents());
                        f.finishFade();
                        f.endLandingUnless (false);
                        f.release ([] (int) {}, message, note);
                    }
                    EXPECT_FALSE (f.hasWaitingEvents());
                    EXPECT_EQ (heard.sounding(), expected.sounding());
                    EXPECT_EQ (heard.pedal, expected.pedal);
                }
}
} // namespace

namespace
{
// The fade's clock, source by source: fades that start apart end apart, the
// fade ends when the last has gone, and a render that crosses that end is
// told where it falls, to the sample.
TEST (FadedReset, EachSourceEndsItsOwnFadeAndTheLastEndsTheReset)
{
    const int length = ResetFade::lengthAt (48000.0);
    struct Step
    {
        const char* what;
        Reset reset; // joins before the samples pass; none to only pass them
        std::uint32_t sounding;
        int samples;
        int leftAfter; // what samplesLeft says afterwards
        bool ends; // advance says the fade ended
    };
    const Step steps[] = {
        { "a timbre on layer 3 starts the fade", timbreLoad (2), SynthEngine::layerSource (2), 100, length - 100, false },
        // The reverb joins 100 samples later: its fade runs its whole length.
        { "a reverb load joins", { .clears = DeferredChanges::reverbClear }, 0, 0, length, false },
        { "a render up to the layer's end", {}, 0, length - 100, 100, false },
        // A render that crosses the end is cut to it by the caller: one sample short, then the end itself.
        { "one sample before the end", {}, 0, 99, 1, false },
        { "the exact sample", {}, 0, 1, 0, true },
    };
    FadedReset f;
    f.prepare (48000.0);
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.reset.any())
        {
            ASSERT_TRUE (f.fadesFirst (s.reset, s.sounding));
        }
        EXPECT_EQ (f.advance (s.samples), s.ends);
        EXPECT_EQ (f.samplesLeft(), s.leftAfter);
        if (s.ends)
            break;
        // The gains the engine applies: each source at its own place.
        const auto& g = f.getGains();
        EXPECT_EQ (g.length, length);
        EXPECT_EQ (g.sources & SynthEngine::layerSource (2), SynthEngine::layerSource (2));
        if ((g.sources & SynthEngine::reverbReturn) != 0 && g.position[2] < length)
        {
            EXPECT_EQ (g.position[2] - g.position[8], 100) << "the reverb fades from where it joined";
        }
    }
    EXPECT_TRUE (f.isFading()) << "the caller makes the reset";
    const auto made = f.finishFade();
    EXPECT_EQ (made.clears, (DeferredChanges::firstLayerReset << 2) | DeferredChanges::reverbClear);
    EXPECT_FALSE (f.isFading());
    EXPECT_EQ (f.getGains().sources, 0u);
    EXPECT_EQ (f.samplesLeft(), 0);
    EXPECT_FALSE (f.advance (1000));

    // A render that crosses the end in one piece ends the fade too: the
    // clock never runs past it.
    ASSERT_TRUE (f.fadesFirst (globalLoad(), SynthEngine::layerSource (0)));
    EXPECT_EQ (f.getGains().position[0], 0) << "a new fade starts every source at its beginning";
    EXPECT_TRUE (f.advance (4 * length));
}
} // namespace
