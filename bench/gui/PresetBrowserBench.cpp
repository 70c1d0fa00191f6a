// Opening a preset browser window over 5,000 presets in 200 folders and
// revealing the current preset, two folders down, with its info column. The
// target is under 200 ms per opening. Each round reveals another preset, so
// every info column reads its file from disk.
#include "BenchHome.h"
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>

namespace
{
constexpr int topFolders = 20, subFolders = 10, presetsPerFolder = 25;

struct Collection
{
    Collection()
    {
        processor = std::make_unique<Tessaron>();
        collection = processor->getPresetCollection (PresetKind::timbre);
        root = home.folder.getChildFile ("Timbres");

        juce::MemoryOutputStream text;
        processor->createPreset (collection)->createXml (&processor->parameterManager)->writeTo (text);
        for (int t = 0; t < topFolders; ++t)
            for (int s = 0; s < subFolders; ++s)
            {
                auto folder = root.getChildFile ("Bank " + juce::String (t)).getChildFile ("Set " + juce::String (s));
                folder.createDirectory();
                for (int p = 0; p < presetsPerFolder; ++p)
                {
                    auto file = folder.getChildFile ("Sound " + juce::String (p) + collection->getExtension());
                    file.replaceWithData (text.getData(), text.getDataSize());
                    paths.add (file.getFullPathName());
                }
            }
        collection->setRootDirectory (root);
    }
    // The home goes last, after the processor has written its settings into it.
    BenchHome home;
    juce::File root;
    std::unique_ptr<Tessaron> processor;
    PresetCollection* collection = nullptr;
    juce::StringArray paths;
};

// Made once: the benchmark function runs several times while it settles.
Collection& collection()
{
    static juce::ScopedJuceInitialiser_GUI gui;
    static Collection c;
    return c;
}

void OpenBrowserAndRevealCurrentPreset (benchmark::State& state)
{
    auto& c = collection();
    if (c.collection->getNumPresets() != c.paths.size())
    {
        state.SkipWithError ("the collection did not list every preset");
        return;
    }

    DefaultLookAndFeel lookAndFeel;
    int next = 0;
    for (auto _ : state)
    {
        const auto& path = c.paths[(next += 997) % c.paths.size()];
        PresetBrowserWindow window (c.processor.get(), c.collection);
        window.setLookAndFeel (&lookAndFeel);
        window.setTitle (c.collection->getName());
        window.setSize (900, 500);
        window.resetBrowser();
        window.setCurrentPresetPath (path);
        window.getBrowser().revealNow();
        if (window.getBrowser().getNumColumns() != 4)
            state.SkipWithError ("the preset was not revealed");
        window.setLookAndFeel (nullptr);
    }
}
} // namespace

BENCHMARK (OpenBrowserAndRevealCurrentPreset)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
