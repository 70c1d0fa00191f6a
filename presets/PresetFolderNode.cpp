/*
 * Keeps one folder's sub-folders and file paths and answers lookups by index or by path. Paths are
 * matched through PresetPaths::samePath, so letter case counts only where the file system tells it
 * apart. Adding with sort false leaves the order to a later sortChildren or sortFiles, so a caller
 * can add many entries and sort once.
 */
#include "presets/PresetFolderNode.h"
#include "presets/CompareNatural.h"
#include "presets/PresetPaths.h"
#include <algorithm>
#include <unordered_set>

juce::String PresetFolderNode::getChildPath (int index) const
{
    // OwnedArray gives null for an index out of range, so no bounds check is needed.
    if (auto* child = children[index])
        return child->getPath();
    return {};
}

int PresetFolderNode::indexOfChild (const juce::String& childPath) const
{
    for (int i = 0; i < children.size(); ++i)
        if (PresetPaths::samePath (children.getUnchecked (i)->getPath(), childPath))
            return i;
    return -1;
}

juce::String PresetFolderNode::getFile (int index) const
{
    return juce::isPositiveAndBelow (index, files.size()) ? files[index] : juce::String();
}

bool PresetFolderNode::containsFile (const juce::String& filePath) const
{
    for (auto& f : files)
        if (PresetPaths::samePath (f, filePath))
            return true;
    return false;
}

// The node takes ownership: the child is deleted with it or by clear, so the caller must not
// delete it.
void PresetFolderNode::addChild (PresetFolderNode* child, bool sort)
{
    if (child == nullptr)
        return;
    children.add (child);
    if (sort)
        sortChildren();
}

void PresetFolderNode::sortChildren()
{
    // Stable, so children that compare equal keep the order in which they were added.
    std::stable_sort (children.begin(), children.end(), [] (const PresetFolderNode* a, const PresetFolderNode* b) {
        return isNaturallyBefore (a->getPath(), b->getPath());
    });
}

void PresetFolderNode::addFile (const juce::String& filePath, bool sort)
{
    if (filePath.isEmpty() || containsFile (filePath))
        return;
    files.add (filePath);
    if (sort)
        sortFiles();
}

void PresetFolderNode::addFiles (const juce::StringArray& filePaths)
{
    // Compared as samePath compares them, through a set rather than pairwise.
    auto key = [] (const juce::String& p) { return juce::File::areFileNamesCaseSensitive() ? p : p.toLowerCase(); };
    std::unordered_set<juce::String> listed;
    for (auto& f : files)
        listed.insert (key (f));
    // The insertion fails for a path listed before or met earlier in filePaths, so repeats within
    // the argument are dropped too. Nothing is sorted here.
    for (auto& f : filePaths)
        if (f.isNotEmpty() && listed.insert (key (f)).second)
            files.add (f);
}

bool PresetFolderNode::removeFile (const juce::String& filePath)
{
    for (int i = 0; i < files.size(); ++i)
    {
        if (PresetPaths::samePath (files[i], filePath))
        {
            files.remove (i);
            return true;
        }
    }
    return false;
}

void PresetFolderNode::sortFiles() { sortNatural (files); }

void PresetFolderNode::clear()
{
    children.clear();
    files.clear();
}
