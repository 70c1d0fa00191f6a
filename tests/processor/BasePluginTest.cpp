// What the base gives the synthesizer: its own XML recognised by tag and
// application, the state notifications delivered on the message thread, the
// editor made once and shown by every host window, and the fixed identity.
#include "gui/editor/AudioProcessorEditorWrapper.h"
#include "gui/editor/BasePluginEditor.h"
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>
#include <vector>

namespace
{
// What ticks in the editor's tree: blinking widgets (and how many of them
// run their timers) and the framework keyboards whose state timer runs.
struct Ticking
{
    int blinking = 0, blinkTimers = 0, keyboards = 0, keyboardTimers = 0;

    explicit Ticking (juce::Component& root) { count (root); }

    void count (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* b = dynamic_cast<BlinkingComponent*> (child); b != nullptr && b->isBlinking())
            {
                ++blinking;
                blinkTimers += b->isBlinkTimerRunning() ? 1 : 0;
            }
            if (auto* k = dynamic_cast<juce::MidiKeyboardComponent*> (child))
            {
                ++keyboards;
                // The framework's keyboard keeps its timer behind a private base.
                keyboardTimers += ((juce::Timer&) *k).isTimerRunning() ? 1 : 0;
            }
            count (*child);
        }
    }
};

struct RecordingListener : BasePlugin::Listener
{
    RecordingListener (std::vector<juce::String>& logTo, const char* listenerName) : log (logTo), name (listenerName) {}
    void stateRestored (BasePlugin*) override { log.push_back (name + " restored"); }
    void stateSaved (BasePlugin*) override { log.push_back (name + " saved"); }

    std::vector<juce::String>& log;
    juce::String name;
};
} // namespace

TEST (BasePlugin, OwnXmlNeedsTheTagAndTheApplicationIgnoringCase)
{
    Tessaron plugin;
    struct Case
    {
        const char* tag;
        const char* application;
        bool own;
    };
    const Case cases[] = {
        { "PluginState", "Morvanta", true }, { "pluginstate", "MORVANTA", true },   { "PluginState", nullptr, false },
        { "PluginState", "", false },        { "PluginState", "Morvanta2", false }, { "UserSettings", "Morvanta", false },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement element (c.tag);
        if (c.application != nullptr)
            element.setAttribute ("application", c.application);
        EXPECT_EQ (plugin.isStateXml (element), c.own) << c.tag << " / " << (c.application ? c.application : "(none)");
    }

    auto own = plugin.createOwnXml ("UserSettings");
    EXPECT_EQ (own->getStringAttribute ("application"), "Morvanta");
    EXPECT_TRUE (plugin.isUserSettingsXml (*own));
    EXPECT_FALSE (plugin.isStateXml (*own));
}

TEST (BasePlugin, StateNotificationsCoalesceAndArriveInOrderOnTheMessageThread)
{
    Tessaron plugin;
    std::vector<juce::String> log;
    RecordingListener first (log, "first"), second (log, "second");
    plugin.addListener (&first);
    plugin.addListener (&second);
    plugin.addListener (&second);
    plugin.addListener (static_cast<BasePlugin::Listener*> (nullptr));

    juce::MemoryBlock chunk;
    plugin.getStateInformation (chunk);
    testsupport::pumpMessages (30);
    log.clear();

    // Two restores before the message thread runs: one notification.
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (log.empty());
    testsupport::pumpMessages (30);
    EXPECT_EQ (log, (std::vector<juce::String> { "second restored", "first restored" }));

    // A fetch after a restore: the restore is told first.
    log.clear();
    juce::MemoryBlock fetched;
    plugin.getStateInformation (fetched);
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    testsupport::pumpMessages (30);
    EXPECT_EQ (log, (std::vector<juce::String> { "second restored", "first restored", "second saved", "first saved" }));

    // A fetch alone tells only of the fetch.
    log.clear();
    plugin.getStateInformation (fetched);
    testsupport::pumpMessages (30);
    EXPECT_EQ (log, (std::vector<juce::String> { "second saved", "first saved" }));
}

TEST (BasePlugin, TheEditorIsMadeOnceAndOutlivesEveryWindow)
{
    Tessaron plugin;
    auto* editor = plugin.getEditorComponent();
    ASSERT_NE (editor, nullptr);
    // Its refresh timer and its widgets' blinking (the 32 arpeggiator length
    // steps blink from the start) run only while a window shows it; its
    // keyboards' state timers never run, the refresh watches their keys.
    EXPECT_FALSE (editor->isTimerRunning());
    const bool skin = editor->isSkinLoaded();
    {
        const Ticking closed (*editor);
        EXPECT_GE (closed.blinking, skin ? 32 : 0);
        EXPECT_GE (closed.keyboards, skin ? 2 : 1);
        EXPECT_EQ (closed.blinkTimers, 0);
        EXPECT_EQ (closed.keyboardTimers, 0);
    }

    plugin.createEditorEarly();
    EXPECT_EQ (plugin.getEditorComponent(), editor);

    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditor());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (editor->getParentComponent(), window.get()) << opening;
        EXPECT_TRUE (editor->isVisible());
        EXPECT_TRUE (editor->isTimerRunning());
        EXPECT_EQ (editor->getTimerInterval(), 25);
        const Ticking open (*editor);
        EXPECT_EQ (open.blinkTimers, open.blinking);
        EXPECT_GE (open.keyboards, skin ? 2 : 1);
        EXPECT_EQ (open.keyboardTimers, 0);
        window.reset();
        EXPECT_EQ (plugin.getEditorComponent(), editor);
        EXPECT_EQ (editor->getParentComponent(), nullptr);
        EXPECT_FALSE (editor->isVisible());
        EXPECT_FALSE (editor->isTimerRunning());
        const Ticking closed (*editor);
        EXPECT_EQ (closed.blinkTimers, 0);
        EXPECT_EQ (closed.keyboardTimers, 0);
    }
}

TEST (BasePlugin, IdentityAndFixedHostAnswers)
{
    Tessaron plugin;
    const std::pair<juce::String, juce::String> texts[] = {
        { plugin.getName(), "Morvanta" },
        { plugin.getShortName(), "VK" },
        { plugin.getDescription(), "Multitimbral Polyphonic Synthesizer" },
        { plugin.getVersion(), "1.0.1" },
        { plugin.getFormat(), "VST" },
        { plugin.getPlatform(), "64bit" },
        { plugin.getYear(), plugin.getBuildDate().substring (0, 4) },
    };
    for (const auto& [actual, expected] : texts)
        EXPECT_EQ (actual, expected);

    // Year, month and day of the build, each with its leading zeros.
    const auto date = plugin.getBuildDate();
    ASSERT_EQ (date.length(), 10) << date;
    const auto parts = juce::StringArray::fromTokens (date, "-", {});
    ASSERT_EQ (parts.size(), 3) << date;
    EXPECT_GE (parts[0].getIntValue(), 2020) << date;
    EXPECT_TRUE (parts[1].getIntValue() >= 1 && parts[1].getIntValue() <= 12) << date;
    EXPECT_TRUE (parts[2].getIntValue() >= 1 && parts[2].getIntValue() <= 31) << date;
    EXPECT_TRUE (plugin.getFilePath().isNotEmpty());

    EXPECT_TRUE (plugin.hasCredits());
    EXPECT_TRUE (plugin.getCreditsText().isNotEmpty());
    EXPECT_EQ (plugin.getMaxNumInputChannels(), 0);
    EXPECT_EQ (plugin.getMaxNumOutputChannels(), 22);
    EXPECT_EQ (plugin.getMidiKeyName (60), "");
    EXPECT_EQ (plugin.getNumPrograms(), 0);
    EXPECT_EQ (plugin.getProgramName (0), "");
    EXPECT_TRUE (plugin.hasEditor());
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_TRUE (plugin.producesMidi());
    EXPECT_TRUE (plugin.isOutputChannelStereoPair (21));
    EXPECT_FALSE (plugin.isInputChannelStereoPair (0));
}
