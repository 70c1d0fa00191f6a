// The five preset browser windows at the sizes the editor gives them, with
// its keyboard shown and hidden, on the shipped skin: each browser keeps the
// window's height down to what stands below it, and the global window's
// keyboard, legend and padlocks lie whole between its browser and its buttons.
#include "../dialogs/DialogTestSupport.h"
#include "EditorTestSupport.h"
#include "gui/browsers/GlobalPresetBrowserComponent.h"
#include "gui/browsers/LayersLayoutMidiKeyboard.h"
#include "gui/browsers/ListColumn.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/editor/PresetController.h"
#include "gui/editor/TessaronEditor.h"
#include "processor/AudioProcessorEditorWrapper.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using editortest::EditorRig;

namespace
{
// The global collection holds more folders than any window shows at once, and
// one preset, opened in the info column.
struct GlobalFolderRig : EditorRig
{
    GlobalFolderRig()
    {
        global = processor.getPresetCollection (PresetKind::global);
        root = juce::File (global->getRootFolder().getPath());
        root.deleteRecursively();
        for (int i = 1; i <= 30; ++i)
            root.getChildFile ("Folder " + juce::String (i).paddedLeft ('0', 2)).createDirectory();
        preset = root.getChildFile ("Folder 01").getChildFile ("Warm Pad.vkprst");
        EXPECT_TRUE (processor.savePresetFile (global, preset.getFullPathName()));
        global->rescan();
        testsupport::pumpMessages (10);
    }

    ~GlobalFolderRig()
    {
        root.deleteRecursively();
        global->rescan();
    }

    PresetCollection* global = nullptr;
    juce::File root, preset;
};

juce::Rectangle<int> boundsIn (juce::Component& window, juce::Component& c)
{
    return window.getLocalArea (&c, c.getLocalBounds());
}

// How many whole rows the browser's first column has the room to show.
int rowsShown (PresetBrowserWindow& window)
{
    auto* column = dynamic_cast<ColumnBrowser::ListColumn*> (window.getBrowser().getColumn (0));
    return column == nullptr ? 0 : column->getList().getHeight() / ColumnBrowser::ListColumn::rowHeight;
}

// Nothing left empty below the browser: the nearest visible part of the window
// under it starts within a margin of its bottom.
constexpr int margin = 6;

void expectBrowserReachesWhatIsBelow (PresetBrowserWindow& window, const juce::String& where)
{
    const int bottom = window.getBrowser().getBottom();
    int below = window.getHeight();
    for (auto* child : window.getChildren())
        if (child != &window.getBrowser() && child->isVisible() && child->getY() >= bottom)
            below = juce::jmin (below, child->getY());
    EXPECT_LE (below - bottom, margin) << where;
}

// Each visible part lies inside the area and clear of every other.
void expectApartInside (juce::Component& window, const std::vector<std::pair<juce::String, juce::Component*>>& parts,
                        juce::Rectangle<int> area, const juce::String& where)
{
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto a = boundsIn (window, *parts[i].second);
        EXPECT_TRUE (area.contains (a)) << where << ": " << parts[i].first << " " << a.toString() << " outside "
                                        << area.toString();
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE (a.intersects (boundsIn (window, *parts[j].second)))
                << where << ": " << parts[i].first << " over " << parts[j].first;
    }
}

void checkGlobalWindow (GlobalPresetBrowserComponent& window, const juce::String& where)
{
    juce::Rectangle<int> content;
    window.getContentBounds (content);
    const int buttonsTop =
        juce::jmin (boundsIn (window, window.getOkButton()).getY(), boundsIn (window, window.getRestoreDefaultButton()).getY());
    // Between the browser and the buttons, inside the window's frame, with
    // no more than a margin left empty under the lowest of them.
    const auto strip = content.withTop (window.getBrowser().getBottom()).withBottom (buttonsTop);
    auto& keyboard = window.getLayersKeyboard();
    std::vector<std::pair<juce::String, juce::Component*>> parts { { "the piano", &keyboard.getPiano() } };
    for (int i = 0; i < GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::numLayers; ++i)
        parts.push_back ({ "legend " + juce::String (i + 1), &keyboard.getLegend (i) });
    parts.push_back ({ "the padlocks", window.getLayerPadlockButton (0).findParentComponentOfClass<PanelComponent>() });
    expectApartInside (window, parts, strip, where);
    int lowest = 0;
    for (const auto& part : parts)
        lowest = juce::jmax (lowest, boundsIn (window, *part.second).getBottom());
    EXPECT_LE (buttonsTop - lowest, margin) << where << ": left empty under the legend and the padlocks";

    // The info column shows the preset's name, rating and author apart.
    auto* info = dynamic_cast<PresetBrowser::PresetInfoColumn*> (window.getBrowser().getLastColumn());
    ASSERT_NE (info, nullptr) << where;
    std::vector<std::pair<juce::String, juce::Component*>> fields;
    for (auto* child : info->getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            if (auto* label = dynamic_cast<juce::Label*> (child); label == nullptr || label->getText().isNotEmpty())
                fields.push_back ({ label != nullptr ? "\"" + label->getText() + "\"" : juce::String ("the rating"), child });
    EXPECT_GE (fields.size(), 4u) << where;
    expectApartInside (*info, fields, info->getLocalBounds(), where);
}
} // namespace

TEST (BrowserWindowLayout, EachBrowserKeepsTheWindowsHeightWithTheKeyboardShownAndHidden)
{
    GlobalFolderRig rig;
    auto* editor = dynamic_cast<TessaronEditor*> (&rig.editor);
    ASSERT_NE (editor, nullptr);
    if (TessaronEditor::findControllerByName (editor, "MainPanel") == nullptr)
        GTEST_SKIP() << "no embedded skin";

    const struct
    {
        const char* what;
        bool keyboard;
        int presetsHeight; // the "Presets" window's
        int rows; // whole rows its browser shows at least
    } cases[] = {
        { "keyboard hidden", false, 426, 8 },
        { "keyboard shown", true, 620, 18 },
    };
    for (const auto& c : cases)
    {
        rig.processor.keyboardVisible = c.keyboard;
        AudioProcessorEditorWrapper host (rig.processor, *editor);
        rig.processor.selectPresetFile (rig.global, rig.preset.getFullPathName());
        for (auto kind : allPresetKinds)
        {
            auto* window = editor->getPresets().getBrowserWindow (kind);
            ASSERT_NE (window, nullptr);
            const auto where = juce::String (c.what) + ", " + window->getTitle();
            window->open();
            testsupport::pumpMessages (30);
            expectBrowserReachesWhatIsBelow (*window, where);
            EXPECT_GE (rowsShown (*window), 8) << where;
            if (auto* global = dynamic_cast<GlobalPresetBrowserComponent*> (window))
            {
                EXPECT_EQ (window->getHeight(), c.presetsHeight) << where;
                EXPECT_GE (rowsShown (*window), c.rows) << where;
                checkGlobalWindow (*global, where);
                dialogtest::saveImage (dialogtest::render (*window),
                                       "presets-window-" + juce::String (c.what).replace (" ", "-"));
            }
            window->hide();
        }
    }
}
