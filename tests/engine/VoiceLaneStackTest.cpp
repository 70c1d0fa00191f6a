#include "engine/EngineHarness.h"
#include "engine/VoiceGroup.h"
#include "parameters/ParameterIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using enginetest::EngineHarness;

// Hosts call the plug-in on audio threads they create themselves, some with
// small stacks: the voices must render there as they do anywhere else.
namespace
{
// The stack of the host's thread: the optimised build fits in 20 KB of it;
// the sanitized Debug build, whose frames are several times larger, in 28 KB.
// A voice alone used to need more.
constexpr size_t hostStackBytes = 32 * 1024;

struct StackCase
{
    const char* name;
    int laneLimit; // 1: every voice alone
    int voices; // notes on layer 1, one voice each
    bool sync;
    int quality; // 0 Normal, 1 High
};

void setUp (EngineHarness& h, const StackCase& c)
{
    h.get().setSoundQuality (c.quality);
    h.setPolyphony (0, c.voices, 1);
    h.setLayer (0, ParameterId::vcoSyncMode, c.sync ? 1.0f : 0.0f);
    for (int v = 0; v < c.voices; ++v)
        h.noteOn (0, 40 + 3 * v, 0.8f);
}

// Layer 1's output over a few blocks, the last ones after half the notes were released.
std::vector<float> render (EngineHarness& h, const StackCase& c)
{
    std::vector<float> out;
    for (int block = 0; block < 6; ++block)
    {
        if (block == 4)
            for (int v = 0; v < c.voices; v += 2)
                h.noteOff (0, 40 + 3 * v);
        h.render (256);
        out.insert (out.end(), h.pairLeft (0).begin(), h.pairLeft (0).end());
        out.insert (out.end(), h.pairRight (0).begin(), h.pairRight (0).end());
    }
    return out;
}
} // namespace

TEST (VoiceLaneStack, VoicesRenderOnAHostThreadWithASmallStackAsOnTheMainThread)
{
    const StackCase cases[] = {
        { "two groups of eight", 8, 16, false, 0 },  { "two groups of eight, High quality", 8, 16, false, 1 },
        { "one group with sync", 8, 8, true, 0 },    { "a voice alone", 1, 1, false, 0 },
        { "voices alone with sync", 1, 3, true, 1 },
    };
    for (const auto& c : cases)
    {
        VoiceGroup::setWidthLimit (c.laneLimit);
        EngineHarness onMain, onHost;
        setUp (onMain, c);
        setUp (onHost, c);
        const std::vector<float> expected = render (onMain, c);
        std::vector<float> got;
        testsupport::runOnThreadWithStack (hostStackBytes, [&] { got = render (onHost, c); });
        VoiceGroup::setWidthLimit (8);

        ASSERT_EQ (got.size(), expected.size()) << c.name;
        EXPECT_GT (EngineHarness::peak (expected), 1e-3f) << c.name;
        EXPECT_EQ (std::memcmp (got.data(), expected.data(), expected.size() * sizeof (float)), 0) << c.name;
    }
}
