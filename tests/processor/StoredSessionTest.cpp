// Sessions and presets as version 1.0 wrote them, kept byte for byte in
// fixtures/version-1.0: every stored value away from its default, a
// modulation assign on each layer, host slots and MIDI controllers. Each loads
// through the path a user takes (the host's chunk, the preset browser's file
// load) into a fresh processor and must show the values and display texts
// recorded beside it; so must the defaults. A parameter renamed, a range,
// default, item or text law changed, or a format that reads differently, all
// break saved work, and show here first.
//
// The fixtures are never rewritten. After a deliberate change, rewrite the
// tables (run the binary directly) and review their diff:
//   MORVANTA_GOLDEN_PRINT=1 build/tests/processor/test_processor --gtest_filter='StoredSessions.*'
#include "parameters/AnswerParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/FloatParameter.h"
#include "parameters/LayerParameterLayout.h"
#include "parameters/LogicParameter.h"
#include "parameters/NoteParameter.h"
#include "parameters/ParameterIds.h"
#include "parameters/StateParameter.h"
#include "processor/HostParameterSlots.h"
#include "processor/MidiControl.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
const juce::File versionOne (MORVANTA_STORED_SESSIONS);

bool rewriteTables()
{
    const char* v = std::getenv ("MORVANTA_GOLDEN_PRINT");
    return v != nullptr && std::strcmp (v, "") != 0 && std::strcmp (v, "0") != 0;
}

// The type and the range or items, most derived types first.
juce::String typeOf (const Parameter* p)
{
    if (const auto* e = dynamic_cast<const EnumParameter*> (p))
        return "enum " + e->getItemText();
    if (const auto* n = dynamic_cast<const IntParameter*> (p))
        return juce::String (dynamic_cast<const NoteParameter*> (p) != nullptr ? "note " : "int ")
               + juce::String (n->getMinimum()) + ".." + juce::String (n->getMaximum());
    if (const auto* f = dynamic_cast<const FloatParameter*> (p))
        return "float " + juce::String (f->getMinimum()) + ".." + juce::String (f->getMaximum());
    if (dynamic_cast<const StateParameter*> (p) != nullptr)
        return "state";
    if (dynamic_cast<const AnswerParameter*> (p) != nullptr)
        return "answer";
    if (dynamic_cast<const LogicParameter*> (p) != nullptr)
        return "logic";
    if (dynamic_cast<const BoolParameter*> (p) != nullptr)
        return "bool";
    return "string";
}

// One line per parameter: index, name, automatable, the stored text, the
// normalised value the host sees, and the display text; without a reference
// also its type and range. With a reference, only the parameters whose value
// differs from it are listed.
juce::StringArray describeState (Tessaron& plugin, Tessaron* reference)
{
    juce::StringArray lines;
    auto& pm = plugin.parameterManager;
    for (int i = 0; i <= LayerParameterLayout::allCopies.last; ++i)
    {
        const auto* p = pm.getParameter (i);
        if (p == nullptr)
            continue;
        if (reference != nullptr && reference->parameterManager.getTextValue (i) == p->getTextValue())
            continue;
        char normalised[32];
        std::snprintf (normalised, sizeof (normalised), "%.9g", (double) p->getNormalisedValue());
        lines.add ("param\t" + juce::String (i) + "\t" + p->getName() + "\t" + (p->isAutomatable() ? "auto" : "fixed") + "\t"
                   + p->getTextValue() + "\t" + juce::String (normalised) + "\t" + plugin.getParameterDisplayText (i)
                   + (reference == nullptr ? "\t" + typeOf (p) : juce::String()));
    }
    // The assigns of each matrix, the host slots and the MIDI controllers,
    // each where it differs from the reference.
    auto addIfChanged = [&] (const juce::String& kind, int number, const juce::String& now, const juce::String& before) {
        if (reference == nullptr || now != before)
            lines.add (kind + "\t" + juce::String (number) + "\t" + now);
    };
    auto assignsOf = [] (Tessaron& p, int layer) {
        const auto xml = p.getMatrix (layer).createXml (p.parameterManager);
        const auto* assigns = xml->getChildByName ("Assigns");
        return assigns == nullptr ? juce::String()
                                  : assigns->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };
    auto controlledBy = [] (Tessaron& p, int controller) {
        const auto* parameter = p.midiControl->getParameterForController (controller);
        return parameter == nullptr ? juce::String() : parameter->getName();
    };
    for (int layer = 0; layer < Tessaron::numLayers; ++layer)
        addIfChanged ("matrix", layer, assignsOf (plugin, layer), reference != nullptr ? assignsOf (*reference, layer) : "");
    for (int slot = 0; slot < HostParameterSlots::numSlots; ++slot)
        addIfChanged ("slot", slot, plugin.getParameterName (slot),
                      reference != nullptr ? reference->getParameterName (slot) : "");
    for (int controller = 0; controller < 128; ++controller)
        addIfChanged ("controller", controller, controlledBy (plugin, controller),
                      reference != nullptr ? controlledBy (*reference, controller) : "");
    return lines;
}

// The first two fields name a line: its kind and its number.
juce::String tableKey (const juce::String& line)
{
    return line.upToFirstOccurrenceOf ("\t", true, false)
           + line.fromFirstOccurrenceOf ("\t", false, false).upToFirstOccurrenceOf ("\t", false, false);
}

// Compares the lines with the stored table, or rewrites it in print mode.
void checkStoredTable (const juce::String& tableName, const juce::StringArray& lines)
{
    const auto file = versionOne.getChildFile (tableName);
    if (rewriteTables())
    {
        ASSERT_TRUE (
            file.replaceWithText ("# Rewritten by MORVANTA_GOLDEN_PRINT=1 (see StoredSessionTest.cpp); never edited by hand.\n"
                                  + lines.joinIntoString ("\n") + "\n"));
        return;
    }
    juce::StringArray stored;
    file.readLines (stored);
    std::map<juce::String, juce::String> storedByKey, nowByKey;
    for (const auto& line : stored)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            storedByKey[tableKey (line)] = line;
    for (const auto& line : lines)
        nowByKey[tableKey (line)] = line;
    ASSERT_FALSE (storedByKey.empty()) << file.getFullPathName() << " holds no table";

    int reported = 0;
    auto report = [&] (const juce::String& what) {
        if (reported++ < 12)
            ADD_FAILURE() << tableName << ": " << what;
    };
    for (const auto& [key, line] : storedByKey)
    {
        const auto now = nowByKey.find (key);
        if (now == nowByKey.end())
            report ("stored " + line + "\n  now the value is the default or gone");
        else if (now->second != line)
            report ("stored " + line + "\n  now    " + now->second);
    }
    for (const auto& [key, line] : nowByKey)
        if (storedByKey.count (key) == 0)
            report ("not stored " + line);
    EXPECT_EQ (reported, 0) << tableName << ": " << reported << " lines differ";
}

class StoredSessions : public ::testing::Test
{
protected:
    testsupport::ScopedConfigHome home; // no settings from other tests change the defaults
    Tessaron fresh;
    testsupport::TempFolder folder;
};
} // namespace

TEST_F (StoredSessions, AFreshProcessorHasTheStoredDefaults)
{
    checkStoredTable ("defaults.table", describeState (fresh, nullptr));
}

TEST_F (StoredSessions, TheHostChunkLoadsToTheStoredValuesAndTexts)
{
    juce::MemoryBlock chunk;
    ASSERT_TRUE (versionOne.getChildFile ("session.chunk").loadFileAsData (chunk));
    Tessaron plugin;
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    checkStoredTable ("session.table", describeState (plugin, &fresh));
}

TEST_F (StoredSessions, EachPresetKindLoadsToTheStoredValuesAndTexts)
{
    struct Kind
    {
        PresetKind kind;
        const char* folder;
        const char* file;
    };
    for (const auto& kind :
         { Kind { PresetKind::global, "Presets", "global.vkprst" }, Kind { PresetKind::timbre, "Timbres", "timbre.vktmbr" },
           Kind { PresetKind::arpeggiator, "Arpe", "arpeggiator.vkarpe" }, Kind { PresetKind::reverb, "Reverb", "reverb.vkfx1" },
           Kind { PresetKind::delay, "Delay", "delay.vkfx2" } })
    {
        SCOPED_TRACE (kind.file);
        const auto copy = folder.get().getChildFile (kind.folder).getChildFile (kind.file);
        ASSERT_TRUE (copy.getParentDirectory().createDirectory());
        ASSERT_TRUE (versionOne.getChildFile (kind.file).copyFileTo (copy));

        Tessaron plugin;
        // Timbres and arpeggiator patterns load into the edited layer: the third here.
        plugin.parameterManager.setIntValue (ParameterId::selectedLayer, 3);
        auto* collection = plugin.getPresetCollection (kind.kind);
        ASSERT_NE (collection, nullptr);
        collection->setRootDirectory (copy.getParentDirectory());
        plugin.selectPresetFile (collection, copy.getFullPathName());
        ASSERT_EQ (plugin.getPresetFile (collection), copy.getFullPathName());

        Tessaron reference;
        reference.parameterManager.setIntValue (ParameterId::selectedLayer, 3);
        checkStoredTable (juce::String (kind.file).upToFirstOccurrenceOf (".", false, false) + ".table",
                          describeState (plugin, &reference));
    }
}
