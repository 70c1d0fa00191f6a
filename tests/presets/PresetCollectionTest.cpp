/*
 * Exercises PresetCollection against real files and folders in a temporary directory. Tests lay
 * out a tree on disk, have it read with setRootDirectory or rescan, then compare paths relative to
 * the root, so both content and order are checked. Writing a file does not tell the collection
 * about it: a scan or addFile has to follow. Listener calls arrive only once the message loop is
 * pumped, so tests that count them pump before reading the counter, and where earlier rebuilds
 * would disturb the count, also before adding the listener.
 */
#include "presets/PresetCollection.h"
#include "parameters/ParameterManager.h"
#include "parameters/StringParameter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Includes the dot, so a bare name plus ext is a complete file name.
const juce::String ext (".vkprst");

// Takes juce::String items so that entries can be built with + ext in place. Comparing two
// StringArrays depends on order and case, so every expectation built here checks both.
juce::StringArray names (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (auto& item : items)
        result.add (item);
    return result;
}

// Counts calls and nothing else, which is enough to tell one merged notification from several.
struct CountingListener : PresetCollection::Listener
{
    void presetCollectionChanged (PresetCollection*) override { ++calls; }
    int calls = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and with a
// collection that has not been given a root yet.
class PresetCollectionTest : public ::testing::Test
{
protected:
    // Writes a small preset file; the name attribute inside is ignored on load.
    juce::File makePreset (const juce::String& relativePath, const juce::String& author = "someone")
    {
        auto f = root().getChildFile (relativePath);
        // Parents are made first, so a path such as "A/A2/a21" can be passed without creating A
        // and A2 beforehand.
        f.getParentDirectory().createDirectory();
        // Overwrites an existing file. The single param is called "Preset Name", the same name the
        // tests give their StringParameter, which is why a loaded preset reports one value.
        f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset name=\"Inner\" author=\"" + author
                           + "\"><param name=\"Preset Name\" value=\"x\"/></Preset>\n");
        return f;
    }

    juce::File makeFolder (const juce::String& relativePath)
    {
        auto d = root().getChildFile (relativePath);
        d.createDirectory();
        return d;
    }

    const juce::File& root() const { return temp.get(); }
    // The collection takes and returns full paths; this turns the short form used in the tests
    // into one.
    juce::String path (const juce::String& relativePath) const { return root().getChildFile (relativePath).getFullPathName(); }

    // Reads the presets by index, so the result shows the collection's own order. Paths are made
    // relative to the root to keep the temporary folder's location out of the expectations.
    juce::StringArray flatList() const
    {
        juce::StringArray list;
        for (int i = 0; i < collection.getNumPresets(); ++i)
            list.add (juce::File (collection.getPresetPath (i)).getRelativePathFrom (root()));
        return list;
    }

    // Same idea for folders. The root has no entry of its own here, so index 0 is the first folder
    // below it.
    juce::StringArray folderList() const
    {
        juce::StringArray list;
        for (int i = 0; i < collection.getNumFolders(); ++i)
            list.add (juce::File (collection.getFolder (i)->getPath()).getRelativePathFrom (root()));
        return list;
    }

    // The example tree: r1, r2 in the root; A holds a1, A1 (a11), A2 (a21); B holds b1.
    void makeExampleTree()
    {
        // Created out of order on purpose: a sorted result cannot then be an accident of creation
        // order.
        for (auto p : { "r2", "r1", "A/a1", "A/A2/a21", "A/A1/a11", "B/b1" })
            makePreset (juce::String (p) + ext);
        collection.setRootDirectory (root());
    }

    // Declared before the collection, so it is destroyed after it and the folder outlives the
    // object that reads it.
    testsupport::TempFolder temp;
    PresetCollection collection { "Presets", ext };
};

// The two lists walk the tree differently. Presets go depth first, a folder's own files before its
// sub-folders: r1, r2, a1, a11, a21, b1. Folders go level by level: A and B first, then A1 and A2.
TEST_F (PresetCollectionTest, FlatListAndFolderListFollowTreeOrder)
{
    makeExampleTree();
    EXPECT_EQ (flatList(), names ({ "r1" + ext, "r2" + ext, "A/a1" + ext, "A/A1/a11" + ext, "A/A2/a21" + ext, "B/b1" + ext }));
    EXPECT_EQ (folderList(), names ({ "A", "B", "A/A1", "A/A2" }));
    EXPECT_EQ (collection.getNumPresets(), 6);
    // r1, r2 and a1 take 0 to 2, so a11 is at 3.
    EXPECT_EQ (collection.indexOfPreset (path ("A/A1/a11" + ext)), 3);
    EXPECT_EQ (collection.indexOfPreset (path ("missing" + ext)), -1);
    // Six presets use indexes 0 to 5; 6 is the first one past the end and gives an empty path
    // instead of failing.
    EXPECT_EQ (collection.getPresetPath (6), juce::String());
    // The root can be found by its path although it is absent from the folder list.
    EXPECT_EQ (collection.findFolder (root().getFullPathName()), &collection.getRootFolder());
    EXPECT_EQ (collection.findFolder (path ("A/A2")), collection.getFolder (3));
}

TEST_F (PresetCollectionTest, ScanListsOnlyTheExtensionAndKeepsEmptyFolders)
{
    makePreset ("Pad 10" + ext);
    makePreset ("Pad 2" + ext);
    makePreset ("Pad 1" + ext);
    makePreset (".hidden" + ext);
    root().getChildFile ("notes.txt").replaceWithText ("x");
    makeFolder ("Empty");
    collection.setRootDirectory (root());

    // Digits compare by value: 2 comes before 10, where a plain character comparison would put
    // "Pad 10" ahead of "Pad 2". The dot file is listed like the others, while notes.txt is left
    // out for its extension.
    EXPECT_EQ (flatList(), names ({ ".hidden" + ext, "Pad 1" + ext, "Pad 2" + ext, "Pad 10" + ext }));
    EXPECT_EQ (folderList(), names ({ "Empty" }));
}

TEST_F (PresetCollectionTest, NamesDifferingOnlyInCaseAreBothListed)
{
    // Where case is ignored, the second makePreset would overwrite the first file and there would
    // be only one to list.
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP();
    makePreset ("Bass" + ext);
    makePreset ("bass" + ext);
    collection.setRootDirectory (root());
    EXPECT_EQ (collection.getNumPresets(), 2);
    EXPECT_NE (collection.indexOfPreset (path ("Bass" + ext)), collection.indexOfPreset (path ("bass" + ext)));
}

// A root that does not exist is no error. Index 0 is already out of range in the empty tree, so
// getPreset returns null, here even with a null parameter manager.
TEST_F (PresetCollectionTest, MissingRootGivesAnEmptyTree)
{
    collection.setRootDirectory (root().getChildFile ("nothing"));
    EXPECT_EQ (collection.getNumPresets(), 0);
    EXPECT_EQ (collection.getNumFolders(), 0);
    EXPECT_EQ (collection.getPresetPath (0), juce::String());
    EXPECT_EQ (collection.getPreset (0, nullptr), nullptr);
}

TEST_F (PresetCollectionTest, LinkBackToAnAncestorDoesNotRecurseForever)
{
    makePreset ("A/a1" + ext);
    // The object is the link's target and the argument is the link itself, so A/loop leads back to
    // the root. Following it blindly would give A/loop/A/loop and so on.
    ASSERT_TRUE (root().createSymbolicLink (root().getChildFile ("A/loop"), false));
    collection.setRootDirectory (root());
    EXPECT_EQ (flatList(), names ({ "A/a1" + ext }));

    // Two folders linked to each other: each is read once, under one of its names.
    makePreset ("B/b1" + ext);
    ASSERT_TRUE (root().getChildFile ("B").createSymbolicLink (root().getChildFile ("A/toB"), false));
    ASSERT_TRUE (root().getChildFile ("A").createSymbolicLink (root().getChildFile ("B/toA"), false));
    collection.rescan();
    // Only file names are compared, since b1 may turn up as B/b1 or as A/toB/b1 depending on which
    // folder is reached first. Sorting removes the same dependence from the order.
    juce::StringArray fileNames;
    for (auto& path : flatList())
        fileNames.add (path.fromLastOccurrenceOf ("/", false, false));
    fileNames.sort (false);
    EXPECT_EQ (fileNames, names ({ "a1" + ext, "b1" + ext }));
}

TEST_F (PresetCollectionTest, DeepFolderChainIsReadToTheDepthLimitWithoutRecursion)
{
    // 2,000 nested folders, made through directory handles as a hostile
    // archive would leave them, with a preset at a few depths.
    constexpr int levels = 2000;
    // levels has to stay above this limit, otherwise no preset lies beyond it and the cut-off is
    // not tested.
    constexpr int deepest = PresetCollection::maxFolderDepth;
    // Each step names just "d" relative to the parent's handle, so no call needs the full path,
    // which grows by two characters a level.
    int fd = ::open (root().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (fd, 0);
    for (int level = 1; level <= levels; ++level)
    {
        ASSERT_EQ (::mkdirat (fd, "d", 0700), 0);
        // The child is opened before the parent is closed, and the parent is closed before the
        // check. At most two handles are open at a time, and a failed open does not leave the
        // parent's behind.
        const int next = ::openat (fd, "d", O_RDONLY | O_DIRECTORY);
        ::close (fd);
        ASSERT_GE (next, 0);
        fd = next;
        // One preset near the top, one at the last depth that is read and one just below it. The
        // files stay empty, as listing goes by name and place.
        if (level == 3 || level == deepest || level == deepest + 1)
            ::close (::openat (fd, ("p" + juce::String (level) + ext).toRawUTF8(), O_WRONLY | O_CREAT, 0600));
    }
    ::close (fd);

    // On a thread with a small stack: a walk that recursed per folder would overflow it.
    testsupport::runOnThreadWithStack (128 * 1024, [this] { collection.setRootDirectory (root()); });

    // Levels 1 to the limit each give one folder; the root is not counted and deeper levels are
    // dropped.
    EXPECT_EQ (collection.getNumFolders(), deepest);
    // chain (3) is "d/d/d/", so the first expected entry is d/d/d/p3 plus the extension. The
    // preset one level past the limit must not appear.
    const auto chain = [] (int depth) { return juce::String::repeatedString ("d/", depth); };
    EXPECT_EQ (flatList(), names ({ chain (3) + "p3" + ext, chain (deepest) + "p" + juce::String (deepest) + ext }));

    // Taken down from the top, lifting the second level up each time, as
    // removing it by its full paths would take many seconds.
    for (int level : { 3, deepest, deepest + 1 })
        ASSERT_TRUE (root().getChildFile (chain (level) + "p" + juce::String (level) + ext).deleteFile());
    // The presets had to go first, because AT_REMOVEDIR removes only empty folders. Each round
    // moves d/d out to "next", removes the now empty d and renames "next" to d, shortening the
    // chain by one. After 1,999 rounds a single d is left, the first rename fails and the loop
    // ends.
    fd = ::open (root().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (fd, 0);
    while (::renameat (fd, "d/d", fd, "next") == 0)
    {
        ASSERT_EQ (::unlinkat (fd, "d", AT_REMOVEDIR), 0);
        ASSERT_EQ (::renameat (fd, "next", fd, "d"), 0);
    }
    ::close (fd);
}

TEST_F (PresetCollectionTest, PresetsAreCachedUntilTheNextRebuild)
{
    ParameterManager parameters;
    parameters.addParameter (new StringParameter (2, "Preset Name", {}));
    makePreset ("Lead" + ext, "Ann");
    // Cut off in the middle of a tag, so it cannot be parsed. It must still be listed and give a
    // preset with its file name and no values.
    root().getChildFile ("Broken" + ext).replaceWithText ("<Preset");
    collection.setRootDirectory (root());

    // "Broken" sorts before "Lead", which puts Lead at index 1.
    auto* preset = collection.getPreset (1, &parameters);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getName(), "Lead"); // the file name, not the attribute
    EXPECT_EQ (preset->getAuthor(), "Ann");
    EXPECT_EQ (preset->getNumValues(), 1);
    // The same pointer again shows that the second call did not load the file anew.
    EXPECT_EQ (collection.getPreset (1, &parameters), preset);

    auto* broken = collection.getPreset (0, &parameters);
    ASSERT_NE (broken, nullptr);
    EXPECT_EQ (broken->getName(), "Broken");
    EXPECT_EQ (broken->getNumValues(), 0);

    // The cached presets do not survive this, so the earlier pointers are not used again; the
    // reloaded preset is checked by its content.
    collection.rescan();
    auto* reloaded = collection.getPreset (1, &parameters);
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (reloaded->getAuthor(), "Ann");
}

TEST_F (PresetCollectionTest, PresetWithTooManyAttributesIsReadAsEmpty)
{
    ParameterManager parameters;
    parameters.addParameter (new StringParameter (2, "Preset Name", {}));
    juce::String attributes;
    // An entry is at most 11 bytes, as in x39999="1" with its leading space, so 12 apiece holds
    // them all without regrowing the string.
    attributes.preallocateBytes (40000 * 12);
    for (int i = 0; i < 40000; ++i)
        attributes << " x" << i << "=\"1\"";
    root()
        .getChildFile ("Wide" + ext)
        .replaceWithText ("<Preset author=\"Ann\"" + attributes + "><param name=\"Preset Name\" value=\"x\"/></Preset>");
    collection.setRootDirectory (root());

    auto* preset = collection.getPreset (0, &parameters);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getName(), "Wide");
    // The author stands first in the file and is well formed, yet it is not returned: an oversized
    // file is dropped as a whole, not read up to a limit.
    EXPECT_EQ (preset->getAuthor(), juce::String());
    EXPECT_EQ (preset->getNumValues(), 0);
}

// Saving replaces the name set earlier: "Something" becomes "Warm Pad", taken from the target file
// without its extension.
TEST_F (PresetCollectionTest, FilePresetSavesWithoutNameAndTakesTheFileName)
{
    ParameterManager parameters;
    parameters.addParameter (new StringParameter (2, "Preset Name", "init"));
    FilePreset preset;
    preset.setName ("Something");
    preset.addParameter (parameters.getParameter (2));
    const auto file = root().getChildFile ("Warm Pad" + ext);
    ASSERT_TRUE (preset.save (file, &parameters));
    EXPECT_EQ (preset.getName(), "Warm Pad");
    EXPECT_EQ (preset.getFile(), file);

    // Parsed straight from disk, because the preset object would report its name whether or not
    // the attribute had been written.
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("name"));
}

TEST_F (PresetCollectionTest, RebuildsCoalesceIntoOneNotification)
{
    CountingListener first, second;
    collection.addListener (&first);
    // Adding the same listener twice must not double its calls, and a null listener must be
    // ignored; the count of 1 below covers both.
    collection.addListener (&first);
    collection.addListener (nullptr);
    collection.addListener (&second);
    makePreset ("a" + ext);
    // Two rebuilds with no pumping in between, which have to end in a single call.
    collection.setRootDirectory (root());
    collection.rescan();
    EXPECT_EQ (first.calls, 0); // never synchronous
    testsupport::pumpMessages (50);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    // From here the counts part: first goes on to 2 while second stays at 1.
    collection.removeListener (&second);
    collection.rescan();
    testsupport::pumpMessages (50);
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (second.calls, 1);
}

// Changing the listener list from inside a callback must neither skip a remaining listener nor
// call a removed one. The expected counts require remover to be called before b, although it was
// added after it.
TEST_F (PresetCollectionTest, ListenerRemovingOthersDuringTheWalk)
{
    struct Remover : PresetCollection::Listener
    {
        void presetCollectionChanged (PresetCollection* c) override
        {
            ++calls;
            // Removes itself while its own callback is still running, the hardest case for the
            // walk.
            c->removeListener (this);
            c->removeListener (victim);
        }
        PresetCollection::Listener* victim = nullptr;
        int calls = 0;
    };
    CountingListener a, b;
    Remover remover;
    remover.victim = &b;
    collection.addListener (&a);
    collection.addListener (&b);
    collection.addListener (&remover);
    collection.rescan();
    testsupport::pumpMessages (50);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (b.calls, 0);
    EXPECT_EQ (a.calls, 1);
}

TEST_F (PresetCollectionTest, AddFileCreatesMissingFolderNodesInOrder)
{
    makeExampleTree();
    // Written after the scan, so neither A0 nor Deep has a node yet and addFile has to create
    // both.
    const auto saved = makePreset ("A/A0/Deep/new" + ext);
    collection.addFile (saved);
    // A0 is sorted in ahead of A1, and Deep comes last because it sits one level further down.
    EXPECT_EQ (folderList(), names ({ "A", "B", "A/A0", "A/A1", "A/A2", "A/A0/Deep" }));
    // The new preset takes index 3, right after a1, and pushes a11 from 3 to 4.
    EXPECT_EQ (collection.indexOfPreset (saved.getFullPathName()), 3);

    // Outside the root or missing: nothing.
    testsupport::TempFolder elsewhere;
    auto outside = elsewhere.get().getChildFile ("x" + ext);
    outside.replaceWithText ("<Preset/>");
    collection.addFile (outside);
    collection.addFile (root().getChildFile ("gone" + ext));
    // The six example presets plus the one added; the two refused files contribute nothing.
    EXPECT_EQ (collection.getNumPresets(), 7);
}

TEST_F (PresetCollectionTest, CreateFolderPicksNumberedNames)
{
    collection.setRootDirectory (root());
    // The plain name is used while it is free and numbering then starts at 2. The new folders show
    // up in the tree without a rescan.
    EXPECT_EQ (collection.createFolder (root()), path ("New folder"));
    EXPECT_EQ (collection.createFolder (root()), path ("New folder(2)"));
    EXPECT_EQ (collection.createFolder (root()), path ("New folder(3)"));
    EXPECT_EQ (folderList(), names ({ "New folder", "New folder(2)", "New folder(3)" }));

    // A parent outside the root and one that does not exist both give an empty path.
    EXPECT_EQ (collection.createFolder (root().getParentDirectory()), juce::String());
    EXPECT_EQ (collection.createFolder (root().getChildFile ("absent")), juce::String());
}

TEST_F (PresetCollectionTest, DuplicatePresetPicksNumberedNames)
{
    struct Case
    {
        const char* source;
        const char* existing;
        const char* expected;
    };
    // A trailing number in brackets is counted up until a free name is found: Lead(2) tries
    // Lead(3), which exists, and settles on Lead(4). Without such a number, (2) is appended, as
    // for "Bass 1" and "Odd(x)".
    const Case cases[] = {
        { "Bass", nullptr, "Bass(2)" },     { "Bass(3)", nullptr, "Bass(4)" }, { "Lead(2)", "Lead(3)", "Lead(4)" },
        { "Bass 1", nullptr, "Bass 1(2)" }, { "(5)", nullptr, "(5)(2)" }, // a bracket at the very start is part of the name
        { "Odd(x)", nullptr, "Odd(x)(2)" },
    };
    for (auto& c : cases)
    {
        makePreset (juce::String ("Dup/") + c.source + ext);
        if (c.existing != nullptr)
            makePreset (juce::String ("Dup/") + c.existing + ext);
    }
    // Every case shares the folder Dup, so all files are in place before the one scan.
    collection.setRootDirectory (root());

    for (auto& c : cases)
        EXPECT_EQ (collection.duplicatePreset (root().getChildFile (juce::String ("Dup/") + c.source + ext)),
                   path (juce::String ("Dup/") + c.expected + ext))
            << c.source;

    // Depends on the loop above: Bass(2) and Bass(4) were made there and Bass(3) was a source, so
    // 5 is the first free number.
    EXPECT_EQ (collection.duplicatePreset (root().getChildFile ("Dup/Bass" + ext)), path ("Dup/Bass(5)" + ext));
    EXPECT_TRUE (collection.findFolder (path ("Dup"))->containsFile (path ("Dup/Bass(5)" + ext)));

    // A copy the disk has no room for is refused and leaves no truncated file.
    const auto big = makePreset ("Dup/Big" + ext);
    // 512 lines of 17 characters add 8,704 bytes, well past the limit of 1024 set below, so the
    // copy fails after it has started.
    big.appendText (juce::String::repeatedString ("<!-- padding -->\n", 512));
    collection.rescan();
    {
        // Scoped by the braces, so the limit covers just this one copy.
        const testsupport::FileSizeLimit limit (1024);
        EXPECT_EQ (collection.duplicatePreset (big), juce::String());
    }
    EXPECT_FALSE (root().getChildFile ("Dup/Big(2)" + ext).exists());
    EXPECT_FALSE (collection.findFolder (path ("Dup"))->containsFile (path ("Dup/Big(2)" + ext)));
}

TEST_F (PresetCollectionTest, RefusedRenamesChangeNothing)
{
    makePreset ("Bass" + ext);
    makePreset ("Lead" + ext);
    makeFolder ("Sub");
    collection.setRootDirectory (root());
    // Lets the notification from setRootDirectory go out before the listener is added; otherwise
    // it would be counted below.
    testsupport::pumpMessages (20);
    CountingListener listener;
    collection.addListener (&listener);

    const auto bass = root().getChildFile ("Bass" + ext);
    // Covers a name already taken, path separators, parent references, blank names, a change of
    // case only, a trailing dot or space, a leading tilde or dot, and characters such as ":" and
    // "?".
    for (auto name : { "Lead", "a\\b", "a/b", "..", "../Bass", "   ", "", "bass", "a:b", "Acid.", "Acid ", "~", "~root", "Is it?",
                       ".hidden" })
        EXPECT_EQ (collection.renamePreset (bass, name), juce::String()) << name;

    const auto sub = root().getChildFile ("Sub");
    // A folder name gets no extension added, so here the full file name of the preset is what
    // collides.
    for (auto name : { "Bass" + ext, juce::String ("x/y"), juce::String ("x\\y"), juce::String (".."), juce::String ("."),
                       juce::String (" "), juce::String ("sub"), juce::String ("~") })
        EXPECT_EQ (collection.renameFolder (sub, name), juce::String()) << name;
    EXPECT_EQ (collection.renameFolder (root(), "Other"), juce::String());

    // Without pumping, a zero count would prove nothing, as calls are never made synchronously.
    testsupport::pumpMessages (20);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (flatList(), names ({ "Bass" + ext, "Lead" + ext }));
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_TRUE (sub.isDirectory());
    // Two presets and one folder, counted recursively: no refused name left a stray item anywhere
    // in the tree.
    EXPECT_EQ (root().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);
    collection.removeListener (&listener);
}

TEST_F (PresetCollectionTest, RenamesMoveTheItemAndKeepTheTree)
{
    makePreset ("Bass" + ext);
    makePreset ("Folder/inner" + ext);
    collection.setRootDirectory (root());

    // The new name is given without an extension, which the rename adds itself.
    EXPECT_EQ (collection.renamePreset (root().getChildFile ("Bass" + ext), "Acid"), path ("Acid" + ext));
    EXPECT_TRUE (root().getChildFile ("Acid" + ext).existsAsFile());
    EXPECT_FALSE (root().getChildFile ("Bass" + ext).exists());

    EXPECT_EQ (collection.renameFolder (root().getChildFile ("Folder"), "Renamed"), path ("Renamed"));
    // The preset inside the renamed folder is listed under its new path without a rescan.
    EXPECT_EQ (flatList(), names ({ "Acid" + ext, "Renamed/inner" + ext }));
    EXPECT_EQ (folderList(), names ({ "Renamed" }));
}

TEST_F (PresetCollectionTest, NamesThatReadAsPathsStayInTheirFolder)
{
    // "~shared" is another user's home folder to the framework's path parsing.
    const auto shared = makePreset ("Dup/~shared" + ext);
    collection.setRootDirectory (root());

    // The leading tilde becomes an underscore. "_shared" is free the first time, so no number is
    // added; the second copy finds it taken and becomes "_shared(2)".
    EXPECT_EQ (collection.duplicatePreset (shared), path ("Dup/_shared" + ext));
    EXPECT_EQ (collection.duplicatePreset (shared), path ("Dup/_shared(2)" + ext));
    // A name read as a path would have put the copy somewhere else, so the likely places are
    // checked for strays.
    for (const auto& place : { juce::File::getCurrentWorkingDirectory(), testsupport::testHome() })
        EXPECT_EQ (place.findChildFiles (juce::File::findFiles, false, "*" + ext).size(), 0) << place.getFullPathName();
    // The original and its two copies.
    EXPECT_EQ (root().getChildFile ("Dup").getNumberOfChildFiles (juce::File::findFiles), 3);

    // Dots inside a name are no path: the rule that renames also saves.
    EXPECT_EQ (collection.renamePreset (shared, "Pad..Warm"), path ("Dup/Pad..Warm" + ext));
}

TEST_F (PresetCollectionTest, MoveItemsReplacesFilesAndRefusesFoldersIntoThemselves)
{
    // The differing authors show afterwards which of the two Bass files survived.
    makePreset ("Bass" + ext, "new");
    makePreset ("Target/Bass" + ext, "old");
    makePreset ("Outer/Inner/x" + ext);
    makePreset ("Other/Outer"); // a file named like the folder to move
    collection.setRootDirectory (root());

    // A file of the same name in the target folder is replaced, and the source is gone afterwards.
    collection.moveItems ({ path ("Bass" + ext) }, root().getChildFile ("Target"));
    EXPECT_FALSE (root().getChildFile ("Bass" + ext).exists());
    EXPECT_TRUE (root().getChildFile ("Target/Bass" + ext).loadFileAsString().contains ("new"));

    // Into its own sub-folder, into its own parent, onto a file of its name: refused.
    const auto outer = root().getChildFile ("Outer");
    EXPECT_FALSE (collection.moveFolder (outer, outer.getChildFile ("Inner")));
    EXPECT_FALSE (collection.moveFolder (outer, outer));
    EXPECT_FALSE (collection.moveFolder (outer, root()));
    EXPECT_FALSE (collection.moveFolder (outer, root().getChildFile ("Other")));
    EXPECT_TRUE (root().getChildFile ("Other/Outer").existsAsFile());

    CountingListener listener;
    // Sends out what the earlier calls left pending, so the count below belongs to the one
    // moveItems call.
    testsupport::pumpMessages (20);
    collection.addListener (&listener);
    collection.moveItems ({ outer.getFullPathName() }, outer.getChildFile ("Inner"));
    EXPECT_TRUE (root().getChildFile ("Outer/Inner/x" + ext).existsAsFile());
    testsupport::pumpMessages (50);
    EXPECT_EQ (listener.calls, 1); // rescanned all the same
    collection.removeListener (&listener);

    EXPECT_TRUE (collection.moveFolder (outer, root().getChildFile ("Target")));
    collection.rescan();
    // Other/Outer is still on disk but lacks the extension, so it is not in the list.
    EXPECT_EQ (flatList(), names ({ "Target/Bass" + ext, "Target/Outer/Inner/x" + ext }));

    // Outside the root: refused.
    testsupport::TempFolder elsewhere;
    EXPECT_FALSE (collection.moveFile (root().getChildFile ("Target/Bass" + ext), elsewhere.get()));
}

TEST_F (PresetCollectionTest, MoveAcrossFileSystemsThatFailsPartWayLosesNothing)
{
    // A sub-folder linked to another file system makes the move a copy.
    const juce::File shm ("/dev/shm");
    if (! shm.isDirectory())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const auto elsewhere = shm.getNonexistentChildFile ("morvanta-test", "", false);
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    // Removes the folder on every way out, including the early return of a failed ASSERT. It lies
    // outside the fixture's temporary folder and needs its own cleanup.
    struct RemovedAtEnd
    {
        juce::File folder;
        ~RemovedAtEnd() { folder.deleteRecursively(); }
    } const removedAtEnd { elsewhere };
    ASSERT_TRUE (elsewhere.createSymbolicLink (root().getChildFile ("Linked"), false));

    auto source = makePreset ("Big" + ext);
    source.appendText (juce::String::repeatedString ("<!-- padding -->\n", 512));
    // Kept to show that a failed move leaves the source intact and that a successful one delivers
    // all of it.
    const auto sourceContents = source.loadFileAsString();
    const auto target = elsewhere.getChildFile ("Big" + ext);
    // With a file already in place, the move could lose the old target as well as the source.
    ASSERT_TRUE (target.replaceWithText ("old"));
    collection.setRootDirectory (root());

    {
        // The source is larger than 8,704 bytes, so the copy breaks off part way.
        const testsupport::FileSizeLimit limit (1024);
        collection.moveItems ({ source.getFullPathName() }, root().getChildFile ("Linked"));
    }
    EXPECT_EQ (source.loadFileAsString(), sourceContents);
    EXPECT_EQ (target.loadFileAsString(), "old");
    // The old target is the only entry, so the broken copy left no partial file next to it.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // With room on the disk the move goes through.
    collection.moveItems ({ source.getFullPathName() }, root().getChildFile ("Linked"));
    // The source disappears only in the run where the copy could be completed.
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (target.loadFileAsString(), sourceContents);
}

TEST_F (PresetCollectionTest, DeleteGoesToTheTrashOrIsRefused)
{
    const auto trash = testsupport::testHome().getChildFile (".local/share/Trash");
    // Starts from nothing, so whatever is found in the trash later was put there by this test.
    trash.deleteRecursively();
    makePreset ("Doomed" + ext);
    makePreset ("Gone/inside" + ext);
    collection.setRootDirectory (root());

    // A trash that cannot be made: refused, never deleted for good.
    ASSERT_TRUE (trash.getParentDirectory().createDirectory().wasOk());
    // A plain file where the trash folder belongs makes creating that folder impossible.
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    EXPECT_FALSE (collection.deleteFile (root().getChildFile ("Doomed" + ext)));
    EXPECT_FALSE (collection.deleteFolder (root().getChildFile ("Gone")));
    EXPECT_FALSE (collection.deleteItems ({ path ("Doomed" + ext), path ("Gone") }));
    EXPECT_TRUE (root().getChildFile ("Doomed" + ext).existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Gone/inside" + ext).existsAsFile());
    // The tree must agree with the disk: refused deletions leave both presets listed.
    EXPECT_EQ (collection.getNumPresets(), 2);

    // No trash yet: it is made. A path that is gone already is no failure.
    ASSERT_TRUE (trash.deleteFile());
    EXPECT_TRUE (collection.deleteItems ({ path ("Doomed" + ext), path ("Gone"), path ("Never" + ext) }));
    EXPECT_FALSE (root().getChildFile ("Doomed" + ext).exists());
    EXPECT_FALSE (root().getChildFile ("Gone").exists());
    // The freedesktop.org layout: items go under files and their records under info. A folder is
    // moved whole, with its contents.
    EXPECT_TRUE (trash.getChildFile ("files/Doomed" + ext).existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("files/Gone/inside" + ext).existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Gone.trashinfo").existsAsFile());
    EXPECT_EQ (collection.getNumPresets(), 0);

    // The root itself and things outside it are never trashed.
    EXPECT_FALSE (collection.deleteFolder (root()));
    trash.deleteRecursively();
}

TEST_F (PresetCollectionTest, DisplayPathAndInsideRoot)
{
    makeExampleTree();
    const auto display = collection.getDisplayPath (root().getChildFile ("A/a1" + ext));
    // Starts with the root folder's own name, not its full path.
    EXPECT_EQ (display, root().getFileName() + "/A/a1" + ext);
    EXPECT_TRUE (collection.isInsideRoot (root().getFullPathName()));
    // The root counts as inside itself, and the path need not exist: the example tree has no A/x.
    EXPECT_TRUE (collection.isInsideRoot (path ("A/x")));
    // With a root of /tmp/t this would be /tmp/tx/y: it begins with the same characters but is a
    // sibling, so comparing bare prefixes would wrongly accept it.
    EXPECT_FALSE (collection.isInsideRoot (root().getFullPathName() + "x/y"));
    EXPECT_FALSE (collection.isInsideRoot ({}));
}
} // namespace
