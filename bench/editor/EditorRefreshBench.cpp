// What the editor's 25 ms refresh costs, as a share of one core (the
// "core_percent" counter, in percent): with the editor shown and nothing moving, and with
// MIDI arriving and every lamp and meter of the skin changing its frame each
// time. The window paints what the widgets asked to repaint, in one pass.
#include "BenchHome.h"
#include "gui/dialogs/ModalComponent.h"
#include "gui/editor/BasePluginEditor.h"
#include "gui/editor/TessaronEditor.h"
#include "gui/widgets/GFXAnimation.h"
#include "processor/Tessaron.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
using Environment = BenchHome;

// Stands for the host's window: gathers the areas its content asks to repaint,
// as the window system's peer does, and paints them in one pass.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        setCachedComponentImage (new DirtyAreas (*this));
        setVisible (true);
    }

    // Paints the gathered areas into the canvas and forgets them.
    void paintDirtyAreas (juce::Image& canvas)
    {
        auto& areas = static_cast<DirtyAreas*> (getCachedComponentImage())->areas;
        if (! areas.isEmpty())
        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (areas);
            getChildComponent (0)->paintEntireComponent (g, true);
        }
        areas.clear();
    }

private:
    struct DirtyAreas : juce::CachedComponentImage
    {
        explicit DirtyAreas (juce::Component& c) : window (c) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (window.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& window;
        juce::RectangleList<int> areas;
    };
};

// The processor's editor, made by the factory the plug-in's entry hands it.
BasePluginEditor& editorOf (Tessaron& processor)
{
    processor.setEditorFactory (TessaronEditor::create);
    return *dynamic_cast<BasePluginEditor*> (processor.getEditorComponent());
}

struct ShownEditor
{
    ShownEditor() : editor (editorOf (processor)), window (editor)
    {
        editor.setVisible (true);
        // The mixer view, where the meters are: one view panel shows at a time.
        for (auto* view : { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" })
            if (auto* panel = BasePluginEditor::findControllerByName (&editor, view))
                panel->setVisible (juce::String (view) == "MixerPanel");
        closeDialogs();
        collect (editor);
    }

    // A first run in an empty home asks to install the factory presets; the
    // meters are watched with no dialog open.
    void closeDialogs()
    {
        juce::Array<ModalComponent*> shownDialogs;
        for (auto* child : editor.getChildren())
            if (auto* cover = dynamic_cast<ModalComponent::CoveringWindow*> (child); cover != nullptr && cover->isVisible())
                for (auto* inside : cover->getChildren())
                    if (auto* dialog = dynamic_cast<ModalComponent*> (inside))
                        shownDialogs.add (dialog);
        for (auto* dialog : shownDialogs)
            dialog->hide();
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
    HostWindow window;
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
    juce::Image canvas (juce::Image::ARGB, shown.editor.getWidth(), shown.editor.getHeight(), true);
    shown.window.paintDirtyAreas (canvas);
    {
        CoreShare share (state);
        for (auto _ : state)
        {
            shown.editor.timerCallback();
            shown.window.paintDirtyAreas (canvas);
        }
    }
}

void BM_RefreshAllLampsAndMetersMoving (benchmark::State& state)
{
    Environment environment;
    ShownEditor shown;
    juce::Image canvas (juce::Image::ARGB, shown.editor.getWidth(), shown.editor.getHeight(), true);
    shown.window.paintDirtyAreas (canvas);
    int step = 0;
    {
        CoreShare share (state);
        for (auto _ : state)
        {
            shown.processor.midiActivity = 1;
            shown.editor.timerCallback();
            ++step;
            for (auto* a : shown.animations)
                a->setFrame (step % a->getFramesNum());
            shown.window.paintDirtyAreas (canvas);
        }
    }
    state.counters["widgets"] = (double) shown.animations.size();
}
} // namespace

BENCHMARK (BM_RefreshIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RefreshAllLampsAndMetersMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
