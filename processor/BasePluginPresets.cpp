// The current preset of a collection: selecting, stepping, returning to the
// default and saving, through the preset hooks the concrete processor answers.
#include "presets/FilePreset.h"
#include "platform/SafePath.h"
#include "processor/BasePlugin.h"

juce::String BasePlugin::getPresetOwnerId() const
{
    // Any fixed text serves, as long as default and factory files never carry
    // it: those have "0" or nothing, and are never claimed as our own.
    return "Morvanta-User-1";
}

void BasePlugin::selectPresetFile (PresetCollection* collection, const juce::String& path)
{
    if (collection == nullptr || ! SafePath::fromText (path).existsAsFile())
        return;
    if (path.equalsIgnoreCase (getPresetFile (collection)))
        return;

    // A file that did not load comes back as an empty preset: nothing to apply.
    auto* preset = collection->getPreset (collection->indexOfPreset (path), &parameterManager);
    if (preset == nullptr || preset->getNumValues() == 0)
        return;

    // A file written before some parameter existed sets it to its default.
    if (const auto* defaults = getDefaultPreset (collection))
        preset->addMissingValues (*defaults);

    applyPreset (collection, *preset);
    setPresetName (collection, preset->getName());
    setPresetModified (collection, false);
    setPresetFile (collection, path);
    setDefaultPresetCurrent (collection, false);
    callPresetLoaded (collection);
}

void BasePlugin::selectNeighbourPreset (PresetCollection* collection, int direction)
{
    if (collection == nullptr)
        return;

    const auto current = getPresetFile (collection);
    const int count = collection->getNumPresets();
    juce::String next;

    if (current.isEmpty())
    {
        next = collection->getPresetPath (0);
    }
    else if (const int i = collection->indexOfPreset (current); i >= 0)
    {
        next = collection->getPresetPath (direction > 0 ? (i + 1 < count ? i + 1 : 0) : (i > 0 ? i - 1 : count - 1));
    }
    else if (auto* folder = collection->findFolder (SafePath::fromText (current).getParentDirectory().getFullPathName()))
    {
        // The current file went away: start again in its folder.
        next = folder->getFile (0);
    }
    else
    {
        next = collection->getPresetPath (0);
    }

    if (next.isNotEmpty())
        selectPresetFile (collection, next);
}

void BasePlugin::selectPreviousPreset (PresetCollection* collection) { selectNeighbourPreset (collection, -1); }

void BasePlugin::selectNextPreset (PresetCollection* collection) { selectNeighbourPreset (collection, 1); }

void BasePlugin::loadDefaultPreset (PresetCollection* collection)
{
    auto* defaults = getDefaultPreset (collection);
    if (defaults == nullptr)
        return;

    applyPreset (collection, *defaults);
    setPresetName (collection, defaults->getName());
    setPresetModified (collection, false);
    setDefaultPresetCurrent (collection, true);
    callPresetLoaded (collection);
}

bool BasePlugin::savePresetFile (PresetCollection* collection, const juce::String& path)
{
    const auto file = SafePath::fromText (path);
    if (collection == nullptr || file == juce::File())
        return false;

    auto values = createPreset (collection);
    if (values == nullptr)
        return false;

    const auto ownerId = getPresetOwnerId();
    bool keepsAuthor = false;

    if (file.existsAsFile())
    {
        FilePreset existing;
        existing.load (file, &parameterManager, true);
        if (existing.getId().isNotEmpty() && existing.getId() == ownerId)
        {
            values->setAuthor (existing.getAuthor());
            values->setId (existing.getId());
            keepsAuthor = true;
        }
    }
    if (! keepsAuthor)
    {
        values->setId (ownerId);
        values->setAuthor (presetAuthor);
    }

    // The preset's name is its file name: the file carries none.
    values->setName ({});
    if (! values->save (file, &parameterManager))
        return false;

    setPresetName (collection, file.getFileNameWithoutExtension());
    setPresetModified (collection, false);
    setPresetFile (collection, path);
    setDefaultPresetCurrent (collection, false);
    collection->addFile (file);
    callPresetLoaded (collection);
    return true;
}

juce::String BasePlugin::getPresetFolder (PresetCollection* collection)
{
    const auto current = SafePath::fromText (getPresetFile (collection));
    if (current == juce::File())
        return {};
    return current.getParentDirectory().getFullPathName();
}
