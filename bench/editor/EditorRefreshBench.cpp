// What the editor's 25 ms refresh costs, as a share of one core (the
// "core_percent" counter, in percent): with the editor shown and nothing moving, and with
// MIDI arriving and every lamp and meter of the skin changing its frame each
// time, each changed widget then painted again as the window would.
#include "gui/editor/BasePluginEditor.h"
#include "gui/widgets/GFXAnimation.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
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
        // The mixer view, where the meters are: one view panel shows at a time.
        for (auto* view : { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" })
            if (auto* panel = BasePluginEditor::findControllerByName (&editor, view))
                panel->setVisible (juce::String (view) == "MixerPanel");
        collect (editor);
    }

    // Every lamp and meter that shows.
    void collect (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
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

// The process's CPU time per refresh as a share of the 25 ms between refreshes.
struct CoreShare
{
    explicit CoreShare (benchmark::State& s) : state (s), start (std::clock()) {}
    ~CoreShare()
    {
        const double seconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;
        state.counters["core_percent"] = 100.0 * seconds / juce::jmax<double> (1.0, (double) state.iterations()) / 0.025;
    }
    benchmark::State& state;
    std::clock_t start;
};

void BM_RefreshIdle (benchmark::State& state)
{
    Environment environment;
    ShownEditor shown;
    {
        CoreShare share (state);
        for (auto _ : state)
            shown.editor.timerCallback();
    }
}

void BM_RefreshAllLampsAndMetersMoving (benchmark::State& state)
{
    Environment environment;
    ShownEditor shown;
    juce::Image canvas (juce::Image::ARGB, shown.editor.getWidth(), shown.editor.getHeight(), true);
    int step = 0;
    CoreShare share (state);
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
}
} // namespace

BENCHMARK (BM_RefreshIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RefreshAllLampsAndMetersMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
