// What the editor's 25 ms refresh costs, as a share of one core (the
// "core_percent" counter, in percent): with the editor shown and nothing moving, and with
// MIDI arriving and every lamp and meter of the skin changing its frame each
// time, each changed widget then painted again as the window would.
#include "gui/editor/BasePluginEditor.h"
#include "gui/widgets/GFXAnimation.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
struct Environment
{
    Environment()
    {
        // Keep the benchmark's settings folder out of the real home.
        folder = juce::File::createTempFile ("morvanta-bench");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }
    ~Environment() { folder.deleteRecursively(); }
    juce::File folder;
};

struct ShownEditor
{
    ShownEditor() : editor (*processor.getEditorComponent())
    {
        editor.setVisible (true);
        collect (editor);
    }

    void collect (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* a = dynamic_cast<GFXAnimation*> (child); a != nullptr && a->getFramesNum() > 1)
                animations.push_back (a);
            collect (*child);
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    Tessaron processor;
    BasePluginEditor& editor;
    std::vector<GFXAnimation*> animations;
};

// Iterations of 25 ms each: the share of one core is 4000 x seconds per iteration.
void reportCoreShare (benchmark::State& state)
{
    state.counters["core_percent"] = benchmark::Counter ((double) state.iterations() / 4000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RefreshIdle (benchmark::State& state)
{
    Environment environment;
    ShownEditor shown;
    for (auto _ : state)
        shown.editor.timerCallback();
    reportCoreShare (state);
}

void BM_RefreshAllLampsAndMetersMoving (benchmark::State& state)
{
    Environment environment;
    ShownEditor shown;
    juce::Image canvas (juce::Image::ARGB, shown.editor.getWidth(), shown.editor.getHeight(), true);
    int step = 0;
    for (auto _ : state)
    {
        shown.processor.midiActivity = 1;
        shown.editor.timerCallback();
        ++step;
        // The window gathers the changed areas and paints them in one pass.
        juce::RectangleList<int> dirty;
        for (auto* a : shown.animations)
        {
            a->setFrame (step % a->getFramesNum());
            dirty.add (shown.editor.getLocalArea (a, a->getLocalBounds()));
        }
        juce::Graphics g (canvas);
        g.reduceClipRegion (dirty);
        shown.editor.paintEntireComponent (g, false);
    }
    state.counters["widgets"] = (double) shown.animations.size();
    reportCoreShare (state);
}
} // namespace

BENCHMARK (BM_RefreshIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RefreshAllLampsAndMetersMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
