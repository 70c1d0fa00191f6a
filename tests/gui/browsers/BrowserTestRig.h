#pragma once

// A processor whose timbre collection lies in a temporary folder, and a
// browser window over it, as the editor makes them.
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace browsertest
{
struct Rig
{
    Rig()
    {
        collection = processor->getPresetCollection ("Timbres");
        root = temp / "Timbres";
        root.createDirectory();
    }

    // A preset file of the collection's kind, made from the current sound.
    juce::File preset (const juce::String& relativeName, const juce::String& author = "Ann")
    {
        auto file = root.getChildFile (relativeName + collection->getExtension());
        file.getParentDirectory().createDirectory();
        auto p = processor->createPreset (collection);
        p->setAuthor (author);
        EXPECT_TRUE (p->save (file, &processor->parameterManager));
        return file;
    }

    juce::File folder (const juce::String& relativeName)
    {
        auto f = root.getChildFile (relativeName);
        f.createDirectory();
        return f;
    }

    // Points the collection at the tree written so far.
    void scan()
    {
        collection->setRootDirectory (root);
        collection->rescan();
        testsupport::pumpMessages (10);
    }

    juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }
    juce::String presetPath (const juce::String& relative) const { return path (relative + collection->getExtension()); }

    std::unique_ptr<Tessaron> processor = std::make_unique<Tessaron>();
    testsupport::TempFolder temp;
    PresetCollection* collection = nullptr;
    juce::File root;
};

// The window, laid out at the editor's size with the editor's look-and-feel.
struct WindowRig : Rig
{
    WindowRig()
    {
        window = std::make_unique<PresetBrowserWindow> (processor.get(), collection);
        window->setLookAndFeel (&lookAndFeel);
        window->setTitle (collection->getName());
        window->setSize (900, 500);
    }
    ~WindowRig() { window->setLookAndFeel (nullptr); }

    PresetBrowser& browser() { return window->getBrowser(); }

    void reveal (const juce::String& path)
    {
        browser().setPathToReveal (path, true);
        browser().revealNow();
    }

    PresetBrowser::PresetDirectoryColumn* folderColumn (int index)
    {
        return dynamic_cast<PresetBrowser::PresetDirectoryColumn*> (browser().getColumn (index));
    }

    juce::StringArray columnNames()
    {
        juce::StringArray names;
        for (int i = 0; i < browser().getNumColumns(); ++i)
        {
            auto* c = browser().getColumn (i);
            if (auto* f = dynamic_cast<PresetBrowser::PresetDirectoryColumn*> (c))
                names.add (juce::File (f->getFolderPath()).getFileName());
            else if (auto* info = dynamic_cast<PresetBrowser::PresetInfoColumn*> (c))
                names.add ("info:" + juce::File (info->getPresetPath()).getFileNameWithoutExtension());
        }
        return names;
    }

    DefaultLookAndFeel lookAndFeel;
    std::unique_ptr<PresetBrowserWindow> window;
};

inline juce::StringArray names (std::initializer_list<const char*> items)
{
    juce::StringArray a;
    for (auto* s : items)
        a.add (s);
    return a;
}
} // namespace browsertest
