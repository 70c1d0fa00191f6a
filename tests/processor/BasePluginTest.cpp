// What the base gives the synthesizer: its own XML recognised by tag and
// application, the state notifications delivered on the message thread, the
// editor its factory makes once and every host window shows, and the fixed
// identity.
#include "processor/Tessaron.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Writes into a log that several listeners share, so a test can check the order between listeners
// as well as the calls themselves.
struct RecordingListener : BasePlugin::Listener
{
    RecordingListener (std::vector<juce::String>& logTo, const char* listenerName) : log (logTo), name (listenerName) {}
    void stateRestored (BasePlugin*) override { log.push_back (name + " restored"); }
    void stateSaved (BasePlugin*) override { log.push_back (name + " saved"); }

    // Held by reference, so the vector must outlive the listener.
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
    // Tag and application must both match. The application is compared as a whole, so "Morvanta2"
    // fails, as do an empty and a missing attribute.
    const Case cases[] = {
        { "PluginState", "Morvanta", true }, { "pluginstate", "MORVANTA", true },   { "PluginState", nullptr, false },
        { "PluginState", "", false },        { "PluginState", "Morvanta2", false }, { "UserSettings", "Morvanta", false },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement element (c.tag);
        // Null stands for an element without the attribute, a separate case from an empty one.
        if (c.application != nullptr)
            element.setAttribute ("application", c.application);
        EXPECT_EQ (plugin.isStateXml (element), c.own) << c.tag << " / " << (c.application ? c.application : "(none)");
    }

    // createOwnXml puts the application on the element itself, so the result passes the check for
    // its own tag and fails the one for state.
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
    // Adding second again must leave no trace: the expected logs below name it once per event.
    plugin.addListener (&second);
    // The cast picks the overload for BasePlugin::Listener, since JUCE's AudioProcessor has an
    // addListener for its own listener type. The null entry must be ignored when listeners are
    // told.
    plugin.addListener (static_cast<BasePlugin::Listener*> (nullptr));

    juce::MemoryBlock chunk;
    // This fetch causes a saved notification of its own, which is delivered and cleared here so
    // that it does not mix with the first case.
    plugin.getStateInformation (chunk);
    testsupport::pumpMessages (30);
    log.clear();

    // Two restores before the message thread runs: one notification.
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    plugin.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Listeners hear nothing during the calls themselves, only once messages are pumped.
    EXPECT_TRUE (log.empty());
    testsupport::pumpMessages (30);
    // The listener added last is told first.
    EXPECT_EQ (log, (std::vector<juce::String> { "second restored", "first restored" }));

    // A fetch after a restore: the restore is told first.
    log.clear();
    juce::MemoryBlock fetched;
    // The calls here run fetch first, then restore, yet the log has the restore first: the order
    // goes by the kind of event, not by the calls. Both listeners hear of the restore before
    // either hears of the fetch.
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

TEST (BasePlugin, TheFactorysEditorIsMadeOnceAndOutlivesEveryWindow)
{
    // Held by pointer so that the processor can be destroyed inside the test.
    auto plugin = std::make_unique<Tessaron>();
    // Without a factory there is no editor to offer the host.
    EXPECT_FALSE (plugin->hasEditor());
    EXPECT_EQ (plugin->getEditorComponent(), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::AudioProcessorEditor> (plugin->createEditor()), nullptr);

    int made = 0;
    BasePlugin* madeFor = nullptr;
    plugin->setEditorFactory ([&] (BasePlugin& processor) {
        ++made;
        madeFor = &processor;
        auto editor = std::make_unique<juce::Component>();
        editor->setSize (320, 240);
        return editor;
    });
    EXPECT_TRUE (plugin->hasEditor());
    // Setting the factory does not run it; the first request for the editor does.
    EXPECT_EQ (made, 0);

    auto* editor = plugin->getEditorComponent();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (madeFor, plugin.get());
    // Finds the editor already made, so the factory does not run again.
    plugin->createEditorEarly();
    EXPECT_EQ (plugin->getEditorComponent(), editor);

    // Each window shows the kept editor at its size and gives it back hidden.
    for (int opening = 0; opening < 2; ++opening)
    {
        // The window belongs to the caller, but the component inside stays with the plugin.
        // Deleting the window must detach the component without deleting it, or the second opening
        // would have nothing to show.
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditor());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (editor->getParentComponent(), window.get()) << opening;
        EXPECT_TRUE (editor->isVisible());
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 320, 240));
        window.reset();
        EXPECT_EQ (plugin->getEditorComponent(), editor);
        EXPECT_EQ (editor->getParentComponent(), nullptr);
        EXPECT_FALSE (editor->isVisible());
    }
    EXPECT_EQ (made, 1);

    // The editor goes with its processor.
    juce::Component::SafePointer<juce::Component> watch (editor);
    plugin.reset();
    EXPECT_EQ (watch.getComponent(), nullptr);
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
    // Ten characters are four for the year, two each for month and day, and two dashes. The length
    // is what shows the leading zeros, since getIntValue reads "03" and "3" alike.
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
    // 22 channels make eleven stereo pairs, with 21 as the last index, which is the one asked
    // about below.
    EXPECT_EQ (plugin.getMaxNumOutputChannels(), 22);
    EXPECT_EQ (plugin.getMidiKeyName (60), "");
    EXPECT_EQ (plugin.getNumPrograms(), 0);
    // With no programs, index 0 is already out of range and gives an empty name.
    EXPECT_EQ (plugin.getProgramName (0), "");
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_TRUE (plugin.producesMidi());
    EXPECT_TRUE (plugin.isOutputChannelStereoPair (21));
    EXPECT_FALSE (plugin.isInputChannelStereoPair (0));
}
