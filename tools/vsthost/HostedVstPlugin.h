#pragma once

#include "platform/VstAbi.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One Linux VST 2.4 plug-in instance, loaded from its shared object with
// dlopen and VSTPluginMain, as a host sees it. Answers the plug-in's host
// callbacks: version 2400, time info (tempo, PPQ position, transport) that
// advances with every processed block, and records automation, edit
// gestures, display updates and the MIDI the plug-in sends out.
class HostedVstPlugin
{
public:
    struct Options
    {
        int hostVersion = vst::interfaceVersion; // what hostVersion answers
    };

    // What the plug-in told the host, in call order.
    struct HostNote
    {
        enum Kind
        {
            automate,
            beginEdit,
            endEdit,
            updateDisplay,
            sizeWindow
        };
        Kind kind;
        int index;
        float value;
    };

    // Loads and opens the plug-in; null with a one-line reason on failure.
    static std::unique_ptr<HostedVstPlugin> load (const juce::String& path, juce::String& error, Options options);
    static std::unique_ptr<HostedVstPlugin> load (const juce::String& path, juce::String& error)
    {
        return load (path, error, Options());
    }
    ~HostedVstPlugin(); // stops processing, closes and unloads

    // Unloads the module with the instance still open, as a host that
    // forgets to close does; nothing may be called afterwards.
    void unloadWithoutClosing();

    vst::PluginRecord& getRecord() { return *record; }
    vst::IntPtr dispatch (vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    // Text answers of the string opcodes (into a generous buffer).
    juce::String getText (vst::Int32 opcode, vst::Int32 index = 0);
    juce::String getUniqueIdText() const;
    float getParameter (int index);
    void setParameter (int index, float value);

    // Sample rate, block size, mains on and start of processing.
    void prepare (double sampleRate, int blockSize);
    // Room for a block of count events in the lists handed to the plug-in,
    // and for what it sends back, made now rather than by the block.
    void reserveEvents (int count);
    // Stop of processing and mains off.
    void release();
    bool isPrepared() const { return prepared; }

    // Transport reported through hostGetTime.
    void setTempo (double bpm) { timeInfo.tempo = bpm; }
    void setPlaying (bool playing);
    void setTimeFlags (vst::Int32 validFlags) { timeFlags = validFlags; }
    const vst::TimeInfo& getTimeInfo() const { return timeInfo; }

    // Hands the events to the plug-in (positions relative to the next
    // block), then renders numSamples into the buffer, which must have at
    // least getRecord().numOutputs channels. Transport advances afterwards.
    void processBlock (const juce::MidiBuffer& midi, juce::AudioBuffer<float>& outputs, int numSamples);

    std::vector<HostNote> takeHostNotes();
    // The next edit call (begin, automate, end, display update or size),
    // once noted, runs this before it answers (on the caller's thread), as a
    // host's callback that waits on its own work.
    void holdNextEdit (std::function<void()> hold);
    std::vector<std::pair<int, juce::MidiMessage>> takeMidiOut(); // (delta frames, message)

private:
    HostedVstPlugin() = default;
    static vst::IntPtr hostCallback (vst::PluginRecord*, vst::Int32, vst::Int32, vst::IntPtr, void*, float);
    vst::IntPtr answer (vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt);
    void sendEvents (const juce::MidiBuffer& midi, int numSamples);
    void growEventLists (int count);

    void* module = nullptr;
    vst::PluginRecord* record = nullptr;
    Options options;
    bool prepared = false;
    double sampleRate = 44100.0;
    int blockSize = 512;

    vst::TimeInfo timeInfo {};
    vst::Int32 timeFlags = vst::timeflags::ppqPosValid | vst::timeflags::tempoValid | vst::timeflags::timeSigValid;

    std::vector<vst::MidiEvent> eventStorage;
    std::vector<char> eventListStorage;
    std::vector<float*> outputPointers, inputPointers;
    juce::AudioBuffer<float> silentInputs;

    std::mutex notesLock;
    std::vector<HostNote> notes;
    std::function<void()> editHold;
    std::vector<std::pair<int, juce::MidiMessage>> midiOut;
};
