#include "presets/PresetCollection.h"
#include "presets/PresetFileName.h"
#include "presets/PresetPaths.h"
#include "platform/DesktopTrash.h"
#include "platform/FolderListing.h"
#include "platform/SafePath.h"
#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <vector>
#include <cstdio>
#include <cstdlib>

using PresetPaths::liesBelow;
using PresetPaths::samePath;

namespace
{
// Paths that callers pass as text; a relative path names nothing.
juce::File asFile (const juce::String& path) { return SafePath::fromText (path); }

bool isExistingFile (const juce::File& f) { return f != juce::File() && f.existsAsFile(); }

// The folder with every link resolved, to recognise the same folder under
// another name.
juce::String realPathOf (const juce::File& folder)
{
    char* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return folder.getFullPathName();
    const auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
}

// Moves a file onto the target in one step: an existing target is replaced
// by the rename itself, so no moment exists without either file. Across file
// systems the copy goes to a temporary file beside the target first.
bool moveReplacing (const juce::File& source, const juce::File& target)
{
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    if (errno != EXDEV)
        return false;

    // The copy does not notice a write cut short by a full disk, so the sizes
    // must agree before the copy replaces the target and the source goes.
    const auto beside = SafePath::temporaryBeside (target);
    if (beside == juce::File())
        return false;
    juce::TemporaryFile temporary (target, beside);
    return source.copyFileTo (temporary.getFile()) && temporary.getFile().getSize() == source.getSize()
           && temporary.overwriteTargetFileWithTemporary() && source.deleteFile();
}

// Numbered names stop somewhere: a folder with this many copies is full.
constexpr juce::int64 maxNameNumber = 100000;
} // namespace

PresetCollection::PresetCollection (const juce::String& kindName, const juce::String& fileExtension)
    : name (kindName), extension (fileExtension)
{}

PresetCollection::~PresetCollection() { cancelPendingUpdate(); }

void PresetCollection::addListener (Listener* listener) { listeners.add (listener); }

void PresetCollection::removeListener (Listener* listener) { listeners.remove (listener); }

void PresetCollection::handleAsyncUpdate()
{
    // Last added first; listeners may leave the list while it is walked.
    listeners.call ([this] (Listener& l) { l.presetCollectionChanged (this); });
}

//==============================================================================
void PresetCollection::setRootDirectory (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (samePath (path, root.getPath()))
        return;
    root.setPath (path);
    rescan();
}

void PresetCollection::rescan()
{
    root.clear();
    scanNode (root);
    rebuild();
}

void PresetCollection::scanNode (PresetFolderNode& start) const
{
    const auto rootFolder = asFile (root.getPath());
    const auto realRoot = realPathOf (rootFolder);
    const auto isInsideRoot = [&realRoot] (const juce::String& realPath) {
        return samePath (realPath, realRoot) || liesBelow (realPath, realRoot);
    };

    // A folder scanned again after a rename may itself be a link.
    int startDepth = 0;
    if (&start != &root)
    {
        if (! isInsideRoot (realPathOf (asFile (start.getPath()))))
            return;
        const auto relative = asFile (start.getPath()).getRelativePathFrom (rootFolder);
        startDepth = 1 + relative.length() - relative.removeCharacters ("/").length();
    }

    // Depth first with a list of pending folders, in directory order, so a
    // chain of folders costs neither stack nor time beyond its length; each
    // real folder (device and inode) is read once, whatever links lead to it.
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<std::pair<PresetFolderNode*, int>> pending { { &start, startDepth } };

    while (! pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();

        const auto folder = asFile (node->getPath());
        struct stat info
        {};
        if (folder == juce::File() || ::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || ! visited.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        // The lister gives every name once; letter case counts where the file
        // system tells names apart, so nothing that exists is left out.
        auto entries = FolderListing::list (folder, extension);
        node->addFiles (entries.files);
        node->sortFiles();

        if (depth >= maxFolderDepth)
            continue;

        std::vector<PresetFolderNode*> toRead;
        for (auto& path : entries.folders)
        {
            auto* child = new PresetFolderNode (path);
            node->addChild (child, false);

            // Only a link can lead out of the root (up to "/"): it stays
            // listed, but is read only when its target lies inside.
            struct stat entry
            {};
            if (::lstat (path.toRawUTF8(), &entry) != 0 || ! S_ISLNK (entry.st_mode)
                || isInsideRoot (realPathOf (juce::File (path))))
                toRead.push_back (child);
        }
        for (auto i = toRead.rbegin(); i != toRead.rend(); ++i)
            pending.push_back ({ *i, depth + 1 });

        node->sortChildren();
    }
}

void PresetCollection::rebuild()
{
    presetCache.clear();
    presetPaths.clear();
    folders.clear();
    collect (root);
    triggerAsyncUpdate();
}

void PresetCollection::collect (PresetFolderNode& node)
{
    presetPaths.addArray (node.getFiles());
    for (int i = 0; i < node.getNumChildren(); ++i)
        folders.add (node.getChild (i));
    for (int i = 0; i < node.getNumChildren(); ++i)
        collect (*node.getChild (i));
}

//==============================================================================
juce::String PresetCollection::getPresetPath (int index) const
{
    return juce::isPositiveAndBelow (index, presetPaths.size()) ? presetPaths[index] : juce::String();
}

int PresetCollection::indexOfPreset (const juce::String& path) const
{
    for (int i = 0; i < presetPaths.size(); ++i)
        if (samePath (presetPaths[i], path))
            return i;
    return -1;
}

Preset* PresetCollection::getPreset (int index, ParameterManager* parameters)
{
    const auto path = getPresetPath (index);
    if (path.isEmpty())
        return nullptr;

    auto& cached = presetCache[path];
    if (cached == nullptr)
    {
        cached = std::make_unique<FilePreset>();
        cached->setFile (juce::File (path));
        cached->load (juce::File (path), parameters, false);
    }
    return cached.get();
}

PresetFolderNode* PresetCollection::findFolder (const juce::String& path)
{
    if (path.isEmpty())
        return nullptr;
    if (samePath (root.getPath(), path))
        return &root;
    for (auto* node : folders)
        if (samePath (node->getPath(), path))
            return node;
    return nullptr;
}

juce::String PresetCollection::getDisplayPath (const juce::File& file) const
{
    const juce::File rootFolder (root.getPath());
    return rootFolder.getFileName() + juce::File::getSeparatorString() + file.getRelativePathFrom (rootFolder);
}

bool PresetCollection::isInsideRoot (const juce::String& path) const
{
    return path.isNotEmpty() && root.getPath().isNotEmpty()
           && (samePath (path, root.getPath()) || liesBelow (path, root.getPath()));
}

bool PresetCollection::isFileBelowRoot (const juce::File& file) const
{
    return isExistingFile (file) && liesBelow (file.getFullPathName(), root.getPath());
}

bool PresetCollection::isFolderBelowRoot (const juce::File& folder) const
{
    return folder != juce::File() && folder.isDirectory() && liesBelow (folder.getFullPathName(), root.getPath());
}

//==============================================================================
void PresetCollection::addFile (const juce::File& file)
{
    if (! isFileBelowRoot (file))
        return;

    juce::Array<juce::File> chain; // the file's folder first, up to the folder next to the root
    for (auto folder = file.getParentDirectory(); liesBelow (folder.getFullPathName(), root.getPath());
         folder = folder.getParentDirectory())
        chain.add (folder);

    PresetFolderNode* node = &root;
    for (int i = chain.size(); --i >= 0;)
    {
        const auto path = chain.getReference (i).getFullPathName();
        const int childIndex = node->indexOfChild (path);
        if (childIndex >= 0)
        {
            node = node->getChild (childIndex);
        }
        else
        {
            auto* child = new PresetFolderNode (path);
            node->addChild (child, true);
            node = child;
        }
    }

    node->addFile (file.getFullPathName(), true);
    rebuild();
}

juce::String PresetCollection::findUniqueName (const juce::File& folder, const juce::String& baseName,
                                               const juce::String& fileExtension)
{
    // A candidate whose name breaks the naming rule counts as taken.
    const auto isFree = [&] (const juce::String& name) {
        const auto candidate = PresetFileName::childOf (folder, name + fileExtension);
        return candidate != juce::File() && ! candidate.exists() && ! candidate.isSymbolicLink();
    };
    if (isFree (baseName))
        return baseName;

    auto stem = baseName;
    juce::int64 number = 2;

    const auto trimmed = baseName.trimEnd();
    const int open = trimmed.lastIndexOfChar ('(');
    if (trimmed.endsWithChar (')') && open > 0)
    {
        const auto digits = trimmed.substring (open + 1, trimmed.length() - 1);
        if (digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() <= 9)
        {
            stem = trimmed.substring (0, open);
            number = digits.getLargeIntValue() + 1;
        }
    }

    for (; number <= maxNameNumber; ++number)
    {
        const auto candidate = stem + "(" + juce::String (number) + ")";
        if (isFree (candidate))
            return candidate;
    }
    return {};
}

juce::String PresetCollection::createFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory() || ! isInsideRoot (folder.getFullPathName()))
        return {};
    auto* node = findFolder (folder.getFullPathName());
    if (node == nullptr)
        return {};

    const auto newName = findUniqueName (folder, "New folder", {});
    if (newName.isEmpty())
        return {};
    const auto newFolder = PresetFileName::childOf (folder, newName);
    if (newFolder == juce::File() || ! newFolder.createDirectory().wasOk() || ! newFolder.isDirectory())
        return {};

    node->addChild (new PresetFolderNode (newFolder.getFullPathName()), true);
    rebuild();
    return newFolder.getFullPathName();
}

juce::String PresetCollection::duplicatePreset (const juce::File& file)
{
    if (! isFileBelowRoot (file))
        return {};
    auto* node = findFolder (file.getParentDirectory().getFullPathName());
    if (node == nullptr || ! node->containsFile (file.getFullPathName()))
        return {};

    // The copy's name follows the naming rule even where the original's
    // does not (a file named "~shared" is copied as "_shared").
    const auto folder = file.getParentDirectory();
    const auto newName =
        findUniqueName (folder, PresetFileName::makeLegal (file.getFileNameWithoutExtension()), file.getFileExtension());
    if (newName.isEmpty())
        return {};
    const auto target = PresetFileName::childOf (folder, newName + file.getFileExtension());
    if (target == juce::File() || node->containsFile (target.getFullPathName()))
        return {};
    if (! file.copyFileTo (target))
        return {};
    // A copy cut short by a full disk is no duplicate.
    if (target.getSize() != file.getSize())
    {
        target.deleteFile();
        return {};
    }

    node->addFile (target.getFullPathName(), true);
    rebuild();
    return target.getFullPathName();
}

juce::String PresetCollection::renamePreset (const juce::File& file, const juce::String& newName)
{
    if (! PresetFileName::isLegal (newName) || ! isFileBelowRoot (file))
        return {};

    const auto targetName = newName + extension;
    // Bass to bass is the same name to the user and on case-blind file systems.
    if (targetName.equalsIgnoreCase (file.getFileName()))
        return {};

    const auto target = PresetFileName::childOf (file.getParentDirectory(), targetName);
    if (target == juce::File() || target.isDirectory() || target.exists()
        || target.getParentDirectory() != file.getParentDirectory())
        return {};

    auto* node = findFolder (file.getParentDirectory().getFullPathName());
    if (node == nullptr || ! node->containsFile (file.getFullPathName()) || node->containsFile (target.getFullPathName()))
        return {};
    if (! file.moveFileTo (target))
        return {};

    node->removeFile (file.getFullPathName());
    node->addFile (target.getFullPathName(), true);
    rebuild();
    return target.getFullPathName();
}

juce::String PresetCollection::renameFolder (const juce::File& folder, const juce::String& newName)
{
    if (! PresetFileName::isLegal (newName) || ! isFolderBelowRoot (folder))
        return {};
    if (newName.equalsIgnoreCase (folder.getFileName()))
        return {};

    const auto target = PresetFileName::childOf (folder.getParentDirectory(), newName);
    if (target == juce::File() || target.exists() || target.getParentDirectory() != folder.getParentDirectory())
        return {};

    auto* node = findFolder (folder.getFullPathName());
    if (node == nullptr || ! folder.moveFileTo (target))
        return {};

    node->clear();
    node->setPath (target.getFullPathName());
    scanNode (*node);
    rebuild();
    return target.getFullPathName();
}

//==============================================================================
bool PresetCollection::moveItems (const juce::StringArray& paths, const juce::File& targetFolder)
{
    if (paths.isEmpty())
        return true;
    bool all = true;
    for (auto& path : paths)
    {
        const auto item = asFile (path);
        const bool moved = item.isDirectory() ? moveFolder (item, targetFolder) : moveFile (item, targetFolder);
        // An item already in the target folder stays where it was asked to go.
        if (! moved && (item.exists() || item.isSymbolicLink()) && item.getParentDirectory() != targetFolder)
            all = false;
    }
    rescan();
    return all;
}

bool PresetCollection::deleteItems (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return true;
    bool all = true;
    for (auto& path : paths)
    {
        const auto item = asFile (path);
        const bool deleted = item.isDirectory() ? deleteFolder (item) : deleteFile (item);
        // Something already gone is not reported as kept.
        if (! deleted && (item.exists() || item.isSymbolicLink()))
            all = false;
    }
    rescan();
    return all;
}

bool PresetCollection::moveFile (const juce::File& file, const juce::File& targetFolder)
{
    if (! isFileBelowRoot (file) || targetFolder == juce::File() || ! targetFolder.isDirectory()
        || ! isInsideRoot (targetFolder.getFullPathName()) || file.getParentDirectory() == targetFolder)
        return false;

    // The file keeps its name, whatever the naming rule says of it now.
    const auto target = SafePath::child (targetFolder, file.getFileName());
    if (target == juce::File() || ! liesBelow (target.getFullPathName(), root.getPath()) || target.isDirectory())
        return false;

    auto* node = findFolder (file.getParentDirectory().getFullPathName());
    if (node == nullptr || ! node->containsFile (file.getFullPathName())
        || findFolder (targetFolder.getFullPathName()) == nullptr)
        return false;

    // A rename over the existing file: the old one stays until the new one
    // has taken its place.
    return moveReplacing (file, target);
}

bool PresetCollection::moveFolder (const juce::File& folder, const juce::File& targetFolder)
{
    if (! isFolderBelowRoot (folder) || targetFolder == juce::File() || ! targetFolder.isDirectory()
        || ! isInsideRoot (targetFolder.getFullPathName()) || folder.getParentDirectory() == targetFolder)
        return false;

    const auto targetPath = targetFolder.getFullPathName();
    if (samePath (targetPath, folder.getFullPathName()) || liesBelow (targetPath, folder.getFullPathName()))
        return false;

    // Anything already of that name stays; a plain move would delete a file there.
    const auto target = SafePath::child (targetFolder, folder.getFileName());
    if (target == juce::File() || target.exists() || target.isSymbolicLink())
        return false;

    return folder.moveFileTo (target);
}

bool PresetCollection::deleteFile (const juce::File& file)
{
    if (! isFileBelowRoot (file))
        return false;
    auto* node = findFolder (file.getParentDirectory().getFullPathName());
    if (node == nullptr || ! node->containsFile (file.getFullPathName()))
        return false;
    return DesktopTrash().moveToTrash (file);
}

bool PresetCollection::deleteFolder (const juce::File& folder)
{
    if (! isFolderBelowRoot (folder))
        return false;
    auto* parent = findFolder (folder.getParentDirectory().getFullPathName());
    if (parent == nullptr || parent->indexOfChild (folder.getFullPathName()) < 0)
        return false;
    return DesktopTrash().moveToTrash (folder);
}
