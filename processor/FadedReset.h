#pragma once

#include "processor/DeferredChanges.h"
#include "processor/HeldNotes.h"

#include "engine/SynthEngine.h"

#include <cstdint>
#include <utility>

// A reset made without a click, as one state machine on the audio thread:
// while what the reset clears still sounds, those sources fade out, each from
// the sample it joined the fade, and the reset follows once the last of them
// has gone. The class keeps the fade's clock: told how many samples passed,
// it says when the fade ends, and it gives the engine the gains each render
// applies. The changes of the load that asked for the reset land on the
// cleared sound. Meanwhile the player's events for the layers it resets wait
// here as sent, and go through the layers' new note input once its changes
// have landed; other layers play at once. Every layer it reset gets back the
// player's pedal before its events replay.
class FadedReset
{
public:
    static constexpr int numLayers = HeldNotes::numLayers;
    static constexpr std::uint32_t allLayers = (1u << numLayers) - 1u;

    // What a reset clears: the clears of a load, as DeferredChanges keeps them
    // (the engine, a layer's timbre, an effect's lines), and the layers whose
    // notes stop (All Notes Off, a voice setting, an arpeggiator's restart).
    struct Reset
    {
        std::uint32_t clears = 0;
        std::uint32_t stoppedLayers = 0;
        // Of the stopped layers, those a voice setting stops through its own
        // engine handling: made at once, their notes are left to it.
        std::uint32_t settingLayers = 0;
        // Of the loaded layers, those that were silent when their load came
        // and took their reset during the fade: the fade's end leaves them be.
        std::uint32_t settledLayers = 0;

        bool any() const noexcept { return clears != 0 || stoppedLayers != 0; }
        bool clearsEngine() const noexcept { return (clears & DeferredChanges::engineReset) != 0; }
        // The layers a load gives a new sound: all of them for the engine's.
        std::uint32_t loadedLayers() const noexcept;
        // Every layer it resets, whose notes wait for it.
        std::uint32_t layers() const noexcept { return loadedLayers() | stoppedLayers; }
        // The engine's sources whose sound it clears (SynthEngine's source bits).
        std::uint32_t sources() const noexcept;
        void add (const Reset& other) noexcept
        {
            clears |= other.clears;
            stoppedLayers |= other.stoppedLayers;
            settingLayers |= other.settingLayers;
        }
    };

    // The fade's length follows the rate; set before the first block.
    void prepare (double sampleRate) noexcept;

    // A reset asked for while blocks render, given the engine's sources that
    // sound now: true when it waits for a fade, which its sources join (those
    // already fading keep their place); false when nothing it clears is heard
    // and no fade runs, and the caller resets at once. The layers it loads
    // that are silent and do not fade for a sound of their own need no fade:
    // the caller resets them while the fade runs (takeSettling) and their
    // values land before its end, so the end has less to land.
    bool fadesFirst (const Reset& reset, std::uint32_t soundingSources) noexcept;
    // The silent layers of the fade's loads not yet handed over, which the
    // caller resets now.
    std::uint32_t takeSettling() noexcept { return std::exchange (settling, 0u); }
    // The layers of the running fade that were reset before its end: their
    // values land before it too.
    std::uint32_t getSettledLayers() const noexcept { return settled & ~settling; }
    bool isFading() const noexcept { return fading.any(); }
    // The gains of the next render: each fading source's place in the fade.
    const SynthEngine::FadeGains& getGains() const noexcept { return gains; }
    // Samples until every source that joined the fade has gone; 0 for none.
    int samplesLeft() const noexcept;
    // n samples of the fade were played (or will never be heard): true when
    // the fade has now ended, and the caller makes the reset of finishFade.
    bool advance (int n) noexcept;
    // The fade has ended: the reset the caller makes now. Its layers keep
    // their notes waiting while the load's changes land.
    Reset finishFade() noexcept;

    // A reset made, at a fade's end or at once: its layers get the pedal back,
    // and while the changes of its load still arrive (valuesFollow) their
    // notes wait.
    void madeReset (const Reset& reset, bool valuesFollow) noexcept;
    // Called whenever changes were taken up: with none left, the layers land.
    void endLandingUnless (bool changesPending) noexcept
    {
        if (! changesPending)
            landing = 0;
    }

    // The layers whose events wait: while their sound fades and while their
    // new one lands.
    std::uint32_t heldLayers() const noexcept { return fading.layers() | landing; }
    bool holds (int layer) const noexcept { return (heldLayers() & (1u << layer)) != 0; }
    // The player's message, as sent, for the held layers among layers: their
    // new note input routes it once they land.
    void holdMessage (std::uint32_t layers, const std::uint8_t* data, int size) noexcept
    {
        notes.addMessage (layers & heldLayers(), data, size);
    }
    // A note a held layer's arpeggiator made.
    void holdNote (int layer, int key, float velocity, bool isOn) noexcept { notes.addNote (layer, key, velocity, isOn); }
    bool hasWaitingEvents() const noexcept { return ! notes.isEmpty(); }
    // All Notes Off for the layers: the notes that waited for them end with it.
    void dropNotes (std::uint32_t layers) noexcept { notes.dropNotes (layers); }

    // For the layers no longer held: first pedal (layer) for each that was
    // reset (the player's pedal, as the layer last heard it before the
    // reset, comes back on its new sound), then what waited for them in the
    // order it came: message (layers, entry) for the player's messages, note
    // (layer, key, velocity, isOn) for the notes an arpeggiator made. What
    // these start may hold the layers again; their rest waits on.
    template <typename Pedal, typename Message, typename Note>
    void release (Pedal&& pedal, Message&& message, Note&& note)
    {
        releasePedals (pedal);
        if (! notes.isEmpty())
            notes.release ([this] { return heldLayers(); }, message, note);
    }
    // Only the first half of release: a reset made at once in the middle of
    // a block hands its layers the pedal before their next note.
    template <typename Pedal>
    void releasePedals (Pedal&& pedal)
    {
        const std::uint32_t held = heldLayers();
        const std::uint32_t pedals = pedalLayers & ~held;
        pedalLayers &= held;
        for (int L = 0; L < numLayers; ++L)
            if ((pedals & (1u << L)) != 0)
                pedal (L);
    }

    // The layers whose load still lands.
    std::uint32_t getLandingLayers() const noexcept { return landing; }

private:
    Reset fading;
    std::uint32_t settled = 0, settling = 0;
    SynthEngine::FadeGains gains;
    std::uint32_t landing = 0;
    std::uint32_t pedalLayers = 0;
    HeldNotes notes;
};
