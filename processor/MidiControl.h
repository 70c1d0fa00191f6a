#pragma once

#include "parameters/DeferredNotices.h"
#include "parameters/ListenerArray.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <memory>

class Parameter;
class ParameterManager;

// The MIDI learn map: controller numbers 0..127 to parameters, and the learn
// mode in which the user picks a parameter and moves a controller (in either
// order) to pair them.
//
// Controllers arrive on the audio thread, learning and map edits come from
// the message thread, the host state from a host thread. Edits go through one
// recursive lock; the audio thread never waits for it: it reads the slots
// without it, and a controller to learn that comes while another thread holds
// the lock is learned on the message thread instead. Listeners hear about
// changes asynchronously on the message thread, except learnStateChanged from
// setLearning, which is called at once while the lock is held; what changes
// inside a DeferredNotices scope (the audio callback) waits in that queue
// until its message thread delivers it.
class MidiControl : public juce::AsyncUpdater, private DeferredNotices::Notice
{
public:
    static constexpr int numControllers = 128;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void mapChanged (MidiControl*) {}
        virtual void learnStateChanged (MidiControl*) {}
        virtual void controlledValueChanged (MidiControl*) {}
    };

    explicit MidiControl (ParameterManager* parameters);
    ~MidiControl() override;

    // Null and listeners already present are ignored; a listener is removed
    // before it is destroyed. Called last added first.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    bool isLearning() const;
    // Switching learn mode on or off resets the learn selection.
    void setLearning (bool on);
    // The editor passes the automatable parameter the user touched in learn mode.
    void selectLearnParameter (Parameter* parameter);
    // In learn mode every incoming controller is passed here.
    void selectLearnController (int controller);
    // Makes both halves the learn selection and applies it (the map page
    // selecting an existing pair).
    void setLearnSelection (int controller, Parameter* parameter);
    // Assigns the selection when it is complete and its controller is free;
    // an occupied controller is never overwritten by learning.
    void applyLearnSelection();

    Parameter* getLearnParameter() const;
    int getLearnController() const;

    //==============================================================================
    // A parameter sits on at most one controller: assigning it moves it, and
    // the controller's previous parameter loses it. Null empties the slot.
    void assignController (int controller, Parameter* parameter, bool notify);
    void clearController (int controller);
    void clearAll();

    Parameter* getParameterForController (int controller) const; // null when free or out of range
    int getControllerForParameter (const Parameter* parameter) const; // -1 when none
    int getAssignedCount() const;

    // Every controller message (any channel) from the MIDI dispatch. Never waits.
    void handleController (const juce::MidiMessage& message);
    Parameter* getLastControlledParameter() const;

    //==============================================================================
    void setName (const juce::String& newName);
    juce::String getName() const;
    // The user's default map file, loaded when the plug-in starts if
    // loadMapOnStart is set.
    void setMapFile (const juce::String& path);
    juce::String getMapFile() const;
    void setLoadMapOnStart (bool shouldLoad);
    bool getLoadMapOnStart() const;

    //==============================================================================
    // The MidiControlMap element (also read: the older MidiCCMap).
    static bool isMapElement (const juce::XmlElement* element);
    // A map element whose name or application attribute is this map's name
    // (ignoring case); any map element while this map has no name.
    bool isOwnMap (const juce::XmlElement* element) const;
    // Replaces the map with the element's; false, and nothing changes, for
    // anything but this plug-in's map. Switches learn mode off.
    bool readXml (const juce::XmlElement* element);
    std::unique_ptr<juce::XmlElement> createXml() const;

    // A file that cannot be read or holds another plug-in's map changes nothing.
    bool loadFile (const juce::File& file);
    // Writes through a temporary file; false, with any old file left intact,
    // when the file could not be written.
    bool saveFile (const juce::File& file) const;

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // On the message thread: the pending notifications, in the order map,
    // learn state, controlled value.
    void handleAsyncUpdate() override;

private:
    // Posts the asynchronous update, or leaves it to this thread's queue.
    void postUpdate();
    // DeferredNotices::Notice: the queued notice posts the update.
    void deliverNotice() override { triggerAsyncUpdate(); }
    void storeController (int controller, Parameter* parameter);
    void resetLearnSelection();
    // With the lock held: learns the controllers the audio thread left.
    void learnPendingControllers();
    static bool isController (int controller) noexcept { return controller >= 0 && controller < numControllers; }

    ParameterManager* const parameters;
    ListenerArray<Listener> listeners;
    // Written under the lock, read by the audio thread without it.
    std::atomic<Parameter*> slots[numControllers] {};
    std::atomic<bool> learning { false };
    // Controllers to learn that came while another thread held the lock, in
    // their order (the audio thread writes, handleAsyncUpdate reads).
    static constexpr int maxPendingLearnControllers = 64;
    juce::AbstractFifo pendingLearnFifo { maxPendingLearnControllers };
    std::array<int, maxPendingLearnControllers> pendingLearnControllers {};
    Parameter* learnParameter = nullptr;
    int learnController = -1;
    // Which halves of the selection the user picked himself; the other half
    // may only show the picked one's current partner.
    bool parameterPicked = false;
    bool controllerPicked = false;
    juce::String name;
    int assignedCount = 0;
    bool loadMapOnStart = false;
    juce::String mapFile;
    bool mapChangePending = false;
    bool learnStateChangePending = false;
    std::atomic<bool> valueChangePending { false };
    std::atomic<Parameter*> lastControlled { nullptr };
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (MidiControl)
};
