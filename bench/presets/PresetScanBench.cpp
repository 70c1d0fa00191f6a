// Time of a preset collection scan over large and hostile trees, and of a
// whole plug-in instance coming up (VSTPluginMain, open) with such a tree
// as its preset folder. Trees are built once in a temporary folder.
#include "presets/PresetCollection.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int flatPresets = 50000;
constexpr int chainDepth = 200;
constexpr int loopLevels = 18;

// Empty preset files: the scan only lists them.
void makeFiles (const juce::File& folder, int count, const juce::String& extension)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Preset " + juce::String (i) + extension).create();
}

void link (const juce::File& target, const juce::File& at)
{
    if (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) != 0)
        std::abort();
}

struct Trees
{
    Trees()
    {
        base = juce::File::createTempFile ("morvanta-scan");
        base.createDirectory();

        makeFiles (flat(), flatPresets, ".vkprst");

        // 50,000 files, a chain of folders 200 deep, links back to the root
        // and out to "/".
        auto folder = hostile();
        makeFiles (folder, flatPresets, ".vkprst");
        link (juce::File ("/"), folder.getChildFile ("everything"));
        for (int i = 0; i < chainDepth; ++i)
        {
            folder = folder.getChildFile ("d");
            folder.createDirectory();
            folder.getChildFile ("p.vkprst").create();
        }
        link (hostile(), folder.getChildFile ("back"));

        // Folders L0..L18, each holding two links to the next: 2^18 paths
        // to the last one, and a link back to the top at the bottom.
        for (int i = 0; i <= loopLevels; ++i)
        {
            auto level = loops().getChildFile ("L" + juce::String (i));
            level.createDirectory();
            level.getChildFile ("p.vkprst").create();
        }
        for (int i = 0; i < loopLevels; ++i)
        {
            const auto next = loops().getChildFile ("L" + juce::String (i + 1));
            link (next, loops().getChildFile ("L" + juce::String (i)).getChildFile ("a"));
            link (next, loops().getChildFile ("L" + juce::String (i)).getChildFile ("b"));
        }
        link (loops(), loops().getChildFile ("L" + juce::String (loopLevels)).getChildFile ("top"));
    }
    ~Trees() { base.deleteRecursively (false); }

    juce::File flat() const { return base.getChildFile ("flat"); }
    juce::File hostile() const { return base.getChildFile ("hostile"); }
    juce::File loops() const { return base.getChildFile ("loops"); }
    juce::File base;
};

const Trees& trees()
{
    static Trees t;
    return t;
}

void scan (benchmark::State& state, const juce::File& folder)
{
    PresetCollection collection ("Presets", ".vkprst");
    for (auto _ : state)
    {
        collection.setRootDirectory (juce::File());
        collection.setRootDirectory (folder);
        benchmark::DoNotOptimize (collection.getNumPresets());
    }
    state.counters["presets"] = collection.getNumPresets();
}

void BM_Scan50000Presets (benchmark::State& state) { scan (state, trees().flat()); }
void BM_ScanPresetsChainAndLinkToRoot (benchmark::State& state) { scan (state, trees().hostile()); }
void BM_ScanLoopingLinkTree (benchmark::State& state) { scan (state, trees().loops()); }

// A plug-in instance whose five preset folders are links into the hostile
// tree: construction scans them all.
void BM_InstanceOverHostileFolders (benchmark::State& state)
{
    const auto home = trees().base.getChildFile ("home");
    const auto settings = home.getChildFile (".config/Trelvik/Morvanta");
    if (! settings.isDirectory())
    {
        settings.createDirectory();
        link (trees().hostile(), settings.getChildFile ("Presets"));
        link (trees().loops(), settings.getChildFile ("Timbres"));
        link (trees().flat(), settings.getChildFile ("Arpe"));
    }
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    for (auto _ : state)
    {
        juce::String error;
        auto plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
        if (plugin == nullptr)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (plugin.get());
    }
}
} // namespace

BENCHMARK (BM_Scan50000Presets)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ScanPresetsChainAndLinkToRoot)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_ScanLoopingLinkTree)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_InstanceOverHostileFolders)->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN();
