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
    explicit DesktopTrash (const juce::File& trashFolder);

    const juce::File& getFolder() const noexcept { return folder; }

    // Moves a file, or a folder with its contents, into the trash, creating
    // the trash's folders when missing; a name already in the trash gets a
    // new one. False, with the item left where it was and no record kept,
    // when it cannot go there: the trash cannot be made or written, or the
    // item lies on another file system. An item that does not exist counts
    // as moved.
    bool moveToTrash (const juce::File& item) const;

    // The record's Path value: the UTF-8 bytes of the absolute path, each
    // one outside the unreserved URL characters and "/" written as %XX.
    static juce::String escapePath (const juce::String& path);

    // The record's text for an item deleted at that (local) time.
    static juce::String createInfo (const juce::String& path, juce::Time deletionTime);

private:
    bool makeFolders() const;
    // Reserves a free name in the trash by creating its empty record;
    // empty text when none could be made.
    juce::String reserveName (const juce::File& item) const;

    juce::File folder;
};
