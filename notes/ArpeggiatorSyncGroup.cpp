#include "notes/ArpeggiatorSyncGroup.h"
#include "notes/Arpeggiator.h"

#include <algorithm>

ArpeggiatorSyncGroup::ArpeggiatorSyncGroup() { members.reserve (16); }

ArpeggiatorSyncGroup::~ArpeggiatorSyncGroup()
{
    while (! members.empty())
    {
        Arpeggiator* member = members.front();
        const juce::ScopedLock sl (member->lock);
        removeMember (member);
        member->syncGroup = nullptr;
    }
}

Arpeggiator* ArpeggiatorSyncGroup::getMember (int index) const noexcept
{
    return index >= 0 && index < (int) members.size() ? members[(size_t) index] : nullptr;
}

Arpeggiator* ArpeggiatorSyncGroup::getMaster() const noexcept { return getMember (masterIndex); }

void ArpeggiatorSyncGroup::addMember (Arpeggiator* member)
{
    if (member != nullptr && std::find (members.begin(), members.end(), member) == members.end())
        members.push_back (member);
}

void ArpeggiatorSyncGroup::removeMember (Arpeggiator* member)
{
    const auto found = std::find (members.begin(), members.end(), member);
    if (found == members.end())
        return;

    // Keep masterIndex naming the same arpeggiator, or none when the master leaves.
    const int i = (int) (found - members.begin());
    if (masterIndex != -1 && i <= masterIndex)
        masterIndex = (i == masterIndex) ? -1 : masterIndex - 1;

    members.erase (found);
}

void ArpeggiatorSyncGroup::propagateMasterPosition()
{
    Arpeggiator* master = getMaster();
    if (master == nullptr)
        return;

    double masterOrigin = 0.0;
    {
        const juce::ScopedLock sl (master->lock);
        if (! master->realigned)
            return;
        masterOrigin = master->origin;
    }

    for (auto* member : members)
    {
        if (member == master)
            continue;
        const juce::ScopedLock sl (member->lock);
        member->origin = masterOrigin;
        member->clock.setPosition (member->position - masterOrigin);
    }
}

void ArpeggiatorSyncGroup::electMaster()
{
    if (masterIndex != -1 || members.empty())
        return;

    for (size_t i = 0; i < members.size(); ++i)
    {
        Arpeggiator* member = members[i];
        const juce::ScopedLock sl (member->lock);
        if (member->heldCount >= 1)
        {
            masterIndex = (int) i;
            if (! member->running)
                member->start (false, 0.0);
            return;
        }
    }
}

bool ArpeggiatorSyncGroup::isQuiet() const noexcept
{
    bool holding = false, holdingKeys = false, running = false;
    for (const auto* member : members)
    {
        holdingKeys = holdingKeys || member->heldCount >= 1;
        holding = holding || member->heldCount > 0 || ! member->notes.empty();
        running = running || member->running;
    }
    // A master is elected as soon as a member holds a key; a group holding
    // nothing stops its running members.
    if (masterIndex == -1 && holdingKeys)
        return false;
    return holding || (masterIndex == -1 && ! running);
}

void ArpeggiatorSyncGroup::alignToMaster()
{
    if (Arpeggiator* master = getMaster())
    {
        bool joinNow = false;
        double masterOrigin = 0.0, masterPosition = 0.0;
        {
            const juce::ScopedLock sl (master->lock);
            joinNow = master->firstStep || master->wrapped;
            masterOrigin = master->origin;
            masterPosition = master->position;
        }

        if (joinNow)
        {
            // Waiting members start on the master's grid; running ones go on as they are.
            for (auto* member : members)
            {
                if (member == master)
                    continue;
                const juce::ScopedLock sl (member->lock);
                if (member->running)
                    continue;
                member->start (true, masterOrigin);
                if (! member->hostPlaying)
                {
                    // Without the host's position a new start counts from 0, but
                    // the master has already counted this sample: take its
                    // position, or every step of the member would come one
                    // sample after the master's.
                    member->position = masterPosition;
                    member->clock.setPosition (masterPosition - masterOrigin);
                }
            }
            return;
        }
    }

    if (members.empty())
        return;

    for (auto* member : members)
    {
        const juce::ScopedLock sl (member->lock);
        if (member->heldCount > 0 || ! member->notes.empty())
            return;
    }

    // Nothing is held anywhere in the group: it stops as one.
    masterIndex = -1;
    for (auto* member : members)
    {
        const juce::ScopedLock sl (member->lock);
        if (member->running)
        {
            member->stop();
            member->groupStopped = true;
        }
    }
}

int ArpeggiatorSyncGroup::releaseLatchedNotes()
{
    for (auto* member : members)
        member->requestLatchedRelease();
    return (int) members.size();
}
