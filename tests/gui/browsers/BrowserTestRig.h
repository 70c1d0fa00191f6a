/*
 * Writes preset files into a temporary tree, hands that tree to a real preset collection, and
 * reads back what a browser window over it shows. Tests write presets and folders first, call
 * scan() so the collection reads them, and then reset or steer the browser. Names go in relative
 * to the root and without extension. What the window shows comes back as a list of column names,
 * which can be compared with an expected list in one check.
 */
#pragma once

// A processor with one preset collection, "Timbres", in a temporary folder,
// and a browser window over it, as the editor makes them. The processor is
// the generic base with just enough of a preset kind (one value per preset),
// so the tests stay quick without the synthesizer and its editor.
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "processor/BasePlugin.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace browsertest
{
class LightPlugin : public BasePlugin
{
public:
    LightPlugin() : BasePlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        presetCollection = std::make_unique<PresetCollection> ("Timbres", ".mvtmb");
        // The default preset and the ones from createPreset() hold the same single parameter,
        // number 0, so both kinds have the same layout.
        defaults.addParameter (parameterManager.getParameter (0));
        defaults.setName ("Default");
    }

    std::unique_ptr<Preset> createPreset (PresetCollection*) override
    {
        auto p = std::make_unique<Preset>();
        p->addParameter (parameterManager.getParameter (0));
        return p;
    }
    // Counts the call and changes no parameter, so choosing a preset in a test leaves the current
    // sound as it was.
    void applyPreset (PresetCollection*, const Preset&) override { ++applied; }
    Preset* getDefaultPreset (PresetCollection*) override { return &defaults; }

    using BasePlugin::processBlock;
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::String getDescription() const override { return {}; }
    juce::String getVersion() const override { return {}; }
    juce::String getWebAddress() const override { return {}; }
    juce::String getYear() const override { return {}; }
    juce::String getBuildDate() const override { return {}; }
    juce::String getFormat() const override { return {}; }
    juce::String getPlatform() const override { return {}; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    Preset defaults;
    int applied = 0;
};

struct Rig
{
    // Creates the empty root folder only; the collection is not pointed at it before scan().
    Rig()
    {
        collection = processor->getPresetCollection (PresetKind::timbre);
        root = temp / "Timbres";
        root.createDirectory();
    }

    // A preset file of the collection's kind, made from the current sound.
    juce::File preset (const juce::String& relativeName, const juce::String& author = "Ann")
    {
        // "A/Bass" becomes Timbres/A/Bass.mvtmb. The name may contain folders, so the parent is
        // created before saving.
        auto file = root.getChildFile (relativeName + collection->getExtension());
        file.getParentDirectory().createDirectory();
        auto p = processor->createPreset (collection);
        p->setAuthor (author);
        // A failed save is recorded as a test failure, but the file is still returned and the test
        // runs on.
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
        // Runs the message loop briefly, so that messages already waiting are handled before the
        // test goes on.
        testsupport::pumpMessages (10);
    }

    juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }
    juce::String presetPath (const juce::String& relative) const { return path (relative + collection->getExtension()); }

    std::unique_ptr<BasePlugin> processor = std::make_unique<LightPlugin>();
    testsupport::TempFolder temp;
    // Borrowed from the processor, so it is valid only as long as the processor lives.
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

    // Null if the column at this index is not a folder column, for instance index 2 when the
    // columns are Timbres, A and the info on Bass.
    PresetBrowser::PresetDirectoryColumn* folderColumn (int index)
    {
        return dynamic_cast<PresetBrowser::PresetDirectoryColumn*> (browser().getColumn (index));
    }

    // Columns from left to right: a folder by its name, a preset's info as "info:" and the file
    // name without extension. With A/Bass chosen that gives Timbres, A, info:Bass. A column of
    // another type is left out.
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

    // Declared before the window, so it is destroyed after it.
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
