#pragma once

#include <juce_core/juce_core.h>

// One folder of a preset collection: its sub-folders and the preset files
// directly inside it, both in natural order. A node owns its sub-tree.
class PresetFolderNode
{
public:
    PresetFolderNode() = default;
    explicit PresetFolderNode (const juce::String& folderPath) : path (folderPath) {}

    const juce::String& getPath() const noexcept { return path; }
    void setPath (const juce::String& newPath) { path = newPath; }

    int getNumChildren() const noexcept { return children.size(); }
    PresetFolderNode* getChild (int index) const noexcept { return children[index]; }
    juce::String getChildPath (int index) const; // empty when out of range
    int indexOfChild (const juce::String& childPath) const; // -1 when none

    int getNumFiles() const noexcept { return files.size(); }
    juce::String getFile (int index) const; // empty when out of range
    const juce::StringArray& getFiles() const noexcept { return files; }
    bool containsFile (const juce::String& filePath) const;

    // Appends the child (null is ignored); with sort, re-sorts the children.
    void addChild (PresetFolderNode* child, bool sort);
    void addChild (std::unique_ptr<PresetFolderNode> child, bool sort) { addChild (child.release(), sort); }
    void sortChildren();

    // Appends the path unless the list holds it; with sort, re-sorts the files.
    void addFile (const juce::String& filePath, bool sort);
    // Appends the paths the list does not hold yet, in linear time.
    void addFiles (const juce::StringArray& filePaths);
    // Removes the first matching path; false when it was not listed.
    bool removeFile (const juce::String& filePath);
    void sortFiles();

    // Deletes every child and empties the file list.
    void clear();

private:
    juce::String path;
    juce::OwnedArray<PresetFolderNode> children;
    juce::StringArray files;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFolderNode)
};
