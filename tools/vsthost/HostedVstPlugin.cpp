/*
 * Loads a VST 2.4 plug-in from its shared object and plays the host towards it. load opens the
 * module, runs its entry point and sends the open opcode; prepare then sizes the buffers and
 * starts processing, processBlock hands over MIDI and renders, and release stops again. The
 * plug-in's calls back arrive at hostCallback, which finds the instance and leaves the reply to
 * answer. What the plug-in reports queues up under notesLock until takeHostNotes or takeMidiOut
 * empties it, so those two may run on another thread than the callback.
 */
#include "tools/vsthost/HostedVstPlugin.h"
#include <utility>
#include <dlfcn.h>
#include <cmath>
#include <cstring>

namespace
{
// The instance being created: the plug-in calls back before its record
// exists, so the callback cannot find us through it yet.
thread_local HostedVstPlugin* instanceBeingLoaded = nullptr;
// A starting size, not a limit: prepare makes this much room, and growEventLists goes beyond it
// when a block brings more.
constexpr int maxEventsPerBlock = 4096;
} // namespace

// An early return destroys the half-built instance, and its destructor unloads the module if one
// was opened by then.
std::unique_ptr<HostedVstPlugin> HostedVstPlugin::load (const juce::String& path, juce::String& error, Options options)
{
    if (! juce::File (path).existsAsFile())
    {
        error = "no such plug-in file: " + path;
        return nullptr;
    }

    std::unique_ptr<HostedVstPlugin> plugin (new HostedVstPlugin());
    plugin->options = options;
    // RTLD_NOW makes an unresolved function fail here with a reason instead of in the middle of a
    // render; RTLD_LOCAL keeps the plug-in's symbols out of the lookups of libraries loaded later.
    plugin->module = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->module == nullptr)
    {
        // dlerror clears its message when read, so it is fetched once and kept.
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + juce::String (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }

    using Entry = vst::PluginRecord* (*) (vst::HostCallback);
    auto entry = reinterpret_cast<Entry> (dlsym (plugin->module, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<Entry> (dlsym (plugin->module, "main"));
    if (entry == nullptr)
    {
        error = path + " is not a VST plug-in (no VSTPluginMain)";
        return nullptr;
    }

    instanceBeingLoaded = plugin.get();
    plugin->record = entry (hostCallback);
    instanceBeingLoaded = nullptr;

    if (plugin->record == nullptr || plugin->record->magic != vst::recordMagic)
    {
        // With the record null, the destructor sends no close opcode through it and just unloads
        // the module.
        plugin->record = nullptr;
        error = path + ": the plug-in refused to start";
        return nullptr;
    }
    // Set before the open opcode, because the plug-in may call back during it and
    // instanceBeingLoaded is already null again.
    plugin->record->hostReserved1 = reinterpret_cast<vst::IntPtr> (plugin.get());
    plugin->dispatch (vst::opOpen);
    return plugin;
}

// The dispatcher's code lives in the module, so dlclose has to come last. The record is dropped
// after the close opcode, with which a plug-in may free it.
HostedVstPlugin::~HostedVstPlugin()
{
    if (record != nullptr)
    {
        release();
        dispatch (vst::opClose);
        record = nullptr;
    }
    if (module != nullptr)
        dlclose (module);
}

// Both pointers end null, so the destructor that still runs later neither calls the plug-in nor
// unloads the module a second time.
void HostedVstPlugin::unloadWithoutClosing()
{
    record = nullptr;
    if (module != nullptr)
        dlclose (std::exchange (module, nullptr));
}

vst::IntPtr HostedVstPlugin::dispatch (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt)
{
    return record->dispatcher (record, opcode, index, value, ptr, opt);
}

juce::String HostedVstPlugin::getText (vst::Int32 opcode, vst::Int32 index)
{
    // Zeroed first, so a plug-in that writes nothing gives an empty string.
    char text[512] = {};
    dispatch (opcode, index, 0, text, 0.0f);
    text[sizeof (text) - 1] = 0;
    return juce::String::fromUTF8 (text);
}

// Reads the id as four characters, highest byte first, with a question mark for bytes outside
// printable ASCII: 0x41426301 gives "ABc?".
juce::String HostedVstPlugin::getUniqueIdText() const
{
    const auto id = (std::uint32_t) record->uniqueId;
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = (char) ((id >> shift) & 0xff);
        text << (c >= 32 && c < 127 ? juce::String::charToString (c) : juce::String ("?"));
    }
    return text;
}

float HostedVstPlugin::getParameter (int index)
{
    return record->getParameter != nullptr ? record->getParameter (record, index) : 0.0f;
}

void HostedVstPlugin::setParameter (int index, float value)
{
    if (record->setParameter != nullptr)
        record->setParameter (record, index, value);
}

void HostedVstPlugin::prepare (double rate, int block)
{
    // A running plug-in is stopped before its rate and block size change; before the first start
    // this does nothing.
    release();
    sampleRate = rate;
    blockSize = block;
    timeInfo.sampleRate = rate;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    if (timeInfo.tempo <= 0.0)
        timeInfo.tempo = 120.0;

    // Both lists go back to the starting size here, so extra room asked for with reserveEvents has
    // to be requested after prepare.
    eventStorage.assign (maxEventsPerBlock, vst::MidiEvent {});
    // Raw bytes, because the event pointers run on past the declared struct: its header, then one
    // pointer per event.
    eventListStorage.assign (sizeof (vst::EventList) + sizeof (vst::Event*) * maxEventsPerBlock, 0);
    silentInputs.setSize (juce::jmax (1, record->numInputs), block);
    silentInputs.clear();
    inputPointers.assign ((std::size_t) juce::jmax (1, record->numInputs), nullptr);
    outputPointers.assign ((std::size_t) juce::jmax (1, record->numOutputs), nullptr);

    dispatch (vst::opSetSampleRate, 0, 0, nullptr, (float) rate);
    dispatch (vst::opSetBlockSize, 0, block);
    dispatch (vst::opMainsChanged, 0, 1);
    dispatch (vst::opStartProcess);
    prepared = true;
}

void HostedVstPlugin::release()
{
    if (! prepared)
        return;
    dispatch (vst::opStopProcess);
    dispatch (vst::opMainsChanged, 0, 0);
    prepared = false;
}

void HostedVstPlugin::setPlaying (bool playing)
{
    if (playing)
        timeInfo.flags |= vst::timeflags::transportPlaying;
    else
        timeInfo.flags &= ~vst::timeflags::transportPlaying;
}

// Only ever grows. assign discards the old contents, which sendEvents writes anew for each block.
// No lock guards these lists, so this must not overlap with processBlock.
void HostedVstPlugin::growEventLists (int count)
{
    if (const auto wanted = (std::size_t) juce::jmax (0, count); wanted > eventStorage.size())
    {
        eventStorage.assign (wanted, vst::MidiEvent {});
        eventListStorage.assign (sizeof (vst::EventList) + sizeof (vst::Event*) * wanted, 0);
    }
}

void HostedVstPlugin::reserveEvents (int count)
{
    growEventLists (count);
    // What the plug-in sends back in that block, too.
    const std::lock_guard<std::mutex> l (notesLock);
    midiOut.reserve (midiOut.size() + (std::size_t) juce::jmax (0, count));
}

void HostedVstPlugin::sendEvents (const juce::MidiBuffer& midi, int numSamples)
{
    // A host sends what the block brings, however much: the lists grow to it.
    growEventLists (midi.getNumEvents());
    auto* list = reinterpret_cast<vst::EventList*> (eventListStorage.data());
    // The pointer array starts inside the struct at events and continues into the extra bytes
    // allocated behind it.
    auto** slots = reinterpret_cast<vst::Event**> (eventListStorage.data() + offsetof (vst::EventList, events));
    int count = 0;
    for (const auto meta : midi)
    {
        // Only short messages fit the event's MIDI bytes; longer ones such as SysEx are left out.
        if (meta.numBytes < 1 || meta.numBytes > 3)
            continue;
        auto& e = eventStorage[(std::size_t) count];
        e = vst::MidiEvent {};
        e.type = vst::eventMidi;
        e.byteSize = (vst::Int32) sizeof (vst::MidiEvent);
        // Positions are held inside the block: with 512 samples, an event at 600 goes out at 511.
        e.deltaFrames = juce::jlimit (0, juce::jmax (0, numSamples - 1), meta.samplePosition);
        std::memcpy (e.midiData, meta.data, (std::size_t) meta.numBytes);
        slots[count++] = reinterpret_cast<vst::Event*> (&e);
    }
    if (count == 0)
        return;
    list->numEvents = count;
    list->reserved = 0;
    dispatch (vst::opProcessEvents, 0, 0, list);
}

void HostedVstPlugin::processBlock (const juce::MidiBuffer& midi, juce::AudioBuffer<float>& outputs, int numSamples)
{
    jassert (prepared && numSamples <= outputs.getNumSamples() && outputs.getNumChannels() >= record->numOutputs);
    sendEvents (midi, numSamples);

    if (silentInputs.getNumSamples() < numSamples)
        silentInputs.setSize (silentInputs.getNumChannels(), numSamples);
    // Cleared for each block, since the plug-in gets writable pointers and may have left something
    // in its inputs.
    silentInputs.clear();
    for (std::size_t i = 0; i < inputPointers.size(); ++i)
        inputPointers[i] = silentInputs.getWritePointer ((int) i);
    for (int ch = 0; ch < record->numOutputs; ++ch)
        outputPointers[(std::size_t) ch] = outputs.getWritePointer (ch);

    // The playing bit set by setPlaying survives, and the other bits come from timeFlags.
    timeInfo.flags = (timeInfo.flags & (vst::timeflags::transportPlaying)) | timeFlags;
    record->processReplacing (record, inputPointers.data(), outputPointers.data(), numSamples);

    timeInfo.samplePos += numSamples;
    // A tempo that is not finite would spoil ppqPos for good, so the position then stands still.
    // Otherwise 22050 samples at 44100 Hz and 120 BPM advance it by one quarter note.
    if ((timeInfo.flags & vst::timeflags::transportPlaying) != 0 && std::isfinite (timeInfo.tempo))
        timeInfo.ppqPos += numSamples / sampleRate * timeInfo.tempo / 60.0;
}

std::vector<HostedVstPlugin::HostNote> HostedVstPlugin::takeHostNotes()
{
    std::lock_guard<std::mutex> l (notesLock);
    return std::exchange (notes, {});
}

void HostedVstPlugin::holdNextEdit (std::function<void()> hold)
{
    std::lock_guard<std::mutex> l (notesLock);
    editHold = std::move (hold);
}

std::vector<std::pair<int, juce::MidiMessage>> HostedVstPlugin::takeMidiOut()
{
    std::lock_guard<std::mutex> l (notesLock);
    return std::exchange (midiOut, {});
}

vst::IntPtr HostedVstPlugin::hostCallback (vst::PluginRecord* r, vst::Int32 opcode, vst::Int32 index, vst::IntPtr value,
                                           void* ptr, float opt)
{
    // Once load has stored the instance in the record, it is found there on whatever thread the
    // plug-in calls from; the thread-local pointer serves only calls made during the entry point.
    HostedVstPlugin* self = nullptr;
    if (r != nullptr && r->hostReserved1 != 0)
        self = reinterpret_cast<HostedVstPlugin*> (r->hostReserved1);
    else
        self = instanceBeingLoaded;

    // With no instance to ask, the version is still answered, because a plug-in may check it
    // before it returns its record.
    if (self == nullptr)
        return opcode == vst::hostVersion ? vst::interfaceVersion : 0;
    return self->answer (opcode, index, value, ptr, opt);
}

vst::IntPtr HostedVstPlugin::answer (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt)
{
    // Records the call and takes the pending hold, if there is one, so that it runs once. The hold
    // runs after the lock is given up: it may wait a long time, and other threads can go on taking
    // notes meanwhile.
    auto note = [this] (HostNote::Kind kind, int i, float v) {
        std::function<void()> hold;
        {
            std::lock_guard<std::mutex> l (notesLock);
            notes.push_back ({ kind, i, v });
            hold = std::exchange (editHold, {});
        }
        if (hold)
            hold();
    };

    switch (opcode)
    {
        case vst::hostVersion: return options.hostVersion;
        case vst::hostAutomate: note (HostNote::automate, index, opt); return 0;
        case vst::hostBeginEdit: note (HostNote::beginEdit, index, 0.0f); return 1;
        case vst::hostEndEdit: note (HostNote::endEdit, index, 0.0f); return 1;
        case vst::hostUpdateDisplay: note (HostNote::updateDisplay, 0, 0.0f); return 1;
        case vst::hostSizeWindow: note (HostNote::sizeWindow, index, (float) value); return 1;
        // Hands out the address of our own time info, which changes with every block, so the
        // plug-in sees the values current when it reads them.
        case vst::hostGetTime: return reinterpret_cast<vst::IntPtr> (&timeInfo);
        case vst::hostGetSampleRate: return (vst::IntPtr) sampleRate;
        case vst::hostGetBlockSize: return blockSize;
        case vst::hostGetVendorVersion: return 1;
        case vst::hostGetVendorString:
        case vst::hostGetProductString:
            if (ptr != nullptr)
                juce::String (opcode == vst::hostGetVendorString ? "Morvanta" : "morvanta-host")
                    .copyToUTF8 (static_cast<char*> (ptr), 64);
            return ptr != nullptr ? 1 : 0;
        case vst::hostCanDo:
        {
            if (ptr == nullptr)
                return 0;
            // Reads at most 64 bytes, so a text without an end is not followed further.
            const auto text =
                juce::String::fromUTF8 (static_cast<const char*> (ptr), (int) strnlen (static_cast<const char*> (ptr), 64));
            for (auto yes : { "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents", "receiveVstMidiEvent",
                              "sizeWindow" })
                if (text == yes)
                    return 1;
            return 0;
        }
        case vst::hostProcessEvents:
        {
            if (ptr == nullptr)
                return 0;
            const auto* list = static_cast<const vst::EventList*> (ptr);
            const auto* const* events =
                reinterpret_cast<const vst::Event* const*> (static_cast<const char*> (ptr) + offsetof (vst::EventList, events));
            std::lock_guard<std::mutex> l (notesLock);
            // Every event of the list, however many: what a plug-in passes on is the host's to hear.
            for (int i = 0; i < juce::jmax (0, (int) list->numEvents); ++i)
            {
                const auto* e = events[i];
                if (e == nullptr || e->type != vst::eventMidi)
                    continue;
                const auto* m = reinterpret_cast<const vst::MidiEvent*> (e);
                int used = 0;
                const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (m->midiData[0]);
                // Data without a status byte is dropped, and the length comes from that byte: 0x90
                // takes three bytes, 0xC0 two.
                if (m->midiData[0] >= 0x80 && length >= 1 && length <= 3)
                    midiOut.emplace_back (m->deltaFrames, juce::MidiMessage (m->midiData, length, used, 0));
            }
            return 1;
        }
        default: return 0;
    }
}
