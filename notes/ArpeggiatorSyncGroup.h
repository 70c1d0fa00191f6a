#pragma once

#include <vector>

class Arpeggiator;

// Arpeggiators that run in step: the members share the step grid of a master
// member and start and stop together. A group is idle until one of its members
// holds a key; that member becomes the master, and the others join on the
// master's first step (and on every return of its pattern to step 0). The group
// runs until no member holds a key or a latched note.
//
// Membership changes through Arpeggiator::setSyncGroup. The group steps run on
// the audio thread while the owner's audio lock keeps the grouping still.
class ArpeggiatorSyncGroup
{
public:
    ArpeggiatorSyncGroup();
    ~ArpeggiatorSyncGroup();

    ArpeggiatorSyncGroup (const ArpeggiatorSyncGroup&) = delete;
    ArpeggiatorSyncGroup& operator= (const ArpeggiatorSyncGroup&) = delete;

    // Per block, after every member took the host's tempo and position: moves
    // the members' grids to the master's when the master realigned.
    void propagateMasterPosition();

    // Per sample, after the MIDI events and before the members' processSample:
    // without a master, the first member holding a key becomes master and starts.
    void electMaster();

    // Per sample, after the members' processSample: starts waiting members on
    // the master's grid, or stops the whole group once nothing is held.
    void alignToMaster();

    // True when electMaster() and alignToMaster() have nothing to do on a
    // sample where no member's clock fires an edge and no note comes in.
    bool isQuiet() const noexcept;

    // Asks every member to release its latched notes; returns the member count.
    int releaseLatchedNotes();

    int getNumMembers() const noexcept { return (int) members.size(); }
    Arpeggiator* getMember (int index) const noexcept;
    Arpeggiator* getMaster() const noexcept;
    int getMasterIndex() const noexcept { return masterIndex; }

private:
    friend class Arpeggiator;

    // Called by Arpeggiator::setSyncGroup under the member's lock.
    void addMember (Arpeggiator* member);
    void removeMember (Arpeggiator* member);

    std::vector<Arpeggiator*> members;
    int masterIndex = -1;
};
