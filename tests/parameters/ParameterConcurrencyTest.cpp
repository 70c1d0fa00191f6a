// Readers on several threads while the message thread (and an audio-like
// thread) set values: every read sees one of the values that were written,
// and asynchronous listeners still run on the message thread. Built into the
// normal, sanitizer and thread-sanitizer test runs.
#include "parameters/FloatParameter.h"
#include "parameters/ParameterManager.h"
#include "parameters/StringParameter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct AsyncCounter : Parameter::Listener
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> offMessageThread { false };

    void parameterChanged (Parameter*) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
        ++calls;
    }
};

struct SyncCounter : Parameter::Listener
{
    std::atomic<int> calls { 0 };
    void parameterChanged (Parameter*) override { ++calls; }
};

const juce::String longTextA = juce::String::repeatedString ("alpha ", 40);
const juce::String longTextB = juce::String::repeatedString ("omega ", 40);
} // namespace

TEST (ParameterConcurrency, ReadersNeverSeeTornValues)
{
    ParameterManager m;
    m.addParameter (new FloatParameter (0, "Level", 0.0f, 1.0f, 0.25f));
    m.addParameter (new StringParameter (1, "Name", longTextA));
    m.addParameter (new FloatParameter (2, "Bend", -1.0f, 1.0f, 0.0f));

    SyncCounter sync;
    AsyncCounter async;
    m.addListenerToAll (&sync); // joined before other threads run
    m.addAsyncListenerToAll (&async);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<long> reads { 0 };
    std::vector<std::thread> readers;

    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back ([&] {
            while (! stop.load())
            {
                const float level = m.getParameter (0)->getFloatValue();
                const auto text = m.getTextValue (1);
                const auto levelText = m.getTextValue (0);
                const float bend = m.getNormalisedValue (2);

                if (level != 0.25f && level != 0.75f)
                    ++bad;
                if (text != longTextA && text != longTextB)
                    ++bad;
                if (levelText != "0.250000000" && levelText != "0.750000000")
                    ++bad;
                if (bend < 0.0f || bend > 1.0f)
                    ++bad;

                ++reads;
            }
        });
    }

    // An audio-like thread sets the pitch bend with notification meanwhile.
    std::atomic<int> audioSets { 0 };
    std::thread audio ([&] {
        for (int i = 0; ! stop.load(); ++i, ++audioSets)
            m.getParameter (2)->setNormalisedValue ((i % 2) != 0 ? 1.0f : 0.0f, true);
    });

    // The message thread writes and keeps delivering asynchronous updates.
    for (int i = 0; i < 2000; ++i)
    {
        const bool odd = (i % 2) != 0;
        m.getParameter (0)->setFloatValue (odd ? 0.75f : 0.25f, true);
        m.setTextValue (1, odd ? longTextB : longTextA);

        if (i % 100 == 0)
            testsupport::pumpMessages (1);
    }

    testsupport::pumpMessages (20);
    stop = true;

    for (auto& r : readers)
        r.join();
    audio.join();

    testsupport::pumpMessages (30);
    EXPECT_EQ (bad.load(), 0);
    EXPECT_GT (reads.load(), 0);
    // Every change notifies exactly once: the first pass rewrites the defaults
    // (no change), so 3998 from this thread plus however many the audio thread made.
    EXPECT_EQ (sync.calls.load(), 3998 + audioSets.load());
    EXPECT_GT (async.calls.load(), 0);
    EXPECT_FALSE (async.offMessageThread.load());

    m.removeAsyncListenerFromAll (&async);
    for (int i = 0; i < 3; ++i)
        m.getParameter (i)->removeListener (&sync);
}
