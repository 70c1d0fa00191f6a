// The audio callback: sample-accurate MIDI and arpeggiator steps, with the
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
    withEngine ([&] (SynthEngine& e) { e.prepare (sampleRate, samplesPerBlock); });
    for (auto& arpeggiator : arpeggiators)
        arpeggiator.setSampleRate (sampleRate);
    midiQueue.clear();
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
    applyDeferredChanges (maxDeferredChangesPerBlock);

    const int n = buffer.getNumSamples();
    const bool groupsInUse = arpeggioSyncMode != 2;

    keyboardNotes.exchange (midiMessages, n);
    buffer.clear();

    outputRouting.pointAt (buffer);

    midiQueue.addEvents (midiMessages);
    pendingSamples = 0;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const double tempo = position->getBpm().orFallback (0.0);
            const double quarterNotes = position->getPpqPosition().orFallback (0.0);
            const bool playing = position->getIsPlaying();

            if (position->getBpm().hasValue())
                withEngine ([&] (SynthEngine& e) { e.setTempo (tempo); });
            for (auto& arpeggiator : arpeggiators)
            {
                const juce::ScopedLock sl (arpeggiator.getLock());
                if (position->getBpm().hasValue())
                    arpeggiator.setTempo (tempo);
                arpeggiator.setHostPlaying (playing);
                if (playing)
                    arpeggiator.syncToPosition (quarterNotes);
            }
            if (playing)
                withEngine ([&] (SynthEngine& e) { e.setHostPosition (quarterNotes); });
        }
    }

    if (groupsInUse)
        for (auto& group : syncGroups)
            if (group.getMaster() != nullptr && group.getNumMembers() > 0)
                group.propagateMasterPosition();

    for (auto& arpeggiator : arpeggiators)
        arpeggiator.getLock().enter();

    for (int s = 0; s < n; ++s)
    {
        if (midiQueue.getEventAt (s, queuedMessage))
        {
            midiActivity.exchange (1);
            displayMoved = true;
            renderPendingSamples();
            do
                handleMidiMessage (queuedMessage);
            while (midiQueue.getEventAt (s, queuedMessage));
        }

        // Up to the next event or clock edge the arpeggiators only move their
        // positions on, so those samples go to the engine in one piece.
        const auto groups =
            groupsInUse ? std::span<const ArpeggiatorSyncGroup> (syncGroups) : std::span<const ArpeggiatorSyncGroup>();
        if (const int quiet = Arpeggiator::getQuietSamples (arpeggiators, groups, midiQueue.getNextEventPosition (n) - s);
            quiet > 0)
        {
            Arpeggiator::skipQuietSamples (arpeggiators, quiet);
            pendingSamples += quiet;
            s += quiet - 1;
            continue;
        }

        if (groupsInUse)
            for (auto& group : syncGroups)
                if (group.getMaster() == nullptr && group.getNumMembers() > 0)
                    group.electMaster();

        for (int L = 0; L < numLayers; ++L)
            if (arpeggiators[(size_t) L].processSample())
                processArpeggiatorActivity (L);

        if (groupsInUse)
            for (auto& group : syncGroups)
                if (group.getMaster() != nullptr || group.getNumMembers() > 0)
                    group.alignToMaster();

        for (auto& arpeggiator : arpeggiators)
            arpeggiator.clearSampleFlags();

        ++pendingSamples;
    }

    for (int L = 0; L < numLayers; ++L)
        if (const int step = arpeggiators[(size_t) L].getCurrentStep(); step != shownArpeggiatorSteps[(size_t) L])
        {
            shownArpeggiatorSteps[(size_t) L] = step;
            displayMoved = true;
        }
    for (int L = numLayers; --L >= 0;)
        arpeggiators[(size_t) L].getLock().exit();

    renderPendingSamples();
    midiQueue.advance (n);
    withEngine ([&] (SynthEngine& e) { displayMoved = e.takeDisplayChange() || displayMoved; });
    // Notices left for the editor wake it too: its refresh delivers them.
    displayMoved = audioThreadNotices.hasWaiting() || displayMoved;
    if (std::exchange (displayMoved, false))
        displayActivity.signal();
    insideBlock.store (false, std::memory_order_relaxed);
}

void Tessaron::processArpeggiatorActivity (int L)
{
    auto& arpeggiator = arpeggiators[(size_t) L];
    renderPendingSamples();

    if (arpeggiator.isRestarted())
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.resetNotes(); });

    if (arpeggiator.isStepStarted())
    {
        if (arpeggiator.isFirstStep())
        {
            const double origin = arpeggiator.getOrigin();
            const double first = arpeggiator.getFirstStepPosition();
            withEngine ([&] (SynthEngine& e) { e.getLayer (L).syncLfosToArpeggiator (origin, first); });
        }
        const bool stopped = arpeggiator.isStopped();
        setModulationSourceValue (L, ParameterModulationMatrix::arpeGate,
                                  ! stopped && arpeggiator.getCurrentGate() ? 1.0f : 0.0f);
        setModulationSourceValue (L, ParameterModulationMatrix::arpeTie, ! stopped && arpeggiator.getCurrentTie() ? 1.0f : 0.0f);
    }

    while (arpeggiator.hasPendingEvents())
    {
        const auto event = arpeggiator.popEvent();
        if (event.isNoteOn)
            startNote (L, event.key, event.velocity);
        else
            releaseNote (L, event.key);
    }
}

void Tessaron::renderPendingSamples()
{
    if (pendingSamples <= 0)
        return;

    // The engine's buffers hold 4096 samples; a longer stretch without an
    // event point is rendered in pieces of at most that.
    for (int done = 0; done < pendingSamples;)
    {
        const int count = juce::jmin (pendingSamples - done, (int) SynthEngine::maxBlockSize);
        if (outputRouting.hasPointers())
            withEngine ([&] (SynthEngine& e) { e.render (outputRouting.getPointers(), count); });
        outputRouting.advance (count);
        done += count;
    }
    pendingSamples = 0;
}
