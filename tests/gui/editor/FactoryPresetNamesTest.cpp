// Every factory preset's name fits each text display of the shipped skin that
// shows a name of its kind: no cut-off names, no glyph the font lacks.
#include "gui/editor/TessaronEditor.h"
#include "gui/widgets/GFXDisplay.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterIds.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
// Walks the component tree depth first, parent before children, and appends to the caller's
// vector, so displays nested at any depth inside the editor are found.
void collectDisplays (juce::Component& c, std::vector<GFXDisplay*>& found)
{
    if (auto* d = dynamic_cast<GFXDisplay*> (&c))
        found.push_back (d);
    for (auto* child : c.getChildren())
        collectDisplays (*child, found);
}
} // namespace

TEST (FactoryPresetNames, FitEveryDisplayOfTheirKind)
{
    // Declared before the processor, so it is still in place while the processor is built and is
    // destroyed after it.
    testsupport::ScopedConfigHome home;
    Tessaron processor;
    auto* editor = testsupport::editorOf (processor);
    ASSERT_NE (editor, nullptr);
    if (TessaronEditor::findControllerByName (editor, "MainPanel") == nullptr)
        GTEST_SKIP() << "no embedded skin";

    // The name parameter of each kind, as a template index for the layer kinds.
    const std::map<int, juce::String> kindOfNameParameter { { ParameterId::presetName, "Presets" },
                                                            { ParameterId::timbrePresetName, "Timbres" },
                                                            { ParameterId::arpePresetName, "Arpe" },
                                                            { ParameterId::fx1PresetName, "Reverb" },
                                                            { ParameterId::fx2PresetName, "Delay" } };
    std::vector<GFXDisplay*> displays;
    collectDisplays (*editor, displays);

    // Counts the displays met for each kind. Without the count, a skin with no name display at all
    // would run no name check and still pass.
    std::map<juce::String, int> displaysOfKind;
    for (auto* display : displays)
    {
        auto* parameter = display->getParameter();
        if (parameter == nullptr)
            continue;
        // A layer's own copy of a parameter is mapped back to its template index, so the displays
        // of every layer match the single key in the map; other parameters are looked up by their
        // index as it is.
        const int index = parameter->getIndex();
        const auto found = kindOfNameParameter.find (
            LayerParameterLayout::layerOfCopy (index) >= 0 ? LayerParameterLayout::localIndexOf (index) : index);
        if (found == kindOfNameParameter.end())
            continue;
        ++displaysOfKind[found->second];

        // One cell holds one character, so the cell count is the longest name that fits: a name of
        // 16 characters passes with 16 cells and fails with 15.
        const int cells = display->getNumCells();
        ASSERT_GT (cells, 0) << display->getName();
        // The search is recursive, so presets in subfolders of the kind's folder are checked too.
        for (const auto& file :
             juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (found->second).findChildFiles (juce::File::findFiles, true))
        {
            const auto name = file.getFileNameWithoutExtension();
            EXPECT_LE (name.length(), cells) << name << " is cut off in " << display->getName();
            for (auto c : name)
                EXPECT_TRUE (c >= 32 && (int) c <= display->getLastCharacter()) << name << ": the font has no glyph for it";
        }
    }
    // A kind that was never counted gets a zero from operator[] here, and so fails.
    for (const auto& [index, kind] : kindOfNameParameter)
        EXPECT_GT (displaysOfKind[kind], 0) << "no display shows the names of " << kind;
}
