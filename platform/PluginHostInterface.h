#pragma once

// What a processor tells the VST wrapper beyond juce::AudioProcessor. The
// wrapper reads everything host-facing that the framework either lacks or only
// offers through its deprecated parameter calls from here, and passes host
// notifications back through HostNotificationSink.
//
// The processor created by createPluginFilter() must implement
// PluginHostInterface (the wrapper refuses one that does not). The state chunk
// goes through juce::AudioProcessor: getStateInformation/setStateInformation
// for the bank chunk, getCurrentProgramStateInformation/
// setCurrentProgramStateInformation for the program chunk.
//
// Audio: prepareToPlay/releaseResources follow the host's mains on/off;
// processBlock gets exactly getNumHostOutputChannels() channels (no inputs),
// never more samples than announced, and the host's MIDI with sample-exact
// positions. When producesMidi() is true, whatever the MidiBuffer holds after
// processBlock goes out to the host (short messages only), so a processor
// that does not mean to send MIDI clears it. getPlayHead() reports the host's
// tempo, PPQ position and transport only where the host marks them valid.

#include <juce_audio_processors/juce_audio_processors.h>

// The processor calls these to tell the host about changes to host slots.
// Safe to call from any thread once the sink is set; each call goes straight
// to the host.
class HostNotificationSink
{
public:
    virtual ~HostNotificationSink() = default;

    // A slot's normalised value (0..1) changed for a reason other than the
    // host setting it: the host records it as automation.
    virtual void automate (int slot, float value) = 0;
    // The user starts and ends dragging a control that sits in a slot.
    virtual void beginEdit (int slot) = 0;
    virtual void endEdit (int slot) = 0;
    // Names, texts or values of several slots changed: the host re-reads them.
    virtual void updateDisplay() = 0;
};

class PluginHostInterface
{
public:
    virtual ~PluginHostInterface() = default;

    // Identity as the host sees it.
    virtual int getUniqueId() const = 0; // four characters, e.g. 'VK11'
    virtual int getPluginVersion() const = 0; // e.g. 0x10001
    virtual juce::String getVendorName() const = 0;
    virtual juce::String getProductName() const = 0;

    // Fixed channel counts; the wrapper prepares and processes with these.
    virtual int getNumHostInputChannels() const = 0;
    virtual int getNumHostOutputChannels() const = 0;

    // Name of an output pin (channel 0-based) and whether it forms a stereo
    // pair with its neighbour.
    virtual juce::String getOutputPinLabel (int channel) const = 0;
    virtual bool isOutputPinStereo (int channel) const = 0;

    // Name of a MIDI key (0..127) on a MIDI channel (0..15); empty for none.
    virtual juce::String getMidiKeyName (int channel, int key) const = 0;

    // The host parameter slots. Every call tolerates any slot number; out of
    // range answers empty text, 0 or false and setting is ignored.
    virtual int getNumHostSlots() const = 0;
    virtual juce::String getHostSlotName (int slot) const = 0;
    virtual float getHostSlotValue (int slot) const = 0;
    virtual void setHostSlotValue (int slot, float normalisedValue) = 0;
    virtual juce::String getHostSlotDisplayText (int slot) const = 0;
    virtual juce::String getHostSlotLabel (int slot) const = 0;
    virtual bool canHostSlotBeAutomated (int slot) const = 0;

    // The wrapper sets the sink after creating the processor and clears it
    // (nullptr) before destroying it. The processor must not call a sink it
    // was told to forget. Answers whether no call to the sink it replaces is
    // still under way, having waited a bounded time for them: the wrapper is
    // not destroyed while one is.
    virtual bool setHostNotificationSink (HostNotificationSink* sink) = 0;

    // The editor's size for a host that asks before opening it, or asks and
    // never opens it; empty where only an editor window can tell. Made on the
    // message thread. Hosts ask at load time, so answering without a window
    // keeps a closed editor's refresh from running.
    virtual juce::Rectangle<int> getEditorBounds() { return {}; }
};

// The plug-in factory is the framework's global createPluginFilter()
// (declared by juce_audio_processors.h), defined once by the library linked
// into the plug-in that makes its processor (plugin/CreatePluginFilter.cpp for
// the synthesizer). It answers a new processor implementing
// PluginHostInterface, or null.
