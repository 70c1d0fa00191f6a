#pragma once

#include "platform/PluginHostInterface.h"
#include "platform/VstAbi.h"
#include "notes/MidiEventInbox.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class EditorWindow;

// Presents a juce::AudioProcessor that implements PluginHostInterface to a
// VST 2.4 host: owns the plug-in record, answers the dispatcher, runs the
// processor from processReplacing, and passes host-slot notifications back
// to the host. Every pointer, size, index and count a host hands in is
// checked; a call it cannot serve answers 0 and changes nothing.
class VstWrapper : private HostNotificationSink, private juce::AudioPlayHead
{
public:
    // The entry point's work: null when the host is missing, answers version
    // 0, or the factory gives no suitable processor.
    static vst::PluginRecord* create (vst::HostCallback host);

    ~VstWrapper() override;

    vst::PluginRecord* getRecord() { return &record; }

    // Events the processor may send to the host per block: all that a block
    // brings it (MidiEventInbox::maxEvents), and as many again of its own.
    static constexpr int maxOutgoingEvents = 2 * MidiEventInbox::maxEvents;
    // Largest chunk accepted from a host, well beyond any state we write.
    static constexpr juce::int64 maxChunkBytes = 64 * 1024 * 1024;

private:
    VstWrapper (vst::HostCallback host, std::unique_ptr<juce::AudioProcessor> processor, PluginHostInterface& extras);

    static VstWrapper* fromRecord (vst::PluginRecord* r);
    static vst::IntPtr dispatcherCallback (vst::PluginRecord*, vst::Int32, vst::Int32, vst::IntPtr, void*, float);
    static void processReplacingCallback (vst::PluginRecord*, float**, float**, vst::Int32);
    static void processAccumulatingCallback (vst::PluginRecord*, float**, float**, vst::Int32);
    static void setParameterCallback (vst::PluginRecord*, vst::Int32, float);
    static float getParameterCallback (vst::PluginRecord*, vst::Int32);

    // The close opcode: whether the instance was freed (see the definition).
    static bool close (VstWrapper* wrapper);

    // The processor's callback lock, waited for until a deadline.
    class CallbackLock
    {
    public:
        CallbackLock (juce::AudioProcessor& processor, std::chrono::steady_clock::time_point deadline);
        ~CallbackLock();
        CallbackLock (const CallbackLock&) = delete;
        CallbackLock& operator= (const CallbackLock&) = delete;
        bool isLocked() const noexcept { return locked; }

    private:
        const juce::CriticalSection& lock;
        bool locked = false;
    };

    vst::IntPtr dispatch (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt);
    void processReplacing (float** inputs, float** outputs, int numSamples);
    // Runs the piece from offset on, with the block's events from next on.
    void processSubBlock (float** inputs, float** outputs, int offset, int numSamples, juce::MidiBufferIterator& next);

    // Dispatcher cases.
    vst::IntPtr setMains (bool on);
    vst::IntPtr getChunk (vst::Int32 index, void* destination);
    vst::IntPtr setChunk (vst::Int32 index, vst::IntPtr size, const void* data);
    vst::IntPtr processEvents (const void* list);
    vst::IntPtr getOutputProperties (vst::Int32 index, void* destination);
    vst::IntPtr getMidiKeyName (vst::Int32 channel, void* destination);
    vst::IntPtr canDo (const void* text);
    vst::IntPtr editGetRect (void* destination);
    vst::IntPtr editOpen (void* parent);
    vst::IntPtr editClose();
    vst::IntPtr editIdle();
    bool isSlot (vst::Int32 index) const { return index >= 0 && index < numSlots; }

    void ensureEditorWindow();
    void fetchTimeInfo();
    void updatePosition (int offset);
    void sendMidiOut (const juce::MidiBuffer& midi, int offset);

    // HostNotificationSink
    void automate (int slot, float value) override;
    void beginEdit (int slot) override;
    void endEdit (int slot) override;
    void updateDisplay() override;

    // juce::AudioPlayHead: the host's time at the start of the running block.
    juce::Optional<PositionInfo> getPosition() const override;

    vst::IntPtr callHost (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    vst::HostCallback host;
    std::unique_ptr<juce::AudioProcessor> processor;
    PluginHostInterface& extras;
    vst::PluginRecord record {};
    const int numInputs, numOutputs, numSlots;

    double sampleRate = 44100.0;
    int maxBlockSize = 1024;
    std::atomic<bool> prepared { false };

    // Host events for the next block, from any thread, in any order and
    // however many lists.
    MidiEventInbox hostEvents;

    // Per-block scratch, allocated at prepare time.
    juce::MidiBuffer blockMidi, subMidi;
    juce::AudioBuffer<float> scratch;
    std::vector<float*> channelPointers;

    // Outgoing MIDI: fixed storage the host may read during the call.
    std::vector<vst::MidiEvent> outEvents;
    std::vector<char> outListStorage;

    // Time at the start of the current sub-block; read by the processor's
    // getPosition calls on the audio thread.
    PositionInfo position;
    vst::TimeInfo hostTime {};
    bool hostTimeValid = false;

    juce::CriticalSection chunkLock;
    juce::MemoryBlock chunk;

    std::unique_ptr<EditorWindow> editorWindow;
    vst::EditorRect editorRect {};

    JUCE_DECLARE_NON_COPYABLE (VstWrapper)
};
