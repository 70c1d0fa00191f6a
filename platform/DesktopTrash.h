#pragma once

#include <juce_core/juce_core.h>

// The user's trash as the freedesktop.org trash rules lay it out, which the
// desktop's file manager lists and restores from: the item moves into
// "files" and a record "info/<name>.trashinfo" keeps where it came from and
// when it was deleted.
class DesktopTrash
{
public:
    // The home trash, $XDG_DATA_HOME/Trash.
    DesktopTrash();
    // Another folder in the home trash's place.
    explicit DesktopTrash (const juce::File& homeTrash);

    const juce::File& getFolder() const noexcept { return folder; }

    // Moves a file, or a folder with its contents, into the trash of its file
    // system: the home trash for an item on the home trash's, else the trash
    // at its file system's top folder (VolumeTrash). The trash's folders are
    // made when missing; a name already there gets a new one. Only ever a
    // rename: false, with the item left where it was and no record kept, when
    // no trash can take it. An item that does not exist counts as moved.
    bool moveToTrash (const juce::File& item) const;

    // The record's Path value: the UTF-8 bytes of the path, each one outside
    // the unreserved URL characters and "/" written as %XX.
    static juce::String escapePath (const juce::String& path);

    // The record's text for an item deleted at that (local) time.
    static juce::String createInfo (const juce::String& path, juce::Time deletionTime);

private:
    struct Place
    {
        juce::File trash;
        juce::String recordPath; // absolute in the home trash, else relative to the top folder
    };
    Place placeFor (const juce::File& item, dev_t itemDevice) const;

    juce::File folder;
};
