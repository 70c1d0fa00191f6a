// The audio callback: the note input's MIDI and arpeggiator steps, with the
// engine rendering whole segments between those points.
#include "processor/Tessaron.h"

#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"

void Tessaron::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    SynthEngine::awaitSharedTables();
    // No block renders until the next processBlock: changes apply at once again.
    audioThread.store (nullptr, std::memory_order_release);
    applyDeferredChanges();
    landingPerSample = 0;
    withEngine ([&] (SynthEngine& e) { e.prepare (sampleRate, samplesPerBlock); });
    fadedReset.prepare (sampleRate);
    landingSamples = juce::jmax (1, (int) (0.0015 * sampleRate));
    noteInput.prepare (sampleRate);
    keyboardState.reset();
    keyboardNotes.reset();
}

void Tessaron::releaseResources()
{
    // Returns only once no engine call is running.
    {
        const juce::ScopedLock sl (engineLock);
    }
    audioThread.store (nullptr, std::memory_order_release);
    applyDeferredChanges();
    landingPerSample = 0;
    keyboardState.reset();
    keyboardNotes.reset();
}

void Tessaron::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedLock audio (audioLock);
    const DeferredNotices::Scope notices (audioThreadNotices);
    // From here on other threads leave their changes of the sound to this
    // one, which makes them here, at the block's start.
    audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
    insideBlock.store (true, std::memory_order_relaxed);
    const int n = buffer.getNumSamples();
    changesPerBlock = juce::jmax (maxDeferredChangesPerBlock, n);
    if (fadedReset.isFading())
        landSettledValues (n);
    else
        applyDeferredChanges (changesPerBlock);
    releaseWaitingNotes();

    keyboardNotes.exchange (midiMessages, n);
    buffer.clear();

    outputRouting.pointAt (buffer);
    noteInput.processBlock (midiMessages, n);

    withEngine ([&] (SynthEngine& e) {
        const bool shownLampMoved = (e.takeLfoLampChanges() & displayActivity.getShownLfoLamps()) != 0;
        displayMoved = e.takeDisplayChange() || shownLampMoved || displayMoved;
    });
    // Notices left for the editor wake it too: its refresh delivers them.
    displayMoved = audioThreadNotices.hasWaiting() || displayMoved;
    if (std::exchange (displayMoved, false))
        displayActivity.signal();
    insideBlock.store (false, std::memory_order_relaxed);
}

void Tessaron::renderPendingSamples()
{
    if (pendingSamples <= 0)
        return;

    // The engine's buffers hold 4096 samples; a longer stretch without an
    // event point is rendered in pieces of at most that.
    for (int done = 0; done < pendingSamples;)
    {
        // With no outputs to render into, nothing of the fade is heard: it
        // ends here.
        const bool heard = outputRouting.hasPointers();
        if (! heard)
            passFade (fadedReset.samplesLeft());
        // A fade ends inside the stretch: the piece stops there, and the
        // reset, and the notes that waited for it, fall on the sample where
        // the old sound has gone.
        int count = juce::jmin (pendingSamples - done, (int) SynthEngine::maxBlockSize);
        if (fadedReset.isFading())
            count = juce::jmin (count, fadedReset.samplesLeft());
        const bool landing = landingPerSample > 0;
        if (landing)
            count = juce::jmin (count, (int) landingPiece);
        if (heard)
            withEngine ([&] (SynthEngine& e) { e.render (outputRouting.getPointers(), count, fadedReset.getGains()); });
        outputRouting.advance (count);
        done += count;
        passFade (count);
        if (landing)
            landValues (count);
    }
    pendingSamples = 0;
}
