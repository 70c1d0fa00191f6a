// The layers' note input: sample-accurate MIDI and arpeggiator steps in the
// audio callback, with the engine rendering whole segments between them.
#include "processor/TessaronNoteInput.h"
#include "processor/Tessaron.h"
#include "processor/MidiControl.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"

#include <span>

// Carries a block's MIDI to the engine in two hops: each layer's note filter writes into that
// layer's arpeggiator, and the events the arpeggiator queues go out through the owner's startNote
// and releaseNote. processBlock walks the samples and handleMidiMessage splits each message
// between layers that wait for a reset and layers that play it now. The owner's pendingSamples
// counts samples the arpeggiators have passed but the engine has not rendered, so it is rendered
// out before anything changes the sound. Locks nest in one order: the processor's audio lock, an
// arpeggiator's lock, then its filter's lock.
TessaronNoteInput::TessaronNoteInput (Tessaron& processor) : owner (processor)
{
    for (int i = 0; i < numLayers; ++i)
    {
        auto& filter = noteFilters[(size_t) i];
        arpeggiators[(size_t) i].setLayerIndex (i);
        const juce::ScopedLock sl (filter.getLock());
        filter.setOutput (&arpeggiators[(size_t) i]);
    }
}

TessaronNoteInput::~TessaronNoteInput()
{
    // The groups let go of their members before the arpeggiators go.
    for (auto& arpeggiator : arpeggiators)
        arpeggiator.setSyncGroup (nullptr);
}

void TessaronNoteInput::prepare (double sampleRate)
{
    for (auto& arpeggiator : arpeggiators)
        arpeggiator.setSampleRate (sampleRate);
    midiQueue.clear();
}

void TessaronNoteInput::processBlock (juce::MidiBuffer& midiMessages, int n)
{
    // Comes before the arpeggiator locks are taken for the sample loop. A group release asks for
    // the audio lock again, which the callback already holds and a juce::CriticalSection lets the
    // same thread re-enter.
    takeUpReleases();
    // The mode is only written under the audio lock, so one read holds for the whole block.
    const bool groupsInUse = getSyncMode() != 2;

    midiQueue.addEvents (midiMessages);
    owner.pendingSamples = 0;

    if (auto* head = owner.getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // The fallback tempo of 0 is not passed on: without a tempo from the host, engine and
            // arpeggiators keep the one they have.
            const double tempo = position->getBpm().orFallback (0.0);
            const double quarterNotes = position->getPpqPosition().orFallback (0.0);
            const bool playing = position->getIsPlaying();

            if (position->getBpm().hasValue())
                owner.withEngine ([&] (SynthEngine& e) { e.setTempo (tempo); });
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
                owner.withEngine ([&] (SynthEngine& e) { e.setHostPosition (quarterNotes); });
        }
    }

    // Followers take their master's position once the host's position has been applied to all
    // arpeggiators. A group without a master is skipped here and elects one in the sample loop.
    if (groupsInUse)
        for (auto& group : syncGroups)
            if (group.getMaster() != nullptr && group.getNumMembers() > 0)
                group.propagateMasterPosition();

    // Held for the whole sample loop, so no other thread changes an arpeggiator between two
    // samples. The scoped locks taken further down the call chain only re-enter these.
    for (auto& arpeggiator : arpeggiators)
        arpeggiator.getLock().enter();

    for (int s = 0; s < n; ++s)
    {
        if (midiQueue.getEventAt (s, queuedMessage))
        {
            owner.midiActivity.exchange (1);
            owner.displayMoved = true;
            // The engine has to catch up to sample s with its old state before the first event
            // here changes it. The loop then drains every event that shares the position.
            owner.renderPendingSamples();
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
            owner.pendingSamples += quiet;
            // With s = 0 and quiet = 100, pendingSamples grows by 100 and s becomes 99; the loop's
            // own increment makes it 100, the first sample not yet looked at.
            s += quiet - 1;
            continue;
        }

        // Election precedes the clocks' step, so a group that has members but no master gets one
        // before this sample is processed, and alignToMaster below has a master to follow.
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

        // Cleared only after the groups have aligned, so processArpeggiatorActivity and
        // alignToMaster both run with this sample's flags still in place.
        for (auto& arpeggiator : arpeggiators)
            arpeggiator.clearSampleFlags();

        // Counted after the sample's events were played, so a note at s is already in the engine
        // when sample s is rendered.
        ++owner.pendingSamples;
    }

    for (int L = 0; L < numLayers; ++L)
        if (const int step = arpeggiators[(size_t) L].getCurrentStep(); step != shownArpeggiatorSteps[(size_t) L])
        {
            shownArpeggiatorSteps[(size_t) L] = step;
            owner.displayMoved = true;
        }
    for (int L = numLayers; --L >= 0;)
        arpeggiators[(size_t) L].getLock().exit();

    // Renders the tail: in a block of 512 whose only activity was at sample 100, the last 412
    // samples.
    owner.renderPendingSamples();
    midiQueue.advance (n);
}

// Runs with the arpeggiator locks held, for a sample on which processSample reported activity. The
// order matters: render up to this sample, stop old notes, set the step's sources, then play its
// notes.
void TessaronNoteInput::processArpeggiatorActivity (int L)
{
    auto& arpeggiator = arpeggiators[(size_t) L];
    owner.renderPendingSamples();

    // A restart stops the layer's notes: those still sounding fade out first,
    // and the arpeggiator's first notes wait for the fade's end. The pedal it
    // dropped goes to whichever of it and the layer now takes it.
    if (arpeggiator.isRestarted())
        owner.stopNotes (1u << L);

    if (arpeggiator.isStepStarted())
    {
        if (arpeggiator.isFirstStep())
        {
            const double origin = arpeggiator.getOrigin();
            const double first = arpeggiator.getFirstStepPosition();
            owner.withEngine ([&] (SynthEngine& e) { e.getLayer (L).syncLfosToArpeggiator (origin, first); });
        }
        // A stopped arpeggiator sets both sources to 0, whatever gate and tie its current step
        // has.
        const bool stopped = arpeggiator.isStopped();
        owner.setModulationSourceValue (L, ParameterModulationMatrix::arpeGate,
                                        ! stopped && arpeggiator.getCurrentGate() ? 1.0f : 0.0f);
        owner.setModulationSourceValue (L, ParameterModulationMatrix::arpeTie,
                                        ! stopped && arpeggiator.getCurrentTie() ? 1.0f : 0.0f);
    }

    // Notes come last because startNote reads the layer's matrix for each new note, which by now
    // holds this step's gate and tie.
    playArpeggiatorEvents (L);
}

// Empties the queue in order at the current render point; the caller holds the arpeggiator's lock.
// Velocities go out uncurved, since startNote applies the layer's velocity curve.
void TessaronNoteInput::playArpeggiatorEvents (int L)
{
    auto& arpeggiator = arpeggiators[(size_t) L];
    while (arpeggiator.hasPendingEvents())
    {
        const auto event = arpeggiator.popEvent();
        if (event.isNoteOn)
            owner.startNote (L, event.key, event.velocity);
        else
            owner.releaseNote (L, event.key);
    }
}

//==============================================================================
void TessaronNoteInput::handleMidiMessage (const juce::MidiMessage& message)
{
    // JUCE's isNoteOn is false for a note-on of velocity 0, so such a message goes on as a
    // note-off. A learned key is used up here and does not sound.
    if (message.isNoteOn() && owner.layerSelection.isLearningZone())
    {
        owner.layerSelection.learnZoneNote (message.getNoteNumber());
        return;
    }
    // The layers a reset takes the sound of keep the player's events as sent,
    // for their new note input; All Notes Off ends the notes kept before it.
    auto layers = FadedReset::allLayers;
    const auto* data = message.getRawData();
    if (const auto held = owner.fadedReset.heldLayers(); held != 0 && HeldNotes::isLayerMessage (data, message.getRawDataSize()))
    {
        if (message.isControllerOfType (123))
            owner.fadedReset.dropNotes (held);
        owner.fadedReset.holdMessage (held, data, message.getRawDataSize());
        // With held = 0b101, layers 0 and 2 lose their bits and wait, while the others play the
        // message now.
        layers &= ~held;
    }
    playMessage (message, layers);
    // What the controllers are learned for moves at once, whatever waits.
    if (message.isController() && ! message.isControllerOfType (123))
        owner.midiControl->handleController (message);
}

void TessaronNoteInput::playMessage (const juce::MidiMessage& message, std::uint32_t layers)
{
    if (layers == 0)
        return;
    // Tested before the channel is looked at, so it reaches every layer in the mask whatever
    // channel the layer listens to.
    if (message.isControllerOfType (123))
    {
        allNotesOff (layers);
        return;
    }

    if (message.isNoteOn() || message.isNoteOff())
    {
        // A passed-through note reaches the layer now, before the next event
        // of its position (the pedal's, say) does.
        const bool on = message.isNoteOn();
        for (int L = 0; L < numLayers; ++L)
            if ((layers & (1u << L)) != 0)
            {
                auto& arpeggiator = arpeggiators[(size_t) L];
                const juce::ScopedLock sl (arpeggiator.getLock());
                on ? noteFilters[(size_t) L].noteOn (message) : noteFilters[(size_t) L].noteOff (message);
                if (arpeggiator.passesNotesThrough())
                    playArpeggiatorEvents (L);
            }
        return;
    }

    const int channel = IncomingNoteFilter::channelOf (message);
    const auto listening = [&] (int L) {
        return (layers & (1u << L)) != 0 && noteFilters[(size_t) L].listensToChannel (channel);
    };

    if (message.isChannelPressure())
    {
        const float value = (float) message.getChannelPressureValue() / 127.0f;
        for (int L = 0; L < numLayers; ++L)
            if (listening (L))
                owner.setModulationSourceValue (L, ParameterModulationMatrix::channelPressure, value);
        return;
    }

    if (message.isPitchWheel())
    {
        // Maps 0..16383 to -1..1: 0 gives -1, 16383 gives 1 and the rest position 8192 about
        // 0.00006. The owner checks each layer's channel itself.
        owner.handlePitchBend (channel, (float) message.getPitchWheelValue() / 16383.0f * 2.0f - 1.0f, layers);
        return;
    }

    if (! message.isController())
        return;

    const int controller = message.getControllerNumber();
    const float value = (float) message.getControllerValue() / 127.0f;

    if (controller == 1)
    {
        owner.handleModulationWheel (channel, value, layers);
    }
    else if (controller == 11)
    {
        for (int L = 0; L < numLayers; ++L)
            if (listening (L))
                owner.setModulationSourceValue (L, ParameterModulationMatrix::expression, value);
    }
    else if (controller == 64)
    {
        // The pedal switches at 64, so 63 is up and 64 is down, while the modulation source
        // follows the full travel: 64 gives about 0.504.
        const bool down = message.getControllerValue() >= 64;
        for (int L = 0; L < numLayers; ++L)
        {
            if (! listening (L))
                continue;
            // Recorded even when setSustainPedal turns the pedal away because the layer's
            // parameter is off.
            pedalDown[(size_t) L] = down;
            setSustainPedal (L, down);
            owner.setModulationSourceValue (L, ParameterModulationMatrix::sustain, value);
        }
    }
}

void TessaronNoteInput::setSustainPedal (int L, bool down)
{
    const auto* enabled = owner.parameterAt (LayerParameterLayout::indexOfCopy (L, ParameterId::sustainPedalEnabled));
    if (enabled == nullptr || ! enabled->getBoolValue())
        return;
    auto& arpeggiator = arpeggiators[(size_t) L];
    // The lock keeps the mode from changing between the test and the call that depends on it.
    const juce::ScopedLock sl (arpeggiator.getLock());
    if (arpeggiator.getActiveMode() != Arpeggiator::off)
        arpeggiator.setSustain (down);
    else
        owner.withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.setSustainPedal (down); });
}

void TessaronNoteInput::restoreSustainPedal (int L)
{
    const auto* enabled = owner.parameterAt (LayerParameterLayout::indexOfCopy (L, ParameterId::sustainPedalEnabled));
    if (enabled == nullptr || ! enabled->getBoolValue())
        return;
    // The one that does not take the pedal lets it up: an engine layer left
    // with it down under an active arpeggiator would hold its steps for good.
    const bool down = pedalDown[(size_t) L];
    auto& arpeggiator = arpeggiators[(size_t) L];
    const juce::ScopedLock sl (arpeggiator.getLock());
    const bool arpeggiates = arpeggiator.getActiveMode() != Arpeggiator::off;
    if (arpeggiates)
        arpeggiator.setSustain (down);
    // Written in both cases, unlike in setSustainPedal: with the pedal down, an active arpeggiator
    // gets it and the engine layer gets up; with the arpeggiator off, the engine layer gets down.
    owner.withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.setSustainPedal (down && ! arpeggiates); });
}

void TessaronNoteInput::allNotesOff (std::uint32_t layers)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if ((layers & (1u << L)) == 0)
            continue;
        auto& arpeggiator = arpeggiators[(size_t) L];
        auto& filter = noteFilters[(size_t) L];
        const juce::ScopedLock al (arpeggiator.getLock());
        // Its reset of a layer's notes lets the pedal up until the pedal comes
        // again, and the notes it held go into their release, inside the fade
        // when one runs; an active arpeggiator's reset keeps its own pedal.
        if (arpeggiator.getActiveMode() == Arpeggiator::off)
            pedalDown[(size_t) L] = false;
        arpeggiator.reset();
        const juce::ScopedLock fl (filter.getLock());
        filter.reset();
    }
    // Sounding notes fade out first and stop at the fade's end.
    owner.stopNotes (layers);
}

// Unlike allNotesOff, this neither stops engine notes nor touches pedalDown, so
// restoreSustainPedal can still hand the pedal back.
void TessaronNoteInput::forgetStoppedKeys (std::uint32_t layers)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if ((layers & (1u << L)) == 0)
            continue;
        auto& arpeggiator = arpeggiators[(size_t) L];
        const juce::ScopedLock al (arpeggiator.getLock());
        if (arpeggiator.getActiveMode() != Arpeggiator::off)
            continue;
        arpeggiator.reset();
        auto& filter = noteFilters[(size_t) L];
        const juce::ScopedLock fl (filter.getLock());
        filter.reset();
    }
}

void TessaronNoteInput::releaseWaitingEvents()
{
    auto& reset = owner.fadedReset;
    const auto restorePedal = [this] (int L) { restoreSustainPedal (L); };
    if (! reset.hasWaitingEvents())
    {
        // With no events to play, only pedals are due, and restoreSustainPedal takes the one
        // arpeggiator lock it needs.
        reset.releasePedals (restorePedal);
        return;
    }
    // The arpeggiator locks first, as the audio callback takes them.
    for (auto& arpeggiator : arpeggiators)
        arpeggiator.getLock().enter();
    reset.release (
        restorePedal,
        [this] (std::uint32_t layers, const HeldNotes::Entry& e) {
            // Goes to playMessage, not handleMidiMessage: the message would otherwise be offered
            // to the hold again, and a controller would reach midiControl a second time.
            playMessage (juce::MidiMessage (e.bytes.data(), e.size), layers);
        },
        [this] (int L, int key, float velocity, bool isOn) {
            // The velocity was held before startNote applied the curve, so the curve is applied
            // once, here.
            if (isOn)
                owner.startNote (L, key, velocity);
            else
                owner.releaseNote (L, key);
        });
    for (int L = numLayers; --L >= 0;)
        arpeggiators[(size_t) L].getLock().exit();
}

//==============================================================================
template <typename Change>
void TessaronNoteInput::changeNoteFilter (int L, Change&& change)
{
    // A channel or on/off change releases held notes into the arpeggiator:
    // arpeggiator lock first, as the audio callback takes them.
    auto& filter = noteFilters[(size_t) L];
    const juce::ScopedLock al (arpeggiators[(size_t) L].getLock());
    const juce::ScopedLock fl (filter.getLock());
    change (filter);
}

void TessaronNoteInput::setMidiChannel (int L, int channel)
{
    changeNoteFilter (L, [channel] (IncomingNoteFilter& f) { f.setMidiChannel (channel); });
}

void TessaronNoteInput::setEnabled (int L, bool enabled)
{
    changeNoteFilter (L, [enabled] (IncomingNoteFilter& f) { f.setEnabled (enabled); });
}

ArpeggiatorSyncGroup* TessaronNoteInput::groupOfChannel (int channel)
{
    // Clamped to 0..16, so -1 gives the omni group and 20 gives channel 16's; group 17, which
    // holds all layers in mode 1, is out of reach.
    return &syncGroups[(size_t) juce::jlimit (0, 16, channel)];
}

void TessaronNoteInput::setSyncMode (int mode)
{
    const juce::ScopedLock sl (owner.audioLock);
    if (mode == getSyncMode())
        return;
    syncMode.store (mode, std::memory_order_relaxed);

    for (int L = 0; L < numLayers; ++L)
    {
        auto& arpeggiator = arpeggiators[(size_t) L];
        if (mode == 0)
        {
            // Two layers both set to channel 5 end up sharing syncGroups[5].
            arpeggiator.setSyncGroup (
                groupOfChannel (owner.getIntValueAt (LayerParameterLayout::indexOfCopy (L, ParameterId::midiChannel))));
        }
        else if (mode == 1)
            arpeggiator.setSyncGroup (&syncGroups[numSyncGroups - 1]);
        else if (mode == 2)
            arpeggiator.setSyncGroup (nullptr);
    }
}

void TessaronNoteInput::joinSyncGroupOfChannel (int L, int channel)
{
    // The grouping only changes between two audio blocks.
    const juce::ScopedLock sl (owner.audioLock);
    // The other modes group without regard to channel; setSyncMode reads the channels afresh when
    // mode 0 returns.
    if (getSyncMode() != 0)
        return;
    arpeggiators[(size_t) L].setSyncGroup (groupOfChannel (channel));
}

void TessaronNoteInput::releaseLatchedNotes (int layer)
{
    if (owner.leavesSoundToAudioThread())
        pendingReleases.fetch_or (1u << layer);
    else
        releaseNow (layer, false);
}

void TessaronNoteInput::releaseGroupLatchedNotes (int layer)
{
    // Layer 2 sets bit 8 + 2 = 10. Repeated requests before the next block merge into one.
    if (owner.leavesSoundToAudioThread())
        pendingReleases.fetch_or (1u << (numLayers + layer));
    else
        releaseNow (layer, true);
}

void TessaronNoteInput::takeUpReleases()
{
    if (pendingReleases.load (std::memory_order_relaxed) == 0)
        return;
    // Reads and clears in one step, so a request arriving after the check above is either taken
    // now or left for the next block.
    const auto releases = pendingReleases.exchange (0);
    for (int L = 0; L < numLayers; ++L)
    {
        if ((releases & (1u << L)) != 0)
            releaseNow (L, false);
        if ((releases & (1u << (numLayers + L))) != 0)
            releaseNow (L, true);
    }
}

void TessaronNoteInput::releaseNow (int layer, bool wholeGroup)
{
    auto& arpeggiator = arpeggiators[(size_t) layer];
    if (! wholeGroup)
    {
        arpeggiator.requestLatchedRelease();
        return;
    }
    // Never wait for the audio callback while holding an arpeggiator lock.
    ArpeggiatorSyncGroup* group = nullptr;
    {
        // The pointer is copied out and the lock dropped before the audio lock is taken. The
        // callback takes the two the other way round, so holding both here could deadlock.
        const juce::ScopedLock sl (arpeggiator.getLock());
        group = arpeggiator.getSyncGroup();
    }
    // An arpeggiator outside any group, as in mode 2, has nothing released by a group request.
    if (group != nullptr)
    {
        const juce::ScopedLock sl (owner.audioLock);
        group->releaseLatchedNotes();
    }
}
