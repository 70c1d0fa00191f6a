#pragma once

#include "parameters/ListenerArray.h"
#include "presets/FilePreset.h"
#include "presets/PresetFolderNode.h"
#include <juce_events/juce_events.h>
#include <map>
#include <memory>

class ParameterManager;

// The preset files of one kind: a folder tree below a root folder, holding
// the files of one extension in natural order, a flat numbered list of all of
// them (a folder's files, then each sub-folder's sub-tree), a cache of loaded
// presets and the file operations of the preset browsers.
//
// Every change ends in a rebuild of the lists, which drops the cached presets
// and tells the listeners asynchronously on the message thread; rebuilds in a
// row coalesce into one notification. Operations report failure only by
// their result and leave disk, tree and lists unchanged when refused.
//
// No lock: used on the message thread (or by one worker while the editor is
// held modal).
class PresetCollection : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetCollectionChanged (PresetCollection*) {}
    };

    // Folders nested deeper below the root are left out of the tree: every
    // walk of it stays short, and a chain of folders made to stall it fails.
    static constexpr int maxFolderDepth = 32;

    PresetCollection (const juce::String& kindName, const juce::String& fileExtension);
    ~PresetCollection() override;

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getExtension() const noexcept { return extension; }
    const PresetFolderNode& getRootFolder() const noexcept { return root; }

    // Null and listeners already present are ignored; removal takes the first match.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Sets the root folder and rescans; nothing when it is the current root.
    void setRootDirectory (const juce::File& folder);
    void rescan();

    int getNumPresets() const noexcept { return presetPaths.size(); }
    juce::String getPresetPath (int index) const; // empty when out of range
    int indexOfPreset (const juce::String& path) const; // -1 when absent

    // The preset of a list entry, loaded in full on first use and kept until
    // the next rebuild; the collection owns it. Null for an index out of range.
    // A file that does not load gives an empty preset named after the file.
    Preset* getPreset (int index, ParameterManager* parameters);

    // Every folder below the root, in collection order (the root is not in it).
    int getNumFolders() const noexcept { return folders.size(); }
    PresetFolderNode* getFolder (int index) const noexcept { return folders[index]; }
    // The root or a folder of the list whose path matches; null when none.
    PresetFolderNode* findFolder (const juce::String& path);

    // The root folder's name, a separator and the file's path relative to the root.
    juce::String getDisplayPath (const juce::File& file) const;
    // True for the root itself and for everything below it.
    bool isInsideRoot (const juce::String& path) const;

    // Inserts a preset file saved below the root, creating missing folder nodes.
    void addFile (const juce::File& file);
    // Creates "New folder" (or the next free numbered name) inside the folder;
    // answers its path or empty text.
    juce::String createFolder (const juce::File& folder);
    // Copies the preset file under the next free numbered name in its folder;
    // answers the new path or empty text.
    juce::String duplicatePreset (const juce::File& file);
    // Renames within the same folder; answers the new path or empty text.
    // Names holding "/", "\", "..", or only blanks are refused, as is a change
    // of letter case only.
    juce::String renamePreset (const juce::File& file, const juce::String& newName);
    juce::String renameFolder (const juce::File& folder, const juce::String& newName);

    // Moves or trashes each item (folders and files), skipping the ones that
    // are refused, then rescans. Nothing for an empty list. Both answer false
    // when some item stayed where it was (not counting, for a move, those
    // already in the target folder), so the user can be told.
    bool moveItems (const juce::StringArray& paths, const juce::File& targetFolder);
    bool deleteItems (const juce::StringArray& paths);

    // Items keep their names, also those the naming rule refuses today.
    // A file of the same name in the target folder is replaced in one step.
    bool moveFile (const juce::File& file, const juce::File& targetFolder);
    // Refused when anything of the folder's name exists in the target, or the
    // target lies inside the folder.
    bool moveFolder (const juce::File& folder, const juce::File& targetFolder);
    // Moves to the desktop's trash, from where the user can restore it;
    // refused (false) where that is impossible: the item is never deleted
    // for good.
    bool deleteFile (const juce::File& file);
    bool deleteFolder (const juce::File& folder);

private:
    void handleAsyncUpdate() override;

    // Reads the node's folder tree from disk, at most maxFolderDepth levels below the root.
    void scanNode (PresetFolderNode& node) const;
    void rebuild();
    void collect (PresetFolderNode& node);
    bool isFileBelowRoot (const juce::File& file) const;
    bool isFolderBelowRoot (const juce::File& folder) const;
    // The first name in the folder that neither a file nor a folder has:
    // the name itself, then name(2), name(3), ... (or counting on from a
    // number in brackets that ends the name). Empty when none is found.
    static juce::String findUniqueName (const juce::File& folder, const juce::String& baseName,
                                        const juce::String& fileExtension);

    const juce::String name;
    const juce::String extension;
    ListenerArray<Listener> listeners;
    juce::StringArray presetPaths;
    std::map<juce::String, std::unique_ptr<FilePreset>> presetCache;
    juce::Array<PresetFolderNode*> folders;
    PresetFolderNode root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCollection)
};
