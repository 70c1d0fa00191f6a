/*
 * Presents a juce::AudioProcessor to a VST host through the plain C record of function pointers
 * that the host calls. create builds the processor and its wrapper under a message-thread scope,
 * and the static callbacks find the wrapper again through the record. Most requests arrive as
 * opcodes in dispatch, while audio and parameter values have entry points of their own. MIDI from
 * the host waits in hostEvents until the next processReplacing, which cuts the host block into
 * pieces of at most maxBlockSize and hands each to the processor. Blocks, setMains and close
 * exclude each other by the processor's callback lock, and the editor calls take the
 * message-thread scope.
 */
#include "plugin/VstWrapper.h"
#include "plugin/WindowManagerAtoms.h"
#include "plugin/EditorWindow.h"
#include "plugin/HostCallGate.h"
#include "plugin/PluginMessageLoop.h"
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
using LoopScope = PluginMessageLoop::HostThreadScope;

// Largest sample rate and block size we take from a host.
constexpr double maxSampleRate = 1536000.0;
// 1 << 20 is 1048576 samples, so any length that passes this limit also fits the int that
// maxBlockSize is cast to.
constexpr vst::IntPtr maxBlockSizeAccepted = 1 << 20;

// bytes is the full size of the destination, terminator included: copyToUTF8 shortens longer text
// to fit and still ends it with a NUL.
void copyText (const juce::String& text, void* destination, std::size_t bytes)
{
    if (destination != nullptr && bytes > 0)
        text.copyToUTF8 (static_cast<char*> (destination), bytes);
}

// Text a host passes in: read at most maxBytes, never past a NUL.
juce::String readText (const void* source, std::size_t maxBytes)
{
    if (source == nullptr)
        return {};
    const auto* chars = static_cast<const char*> (source);
    // strnlen stops at maxBytes, so a text without a terminator is cut there and the memory behind
    // it is not read.
    return juce::String::fromUTF8 (chars, (int) strnlen (chars, maxBytes));
}

// Length of a short MIDI message from its status byte; 0 for what we do not
// pass on (no status, system exclusive, undefined system codes).
constexpr int lengthOfShortMessage (int status)
{
    // Below 0x80 is a data byte. A message that relies on running status therefore has length 0
    // and is dropped.
    if (status < 0x80)
        return 0;
    // The low four bits are the channel, so only the high four decide. Program change (0xc0) and
    // channel pressure (0xd0) have one data byte, the other channel messages two: 0x93 masks to
    // 0x90 and gives 3, 0xc5 masks to 0xc0 and gives 2.
    if (status < 0xf0)
        return ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 2 : 3;
    switch (status)
    {
        case 0xf1:
        case 0xf3: return 2;
        case 0xf2: return 3;
        case 0xf6:
        case 0xf8:
        case 0xfa:
        case 0xfb:
        case 0xfc:
        case 0xfe:
        case 0xff: return 1;
        // Reached by 0xf0, 0xf4, 0xf5, 0xf7, 0xf9 and 0xfd.
        default: return 0;
    }
}

// The same, looked up: a host's burst asks for every event's.
constexpr auto shortMessageLengths = [] {
    // Filled at compile time, so the audio thread only reads a constant table. The lengths are 0
    // to 3 and fit the byte they are cast to.
    std::array<std::uint8_t, 256> lengths {};
    for (int status = 0; status < 256; ++status)
        lengths[(std::size_t) status] = (std::uint8_t) lengthOfShortMessage (status);
    return lengths;
}();

// The unsigned parameter keeps the index within 0 to 255 even when the caller's byte came from a
// signed char, so the lookup needs no range check.
int shortMessageLength (unsigned char status) { return shortMessageLengths[status]; }
} // namespace

// Returns null on any refusal. Until the wrapper exists the processor belongs to a local
// unique_ptr, so an early return deletes it while the scope still holds the message-thread role.
vst::PluginRecord* VstWrapper::create (vst::HostCallback host)
{
    // Declared first, so it is destroyed last and still covers the leaving of the scope and the
    // end of the initialiser.
    const HostCallGate::Pass pass;
    if (host == nullptr || ! pass.isOpen())
        return nullptr;

    // Creates the message manager when this module has none yet.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Declared after the initialiser, so the scope is left before the initialiser is destroyed.
    LoopScope scope;
    if (! scope.isEntered())
        return nullptr;

    // No record exists yet, so the host is called directly with a null one instead of through
    // callHost. A host that answers version 0 is turned down before a processor is made for it.
    if (host (nullptr, vst::hostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    if (processor == nullptr)
        return nullptr;
    // A second view of the same object, not a second owner: the reference the wrapper keeps is
    // valid exactly as long as its processor.
    auto* extras = dynamic_cast<PluginHostInterface*> (processor.get());
    if (extras == nullptr)
        return nullptr;

    // Ownership passes to the host with the returned record, and close deletes the wrapper when
    // the host sends opClose. The extras pointer was taken beforehand, so moving the unique_ptr in
    // the same call does not disturb it.
    auto* wrapper = new VstWrapper (host, std::move (processor), *extras);
    return wrapper->getRecord();
}

// Runs inside the scope that create holds, which addInstance requires. Channel and slot counts are
// read once and raised to at least 0; later bounds checks and buffer sizes rely on these fixed
// values.
VstWrapper::VstWrapper (vst::HostCallback hostCallback, std::unique_ptr<juce::AudioProcessor> p, PluginHostInterface& e)
    : host (hostCallback),
      processor (std::move (p)),
      extras (e),
      numInputs (juce::jmax (0, e.getNumHostInputChannels())),
      numOutputs (juce::jmax (0, e.getNumHostOutputChannels())),
      numSlots (juce::jmax (0, e.getNumHostSlots()))
{
    // fromRecord accepts a record only with this magic value, and pluginObject below is what it
    // then returns.
    record.magic = vst::recordMagic;
    record.dispatcher = dispatcherCallback;
    record.processAccumulating = processAccumulatingCallback;
    record.setParameter = setParameterCallback;
    record.getParameter = getParameterCallback;
    // The host sees the count as it is now, whereas dispatch asks the processor again for each
    // program request.
    record.numPrograms = juce::jmax (0, processor->getNumPrograms());
    record.numParams = numSlots;
    record.numInputs = numInputs;
    record.numOutputs = numOutputs;
    record.flags = vst::flags::canReplacing | vst::flags::isSynth | vst::flags::programChunks
                   | (processor->hasEditor() ? vst::flags::hasEditor : 0);
    record.pluginObject = this;
    record.uniqueId = extras.getUniqueId();
    record.version = extras.getPluginVersion();
    record.processReplacing = processReplacingCallback;
    // There is no double precision path: dispatch answers opSetProcessPrecision with 1 for value 0
    // alone.
    record.processDoubleReplacing = nullptr;

    // The wrapper is the play head too, so a processor that asks for the position gets it from
    // getPosition, which processSubBlock keeps current.
    processor->setPlayHead (this);
    extras.setHostNotificationSink (this);
    PluginMessageLoop::get().addInstance();
}

// Reached from close, which has detached the notification sink, released the resources and still
// holds the scope that removeInstance requires.
VstWrapper::~VstWrapper()
{
    // The window owns the editor, and a JUCE editor refers to its processor, so it has to go
    // before the processor does.
    editorWindow.reset();
    processor->setPlayHead (nullptr);
    processor.reset();
    record.magic = 0;
    record.pluginObject = nullptr;
    // Comes after the editor and the processor are gone, since the background thread runs only
    // while an instance is registered.
    PluginMessageLoop::get().removeInstance();
}

// Null stands for a missing record or one without our magic value; the callbacks then answer 0 or
// return without touching anything.
VstWrapper* VstWrapper::fromRecord (vst::PluginRecord* r)
{
    if (r == nullptr || r->magic != vst::recordMagic)
        return nullptr;
    return static_cast<VstWrapper*> (r->pluginObject);
}

// Calls to the host made after creation go through here. The HostCall mark lasts until the host
// has returned, so a host thread that asks for the message-thread role during a call made from the
// message thread is refused after a short grace, where it would otherwise wait out the whole
// deadline.
vst::IntPtr VstWrapper::callHost (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt)
{
    const PluginMessageLoop::HostCall call;
    return host (&record, opcode, index, value, ptr, opt);
}

//==============================================================================
vst::IntPtr VstWrapper::dispatcherCallback (vst::PluginRecord* r, vst::Int32 opcode, vst::Int32 index, vst::IntPtr value,
                                            void* ptr, float opt)
{
    // Held for the whole call, the deletion in close included.
    const HostCallGate::Pass pass;
    auto* wrapper = pass.isOpen() ? fromRecord (r) : nullptr;
    if (wrapper == nullptr)
        return 0;

    // Handled outside dispatch because it deletes the wrapper: no member function of that object
    // is then left running on this thread.
    if (opcode == vst::opClose)
        return close (wrapper) ? 1 : 0;
    return wrapper->dispatch (opcode, index, value, ptr, opt);
}

// Runs on whichever thread the host calls from. Only the editor requests take a message-thread
// scope, inside their own methods; the rest go straight to the processor or its extras. Indexes
// and pointers are checked here or in the method called, and 0 is the answer for a refused or
// unknown request.
vst::IntPtr VstWrapper::dispatch (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case vst::opOpen: return 0;

        case vst::opSetProgram:
            // The range is checked on the full-width value, so a large one cannot turn into a
            // valid program number by the cast to int.
            if (value >= 0 && value < processor->getNumPrograms())
                processor->setCurrentProgram ((int) value);
            return 0;

        case vst::opGetProgram: return processor->getNumPrograms() > 0 ? processor->getCurrentProgram() : 0;

        case vst::opSetProgramName:
            if (ptr == nullptr || processor->getNumPrograms() <= 0)
                return 0;
            // One byte less than the field size, which leaves room for the terminator when the
            // processor's name is copied out again.
            processor->changeProgramName (processor->getCurrentProgram(), readText (ptr, vst::textsize::programName - 1));
            return 0;

        case vst::opGetProgramName:
            if (ptr == nullptr)
                return 0;
            // A processor without programs yields an empty name and still 1, so the host's buffer
            // is always given a terminated text.
            copyText (processor->getNumPrograms() > 0 ? processor->getProgramName (processor->getCurrentProgram())
                                                      : juce::String(),
                      ptr, vst::textsize::programName);
            return 1;

        case vst::opGetProgramNameIndexed:
            if (ptr == nullptr || index < 0 || index >= processor->getNumPrograms())
                return 0;
            copyText (processor->getProgramName (index), ptr, vst::textsize::programName);
            return 1;

        case vst::opGetParamLabel:
            if (ptr == nullptr || ! isSlot (index))
                return 0;
            copyText (extras.getHostSlotLabel (index), ptr, vst::textsize::paramLabel);
            return 1;

        case vst::opGetParamDisplay:
            if (ptr == nullptr || ! isSlot (index))
                return 0;
            copyText (extras.getHostSlotDisplayText (index), ptr, vst::textsize::paramDisplay);
            return 1;

        case vst::opGetParamName:
            if (ptr == nullptr || ! isSlot (index))
                return 0;
            copyText (extras.getHostSlotName (index), ptr, vst::textsize::paramName);
            return 1;

        case vst::opCanBeAutomated: return isSlot (index) && extras.canHostSlotBeAutomated (index) ? 1 : 0;

        case vst::opSetSampleRate:
            // NaN would pass both comparisons, hence the isfinite test. Zero has to be refused
            // because updatePosition divides by the rate.
            if (! std::isfinite (opt) || opt <= 0.0f || opt > maxSampleRate)
                return 0;
            sampleRate = opt; // takes effect at the next mains on
            return 1;

        case vst::opSetBlockSize:
            // Zero must not get through: processReplacing advances by maxBlockSize and would never
            // reach the end of its block.
            if (value <= 0 || value > maxBlockSizeAccepted)
                return 0;
            maxBlockSize = (int) value;
            return 1;

        case vst::opMainsChanged: return setMains (value != 0);

        case vst::opEditGetRect: return editGetRect (ptr);
        case vst::opEditOpen: return editOpen (ptr);
        case vst::opEditClose: return editClose();
        case vst::opEditIdle: return editIdle();

        case vst::opGetChunk: return getChunk (index, ptr);
        case vst::opSetChunk: return setChunk (index, value, ptr);
        case vst::opProcessEvents: return processEvents (ptr);

        case vst::opGetInputProperties: return 0; // an instrument without inputs

        case vst::opGetOutputProperties: return getOutputProperties (index, ptr);

        case vst::opGetPlugCategory: return vst::categorySynth;

        case vst::opGetEffectName:
            if (ptr == nullptr)
                return 0;
            copyText (processor->getName(), ptr, vst::textsize::effectName);
            return 1;

        case vst::opGetVendorString:
            if (ptr == nullptr)
                return 0;
            copyText (extras.getVendorName(), ptr, vst::textsize::vendor);
            return 1;

        case vst::opGetProductString:
            if (ptr == nullptr)
                return 0;
            copyText (extras.getProductName(), ptr, vst::textsize::product);
            return 1;

        case vst::opGetVendorVersion: return extras.getPluginVersion();

        case vst::opCanDo: return canDo (ptr);

        case vst::opGetVstVersion: return vst::interfaceVersion;

        case vst::opGetMidiKeyName: return getMidiKeyName (index, ptr);

        case vst::opSetProcessPrecision: return value == 0 ? 1 : 0; // single precision only

        case vst::opGetNumMidiInputChannels: return processor->acceptsMidi() ? 16 : 0;

        case vst::opGetNumMidiOutputChannels: return processor->producesMidi() ? 16 : 0;

        default: return 0;
    }
}

// Returns true only when the wrapper has been deleted. The order matters: the sink is detached
// first, then the message-thread role is taken, and last the callback lock.
bool VstWrapper::close (VstWrapper* wrapper)
{
    // Every step waits until one deadline. A step that gives up leaves the
    // instance as it is, with its editor, its processor and the framework it
    // runs on: something still uses them. The host takes it for closed, and
    // its memory stays until the process ends, the module with it.
    const auto deadline = PluginMessageLoop::Clock::now() + PluginMessageLoop::handOverWait;
    if (! wrapper->extras.setHostNotificationSink (nullptr))
        return false; // a call of ours to the host has not returned
    // Uses the deadline already running, not a fresh wait: if 20 of the 30 seconds have gone once
    // the scope is entered, the callback lock gets the remaining 10.
    LoopScope scope (deadline);
    if (! scope.isEntered())
        return false;
    {
        // The inner block ends before the delete because the lock belongs to the processor and
        // must be released while that still exists.
        const CallbackLock sl (*wrapper->processor, deadline);
        if (! sl.isLocked())
            return false; // a block is still being processed
        // The exchange makes the release happen once: after a mains off the flag is already false
        // and the call is skipped.
        if (wrapper->prepared.exchange (false))
            wrapper->processor->releaseResources();
    }
    // The scope is still held here, so the editor and the processor are destroyed on the message
    // thread.
    delete wrapper;
    return true;
}

//==============================================================================
VstWrapper::CallbackLock::CallbackLock (juce::AudioProcessor& p, std::chrono::steady_clock::time_point deadline)
    : lock (p.getCallbackLock())
{
    // The framework's lock has no timed wait; a block takes milliseconds.
    while (! (locked = lock.tryEnter()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// After a timed-out wait another thread has the lock, and an exit from here would undo a hold that
// is not ours.
VstWrapper::CallbackLock::~CallbackLock()
{
    if (locked)
        lock.exit();
}

// Switching on prepares everything anew from the current rate and block size, even when it was
// already on. The result is 1 when the state was applied, and 0 when the lock was not obtained or
// an off found nothing prepared.
vst::IntPtr VstWrapper::setMains (bool on)
{
    // processReplacing holds the same lock for its whole block, so the buffers below are never
    // resized under a running block.
    const CallbackLock sl (*processor, std::chrono::steady_clock::now() + PluginMessageLoop::handOverWait);
    if (! sl.isLocked())
        return 0;
    if (! on)
    {
        if (! prepared.exchange (false))
            return 0;
        processor->releaseResources();
        return 1;
    }

    // A second on without an off between them still gives the processor a release before its next
    // prepareToPlay.
    if (prepared.exchange (false))
        processor->releaseResources();

    // The processor works in place, with inputs and outputs in the same channels, so the larger
    // count is needed: 2 inputs and 6 outputs make 6 channels.
    const int channels = juce::jmax (numInputs, numOutputs);
    // scratch stands in for channels the host gives no buffer for. One piece is at most
    // maxBlockSize long, so that length is enough however long the host block is.
    scratch.setSize (juce::jmax (1, channels), maxBlockSize, false, true, false);
    channelPointers.assign ((std::size_t) channels, nullptr);
    // Drops events that arrived before this start, so they do not sound in the first block.
    hostEvents.clear();
    // Room for what the triage lets through a block, and for that with what
    // the processor adds to it.
    blockMidi.ensureSize ((std::size_t) MidiEventInbox::maxEvents * MidiEventTriage::bytesPerEvent);
    subMidi.ensureSize ((std::size_t) maxOutgoingEvents * MidiEventTriage::bytesPerEvent);
    // Sized here so that sendMidiOut need not allocate on the audio thread. The list it builds
    // points into this vector, which must therefore not grow while a list is in use.
    outEvents.assign ((std::size_t) maxOutgoingEvents, vst::MidiEvent {});
    // The list is a header followed by pointers, more than its type declares, so it is laid out in
    // raw bytes with room for maxOutgoingEvents of them.
    outListStorage.assign (sizeof (vst::EventList) + sizeof (vst::Event*) * (std::size_t) maxOutgoingEvents, 0);

    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
    // Set last, and under the lock, so a block finds either a complete preparation or none.
    prepared = true;
    return 1;
}

// Hands out a pointer into the wrapper's own chunk, not a copy: the host must not free it, and the
// next getChunk replaces what it points to.
vst::IntPtr VstWrapper::getChunk (vst::Int32 index, void* destination)
{
    if (destination == nullptr)
        return 0;
    const juce::ScopedLock sl (chunkLock);
    // Emptied first, so a processor that writes nothing is seen as size 0 and not as the state
    // fetched before.
    chunk.reset();
    if (index == vst::chunkBank)
        processor->getStateInformation (chunk);
    else
        processor->getCurrentProgramStateInformation (chunk);

    if (chunk.getSize() == 0)
    {
        *static_cast<void**> (destination) = nullptr;
        return 0;
    }
    *static_cast<void**> (destination) = chunk.getData();
    return (vst::IntPtr) chunk.getSize();
}

vst::IntPtr VstWrapper::setChunk (vst::Int32 index, vst::IntPtr size, const void* data)
{
    // The upper limit is tested before the size is narrowed to int for the processor.
    if (data == nullptr || size <= 0 || size > maxChunkBytes)
        return 0;
    if (index == vst::chunkBank)
        processor->setStateInformation (data, (int) size);
    else
        processor->setCurrentProgramStateInformation (data, (int) size);
    return 1;
}

// Only queues: the events reach the processor in the next processReplacing, which places them
// within its block. The answer is 1 for any non-null list, even if none of its events was usable.
vst::IntPtr VstWrapper::processEvents (const void* listPointer)
{
    if (listPointer == nullptr)
        return 0;
    const auto* list = static_cast<const vst::EventList*> (listPointer);
    // Every event of the list is read, however many: one past a cap would
    // be a key or a pedal left as it was.
    const int count = juce::jmax (0, (int) list->numEvents);

    // The list is longer than its declared two entries: index it by address.
    const auto* const* events =
        reinterpret_cast<const vst::Event* const*> (static_cast<const char*> (listPointer) + offsetof (vst::EventList, events));
    // The short MIDI messages of the list, in its order; system exclusive and
    // unknown kinds are ignored.
    const auto forEachListed = [&] (auto&& visit) {
        for (int i = 0; i < count; ++i)
        {
            const auto* event = events[i];
            if (event == nullptr || event->type != vst::eventMidi)
                continue;
            const auto* midi = reinterpret_cast<const vst::MidiEvent*> (event);
            const auto* data = reinterpret_cast<const juce::uint8*> (midi->midiData);
            const int length = shortMessageLength (data[0]);
            // Data bytes have their top bit clear. 0x90 0x3c 0x64 passes with length 3, while 0x90
            // 0x3c 0x80 is dropped whole. The length tests keep unused bytes of shorter messages
            // from being judged.
            if (length == 0 || (length > 1 && data[1] >= 0x80) || (length > 2 && data[2] >= 0x80))
                continue;
            // A negative offset becomes 0 here; the upper end waits for processReplacing, as the
            // length of the block is not known yet.
            visit (data, length, juce::jmax (0, (int) midi->deltaFrames));
        }
    };

    // The visitor refers to locals of this call and to the host's list, so it is good only until
    // this method returns.
    hostEvents.add (forEachListed);
    return 1;
}

vst::IntPtr VstWrapper::getOutputProperties (vst::Int32 index, void* destination)
{
    if (destination == nullptr || index < 0 || index >= numOutputs)
        return 0;
    auto* pin = static_cast<vst::PinProperties*> (destination);
    // Fields not set below then read as zero and not as whatever the host's memory held.
    std::memset (pin, 0, sizeof (*pin));
    const auto label = extras.getOutputPinLabel (index);
    copyText (label, pin->label, sizeof (pin->label));
    copyText (label, pin->shortLabel, sizeof (pin->shortLabel));
    const bool stereo = extras.isOutputPinStereo (index);
    pin->flags = vst::pinflags::isActive | (stereo ? vst::pinflags::isStereo : 0);
    pin->arrangementType = stereo ? 1 : 0; // stereo or mono speaker arrangement
    return 1;
}

// The struct serves both ways: the host fills in thisKeyNumber, and the name is written back into
// it. A key without a name returns 0 and leaves the struct as it was.
vst::IntPtr VstWrapper::getMidiKeyName (vst::Int32 channel, void* destination)
{
    if (destination == nullptr || channel < 0 || channel > 15)
        return 0;
    auto* keyName = static_cast<vst::MidiKeyName*> (destination);
    if (keyName->thisKeyNumber < 0 || keyName->thisKeyNumber > 127)
        return 0;
    const auto name = extras.getMidiKeyName (channel, keyName->thisKeyNumber);
    if (name.isEmpty())
        return 0;
    copyText (name, keyName->keyName, sizeof (keyName->keyName));
    return 1;
}

// 1 means yes, -1 means no and 0 means not known, so an unlisted question gets 0 where a MIDI
// direction the processor lacks gets a definite -1.
vst::IntPtr VstWrapper::canDo (const void* textPointer)
{
    const auto text = readText (textPointer, 64);
    const bool in = processor->acceptsMidi();
    const bool out = processor->producesMidi();
    if (text == "receiveVstEvents" || text == "receiveVstMidiEvent")
        return in ? 1 : -1;
    if (text == "sendVstEvents" || text == "sendVstMidiEvent")
        return out ? 1 : -1;
    if (text == "receiveVstTimeInfo")
        return 1;
    return 0;
}

//==============================================================================
void VstWrapper::ensureEditorWindow()
{
    // Does nothing if the window exists, so editGetRect and editOpen can call it in either order
    // and share one editor. Both hold the scope by then.
    if (editorWindow != nullptr || ! processor->hasEditor())
        return;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return;
    editorWindow = std::make_unique<EditorWindow> (std::move (editor));
    // Capturing this is sound because the wrapper owns the window and destroys it first. The width
    // travels as the call's index and the height as its value.
    editorWindow->onEditorResized = [this] (int w, int h) { callHost (vst::hostSizeWindow, w, h, nullptr, 0.0f); };
}

vst::IntPtr VstWrapper::editGetRect (void* destination)
{
    // Tested before the scope, as entering one can wait for up to 30 seconds.
    if (destination == nullptr)
        return 0;
    LoopScope scope;
    if (! scope.isEntered())
        return 0;
    // A window is made only when the processor cannot tell the size without
    // one: a window's editor counts as shown and runs its refresh.
    juce::Rectangle<int> bounds;
    // With a window already there bounds stays empty on purpose, and the branch below reads the
    // live size.
    if (editorWindow == nullptr && processor->hasEditor())
        bounds = extras.getEditorBounds();
    if (bounds.isEmpty())
    {
        ensureEditorWindow();
        if (editorWindow == nullptr)
            return 0;
        bounds = editorWindow->getLocalBounds();
    }
    editorRect.top = 0;
    editorRect.left = 0;
    // The host's rectangle has 16-bit fields. A height of 40000 is held at 32767, where a bare
    // cast would give -25536.
    editorRect.bottom = (std::int16_t) juce::jlimit (0, 32767, bounds.getHeight());
    editorRect.right = (std::int16_t) juce::jlimit (0, 32767, bounds.getWidth());
    *static_cast<vst::EditorRect**> (destination) = &editorRect;
    return 1;
}

// Works whether or not editGetRect has made the window already. A repeated open of an attached
// window returns 1 without attaching it again.
vst::IntPtr VstWrapper::editOpen (void* parent)
{
    if (parent == nullptr)
        return 0;
    LoopScope scope;
    if (! scope.isEntered())
        return 0;
    ensureEditorWindow();
    if (editorWindow == nullptr)
        return 0;
    if (! editorWindow->isOnDesktop())
    {
        WindowManagerAtoms::createOnce();
        editorWindow->attachTo (parent);
    }
    return 1;
}

vst::IntPtr VstWrapper::editClose()
{
    LoopScope scope;
    if (! scope.isEntered())
        return 0;
    if (editorWindow == nullptr)
        return 0;
    // Deletes the editor along with the window, so the next open starts with a new one from
    // ensureEditorWindow.
    editorWindow.reset();
    return 1;
}

vst::IntPtr VstWrapper::editIdle()
{
    // Our own thread dispatches messages and X events whether or not the host
    // calls idle, so there is nothing left to do here.
    return 0;
}

//==============================================================================
void VstWrapper::processReplacingCallback (vst::PluginRecord* r, float** inputs, float** outputs, vst::Int32 sampleFrames)
{
    const HostCallGate::Pass pass;
    auto* wrapper = pass.isOpen() ? fromRecord (r) : nullptr;
    // A null inputs array is let through, because processSubBlock replaces it with silence; a null
    // outputs array leaves nowhere to write.
    if (wrapper == nullptr || outputs == nullptr || sampleFrames <= 0)
        return;
    wrapper->processReplacing (inputs, outputs, (int) sampleFrames);
}

void VstWrapper::processAccumulatingCallback (vst::PluginRecord*, float**, float**, vst::Int32)
{
    // The obsolete accumulating call: hosts of this era never use it, and
    // leaving their buffers untouched is the harmless answer.
}

void VstWrapper::setParameterCallback (vst::PluginRecord* r, vst::Int32 index, float value)
{
    const HostCallGate::Pass pass;
    auto* wrapper = pass.isOpen() ? fromRecord (r) : nullptr;
    // NaN has to be caught here: its comparisons are all false, so jlimit would hand it on
    // unchanged.
    if (wrapper == nullptr || ! wrapper->isSlot (index) || ! std::isfinite (value))
        return;
    wrapper->extras.setHostSlotValue (index, juce::jlimit (0.0f, 1.0f, value));
}

float VstWrapper::getParameterCallback (vst::PluginRecord* r, vst::Int32 index)
{
    const HostCallGate::Pass pass;
    auto* wrapper = pass.isOpen() ? fromRecord (r) : nullptr;
    if (wrapper == nullptr || ! wrapper->isSlot (index))
        return 0.0f;
    return wrapper->extras.getHostSlotValue (index);
}

// Runs one host block under the callback lock: fetch the host's time once, take the queued events,
// then process piece by piece.
void VstWrapper::processReplacing (float** inputs, float** outputs, int numSamples)
{
    // Held to the end of the block, so setMains and close cannot release the processor's resources
    // halfway through.
    const juce::ScopedLock sl (processor->getCallbackLock());

    if (! prepared)
    {
        // Processing while suspended: answer silence and forget the events.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        hostEvents.clear();
        return;
    }

    // One fetch serves the whole host block; updatePosition derives each later piece's position by
    // adding its offset.
    fetchTimeInfo();

    // Events for this host block, in time order, positions clamped into it.
    hostEvents.take (blockMidi, numSamples);

    // A host may hand us more samples than it announced: run it in pieces.
    auto next = blockMidi.cbegin();
    // With 1000 samples and a maxBlockSize of 512 the pieces are 512 samples at offset 0 and 488
    // at offset 512. next is passed by reference, so each piece goes on where the one before
    // stopped taking events.
    for (int offset = 0; offset < numSamples; offset += maxBlockSize)
        processSubBlock (inputs, outputs, offset, juce::jmin (maxBlockSize, numSamples - offset), next);
}

// offset is the piece's start within the host block, and numSamples is at most maxBlockSize. Host
// buffers are shifted by offset, while scratch is used from its start for each piece.
void VstWrapper::processSubBlock (float** inputs, float** outputs, int offset, int numSamples, juce::MidiBufferIterator& next)
{
    const int channels = (int) channelPointers.size();
    for (int ch = 0; ch < channels; ++ch)
    {
        // A channel beyond the outputs, or one whose host buffer is null, is sent to scratch, so
        // the processor always finds a writable channel.
        float* out = ch < numOutputs ? outputs[ch] : nullptr;
        channelPointers[(std::size_t) ch] = out != nullptr ? out + offset : scratch.getWritePointer (ch);
    }
    for (int ch = 0; ch < numInputs && inputs != nullptr; ++ch)
    {
        // A missing input is silence. When the host passes the same buffer for input and output,
        // the samples are already in place and the copy is skipped.
        if (inputs[ch] == nullptr)
            juce::FloatVectorOperations::clear (channelPointers[(std::size_t) ch], numSamples);
        else if (inputs[ch] + offset != channelPointers[(std::size_t) ch])
            juce::FloatVectorOperations::copy (channelPointers[(std::size_t) ch], inputs[ch] + offset, numSamples);
    }

    // Refers to the channels without owning or copying them, so what the processor writes lands
    // directly in the host's buffers.
    juce::AudioBuffer<float> buffer (channelPointers.data(), channels, numSamples);
    // Cleared as a whole, the buffer knows it is clear, so a processor that
    // clears it again does not write every channel a second time.
    if (numInputs == 0 || inputs == nullptr)
        buffer.clear();

    // The part of the block's events that falls into this piece.
    subMidi.clear();
    // Positions become relative to the piece: in a piece of 488 samples at offset 512 the last one
    // taken is 999, and an event at 600 arrives as 88.
    MidiBufferFill::appendUpTo (subMidi, next, blockMidi.cend(), offset + numSamples - 1, offset);

    // Must precede processBlock, during which the processor may ask for the position.
    updatePosition (offset);

    if (processor->isSuspended())
        buffer.clear();
    else
        processor->processBlock (buffer, subMidi);

    // The processor edits subMidi in place, so it now holds the output, including incoming events
    // that were not removed.
    if (processor->producesMidi() && ! subMidi.isEmpty())
        sendMidiOut (subMidi, offset);
}

void VstWrapper::fetchTimeInfo()
{
    using namespace vst::timeflags;
    const auto wanted = ppqPosValid | tempoValid | barsValid | cyclePosValid | timeSigValid;
    // The host's answer is copied into hostTime, so the pieces that follow do not depend on the
    // host's memory. A null answer makes getPosition return nothing for this block.
    const auto* info = reinterpret_cast<const vst::TimeInfo*> (callHost (vst::hostGetTime, 0, wanted, nullptr, 0.0f));
    hostTimeValid = info != nullptr;
    if (hostTimeValid)
        hostTime = *info;
}

void VstWrapper::updatePosition (int offset)
{
    using namespace vst::timeflags;
    PositionInfo p;
    if (hostTimeValid)
    {
        const auto f = hostTime.flags;
        // The host's position is that of the block's first sample; adding offset gives the first
        // sample of this piece.
        const double samples = hostTime.samplePos + offset;
        if (std::isfinite (samples))
        {
            p.setTimeInSamples ((juce::int64) samples);
            p.setTimeInSeconds (samples / sampleRate);
        }
        p.setIsPlaying ((f & transportPlaying) != 0);
        p.setIsRecording ((f & transportRecording) != 0);
        p.setIsLooping ((f & transportCycleActive) != 0);

        // NaN, infinite or non-positive tempo counts as no tempo.
        const bool tempoOk = (f & tempoValid) != 0 && std::isfinite (hostTime.tempo) && hostTime.tempo > 0.0;
        if (tempoOk)
            p.setBpm (hostTime.tempo);
        if ((f & ppqPosValid) != 0 && std::isfinite (hostTime.ppqPos))
        {
            double ppq = hostTime.ppqPos;
            // Moves the musical position along with the piece: 480 samples at 48000 Hz are 0.01 s,
            // which at 120 BPM is 0.02 quarter notes. Without a usable tempo the block's own
            // position stands.
            if (tempoOk)
                ppq += offset / sampleRate * hostTime.tempo / 60.0;
            p.setPpqPosition (ppq);
        }
        if ((f & timeSigValid) != 0 && hostTime.timeSigNumerator > 0 && hostTime.timeSigDenominator > 0)
            p.setTimeSignature (juce::AudioPlayHead::TimeSignature { hostTime.timeSigNumerator, hostTime.timeSigDenominator });
        // Bar start and loop points are places on the timeline, not the playing position, so
        // offset is not added to them.
        if ((f & barsValid) != 0 && std::isfinite (hostTime.barStartPos))
            p.setPpqPositionOfLastBarStart (hostTime.barStartPos);
        if ((f & cyclePosValid) != 0 && std::isfinite (hostTime.cycleStartPos) && std::isfinite (hostTime.cycleEndPos))
            p.setLoopPoints (juce::AudioPlayHead::LoopPoints { hostTime.cycleStartPos, hostTime.cycleEndPos });
    }
    // Replaced as a whole, so a field the host no longer marks as valid does not linger from an
    // earlier block.
    position = p;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VstWrapper::getPosition() const
{
    if (! hostTimeValid)
        return {};
    return position;
}

// Builds the outgoing list in storage that setMains sized, with no allocation. Events beyond
// maxOutgoingEvents are left out.
void VstWrapper::sendMidiOut (const juce::MidiBuffer& midi, int offset)
{
    auto* list = reinterpret_cast<vst::EventList*> (outListStorage.data());
    auto** slots = reinterpret_cast<vst::Event**> (outListStorage.data() + offsetof (vst::EventList, events));
    int count = 0;
    for (const auto meta : midi)
    {
        if (count >= maxOutgoingEvents)
            break;
        // The length must match the status byte exactly, which drops system exclusive and
        // malformed messages: a 3-byte event with status 0xc0 does not go out. Skipped events do
        // not use up room in the list.
        if (meta.numBytes < 1 || meta.numBytes > 3 || shortMessageLength (meta.data[0]) != meta.numBytes)
            continue; // only short messages go out
        auto& e = outEvents[(std::size_t) count];
        e = vst::MidiEvent {};
        e.type = vst::eventMidi;
        e.byteSize = (vst::Int32) sizeof (vst::MidiEvent);
        // Turns the position within the piece back into one within the host block: 88 in the piece
        // at 512 becomes 600.
        e.deltaFrames = meta.samplePosition + offset;
        std::memcpy (e.midiData, meta.data, (std::size_t) meta.numBytes);
        // The list holds a pointer into outEvents, so the entry has to stay untouched until the
        // host has returned from the call below.
        slots[count++] = reinterpret_cast<vst::Event*> (&e);
    }
    if (count == 0)
        return;
    list->numEvents = count;
    list->reserved = 0;
    // Made during processReplacing, with the processor's callback lock still held.
    callHost (vst::hostProcessEvents, 0, 0, list, 0.0f);
}

//==============================================================================
void VstWrapper::automate (int slot, float value)
{
    // The slot number comes from the processor's side, so it is checked before the host sees it;
    // one out of range is dropped silently.
    if (isSlot (slot))
        callHost (vst::hostAutomate, slot, 0, nullptr, value);
}

// In the VST protocol a begin and an end frame the automate calls of one gesture, which lets the
// host tell a held control from single changes.
void VstWrapper::beginEdit (int slot)
{
    if (isSlot (slot))
        callHost (vst::hostBeginEdit, slot, 0, nullptr, 0.0f);
}

void VstWrapper::endEdit (int slot)
{
    if (isSlot (slot))
        callHost (vst::hostEndEdit, slot, 0, nullptr, 0.0f);
}

// Concerns the plug-in as a whole, so there is no slot to check or pass on.
void VstWrapper::updateDisplay() { callHost (vst::hostUpdateDisplay, 0, 0, nullptr, 0.0f); }
