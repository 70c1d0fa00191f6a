#include "parameters/ParameterModulationMatrix.h"
#include "parameters/ParameterManager.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using Matrix = ParameterModulationMatrix;
using Assign = Matrix::Assign;

constexpr int vcfFrequency = 60;
constexpr int vcfResonance = 61;
constexpr int voiceVolume = 157;

const char* const matrixTestParameters = R"(
<PluginParameters application="Morvanta">
  <param index="60" name="VCF Frequency" type="float"/>
  <param index="61" name="VCF Resonance" type="float"/>
  <param index="157" name="Voice Volume" type="float"/>
</PluginParameters>)";

// Records every listener call as text, in call order.
struct RecordingListener : Matrix::Listener
{
    explicit RecordingListener (juce::String tagToUse = {}) : tag (std::move (tagToUse)) {}

    static juce::String text (const Assign& a)
    {
        return juce::String (a.source) + "/" + juce::String (a.parameterIndex) + "/" + juce::String (a.amount);
    }

    void record (const juce::String& call)
    {
        calls.add (tag + call);
        if (sharedLog != nullptr)
            sharedLog->add (tag + call);
    }

    void assignAdded (Matrix*, const Assign& a) override { record ("added " + text (a)); }
    void assignRemoved (Matrix*, const Assign& a) override { record ("removed " + text (a)); }
    void assignChanged (Matrix*, const Assign& b, const Assign& a) override { record ("changed " + text (b) + " " + text (a)); }
    void pitchScaleChanged (Matrix*, int key) override
    {
        ++pitchCalls;
        lastKey = key;
    }

    juce::String tag;
    juce::StringArray calls;
    juce::StringArray* sharedLog = nullptr;
    int pitchCalls = 0;
    int lastKey = -1;
};

struct CountingChangeListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class ParameterModulationMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override { names.loadParametersXml (*juce::parseXML (matrixTestParameters)); }

    std::vector<int> sourceParameters (int source) const
    {
        std::vector<int> result;
        for (int n = 0; n < matrix.getNumSourceParameters (source); ++n)
            result.push_back (matrix.getSourceParameter (source, n));
        return result;
    }

    std::vector<int> noteParameters() const
    {
        std::vector<int> result;
        for (int n = 0; n < matrix.getNumNoteParameters(); ++n)
            result.push_back (matrix.getNoteParameter (n));
        return result;
    }

    ParameterManager names;
    Matrix matrix;
};
} // namespace

//==============================================================================
TEST_F (ParameterModulationMatrixTest, SourceNamesAndIdsMatchExactly)
{
    const juce::StringArray expected { "Modulation",       "Expression", "Pitch Bend", "Velocity", "Pitch",
                                       "Channel Pressure", "Sustain",    "Arpe Gate",  "Arpe Tie" };

    for (int id = 0; id < Matrix::numSources; ++id)
    {
        EXPECT_EQ (Matrix::getSourceName (id), expected[id]);
        EXPECT_EQ (Matrix::getSourceId (expected[id]), id);
    }

    EXPECT_EQ (Matrix::getSourceName (-1), "");
    EXPECT_EQ (Matrix::getSourceName (9), "");
    EXPECT_EQ (Matrix::getSourceId ("velocity"), -1);
    EXPECT_EQ (Matrix::getSourceId (""), -1);
}

TEST_F (ParameterModulationMatrixTest, ContinuousSourcesShiftTheNormalisedValue)
{
    matrix.addAssign ({ Matrix::modulation, vcfFrequency, 0.5f }, true);
    matrix.setSourceValue (Matrix::modulation, 127.0f / 127.0f);

    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.7f), 1.0f);

    matrix.addAssign ({ Matrix::pitchBend, vcfResonance, 0.25f }, true);
    matrix.setSourceValue (Matrix::pitchBend, -1.0f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfResonance, 0.1f), 0.0f);

    // Two assigns on one target add up; Velocity is a note source and takes no part here.
    matrix.addAssign ({ Matrix::expression, vcfFrequency, -0.25f }, true);
    matrix.addAssign ({ Matrix::velocity, vcfFrequency, 1.0f }, true);
    matrix.setSourceValue (Matrix::expression, 1.0f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.3f), 0.55f);

    // A parameter without continuous assigns comes back as it was, not clamped.
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (voiceVolume, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, std::nanf ("")), 0.0f);
}

TEST_F (ParameterModulationMatrixTest, NoteModulationPlainAndScaled)
{
    struct Case
    {
        float amount;
        float velocity;
        bool scaled;
        float expected;
    };
    const Case cases[] = {
        { 0.5f, 1.0f, true, 1.0f },  { 0.5f, 0.0f, true, 0.5f },  { -0.5f, 0.0f, true, 1.0f },
        { -0.5f, 1.0f, true, 0.5f }, { 0.5f, 1.0f, false, 0.5f }, { -0.5f, 1.0f, false, -0.5f },
    };

    for (const auto& c : cases)
    {
        Matrix m;
        m.addAssign ({ Matrix::velocity, voiceVolume, c.amount }, false);
        const float result = c.scaled ? m.getNoteModulationScaled (voiceVolume, 60, c.velocity)
                                      : m.getNoteModulation (voiceVolume, 60, c.velocity);
        EXPECT_FLOAT_EQ (result, c.expected) << c.amount << " " << c.velocity << " " << c.scaled;
    }

    // 0.8 x 0.5 + 0.9 x 0.8 = 1.12, limited to 1.
    matrix.addAssign ({ Matrix::velocity, vcfFrequency, 0.5f }, false);
    matrix.addAssign ({ Matrix::pitch, vcfFrequency, 0.8f }, false);
    matrix.setPitchScale (64, 0.9f, false);
    EXPECT_FLOAT_EQ (matrix.getNoteModulation (vcfFrequency, 64, 0.8f), 1.0f);
    EXPECT_FLOAT_EQ (matrix.getNoteModulation (vcfFrequency, 0, 0.0f), 0.0f);

    EXPECT_TRUE (matrix.hasNoteModulation (vcfFrequency));
    EXPECT_FALSE (matrix.hasNoteModulation (vcfResonance));
    EXPECT_FLOAT_EQ (matrix.getNoteModulation (vcfResonance, 64, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getNoteModulationScaled (vcfResonance, 64, 1.0f), 0.0f);
}

TEST_F (ParameterModulationMatrixTest, DerivedTablesFollowTheAssigns)
{
    matrix.addAssign ({ Matrix::modulation, vcfResonance, 0.1f }, false);
    matrix.addAssign ({ Matrix::modulation, vcfFrequency, 0.2f }, false);
    matrix.addAssign ({ Matrix::modulation, vcfResonance, 0.3f }, false);
    matrix.addAssign ({ -1, vcfFrequency, 0.4f }, false); // half-set rows modulate nothing
    matrix.addAssign ({ Matrix::pitch, -1, 0.5f }, false);
    matrix.addAssign ({ Matrix::pitch, voiceVolume, 0.5f }, false);
    matrix.addAssign ({ Matrix::velocity, vcfResonance, 0.5f }, false);

    EXPECT_EQ (sourceParameters (Matrix::modulation), (std::vector<int> { vcfResonance, vcfFrequency }));
    EXPECT_EQ (noteParameters(), (std::vector<int> { voiceVolume, vcfResonance }));
    EXPECT_EQ (matrix.getSourceParameter (Matrix::modulation, 2), -1);
    EXPECT_EQ (matrix.getSourceParameter (9, 0), -1);
    EXPECT_EQ (matrix.getNumSourceParameters (-1), 0);
    EXPECT_EQ (matrix.getNoteParameter (2), -1);

    // A new source moves the target between the tables; removing drops it.
    matrix.changeAssign (1, { Matrix::sustain, vcfFrequency, 0.2f });
    EXPECT_EQ (sourceParameters (Matrix::modulation), (std::vector<int> { vcfResonance }));
    EXPECT_EQ (sourceParameters (Matrix::sustain), (std::vector<int> { vcfFrequency }));

    matrix.removeAssign (5);
    EXPECT_EQ (noteParameters(), (std::vector<int> { vcfResonance }));
    EXPECT_EQ (matrix.getNumAssigns(), 6);
}

TEST_F (ParameterModulationMatrixTest, ChangesNotifyListenersLastAddedFirst)
{
    RecordingListener first ("1:"), second ("2:");
    matrix.addListener (&first);
    matrix.addListener (&second);
    matrix.addListener (&second);
    matrix.addListener (nullptr);
    juce::StringArray order;
    first.sharedLog = second.sharedLog = &order;

    matrix.addAssign ({ Matrix::modulation, vcfFrequency, 0.5f }, false);
    matrix.addAssign ({ Matrix::expression, vcfResonance, 0.25f }, true);
    EXPECT_EQ (order, juce::StringArray ({ "2:added 1/61/0.25", "1:added 1/61/0.25" }));

    // Only a new amount: no rebuild is needed, but the listeners hear of it
    // and the value follows at once.
    matrix.setSourceValue (Matrix::modulation, 1.0f);
    matrix.changeAssign (0, { Matrix::modulation, vcfFrequency, 0.25f });
    EXPECT_EQ (first.calls[1], "1:changed 0/60/0.5 0/60/0.25");
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.5f), 0.75f);

    matrix.changeAssign (0, { Matrix::modulation, vcfFrequency, 0.25f }); // equal: nothing
    matrix.changeAssign (2, { Matrix::modulation, vcfFrequency, 0.1f }); // out of range: nothing
    matrix.removeAssign (-1);
    matrix.removeAssign (2);
    matrix.moveAssign (1, 0); // no call
    EXPECT_EQ (matrix.getAssign (0), (Assign { Matrix::expression, vcfResonance, 0.25f }));
    EXPECT_EQ (first.calls.size(), 2);

    matrix.removeAssign (0);
    EXPECT_EQ (first.calls[2], "1:removed 1/61/0.25");
    EXPECT_EQ (second.calls.size(), 3);

    // Clearing tells nobody of removed assigns, only of the pitch scale being reset.
    matrix.clear();
    EXPECT_EQ (first.calls.size(), 3);
    EXPECT_EQ (first.pitchCalls, 128);
    EXPECT_EQ (matrix.getNumAssigns(), 0);
    EXPECT_FALSE (matrix.hasNoteModulation (vcfFrequency));

    matrix.removeListener (&first);
    matrix.addAssign ({}, true);
    EXPECT_EQ (first.calls.size(), 3);
    EXPECT_EQ (second.calls.size(), 4);
    matrix.removeListener (&second);
}

TEST_F (ParameterModulationMatrixTest, ListenerRemovingItselfDuringACallDoesNotStopTheWalk)
{
    struct SelfRemoving : RecordingListener
    {
        Matrix* owner = nullptr;
        void assignAdded (Matrix* m, const Assign& a) override
        {
            RecordingListener::assignAdded (m, a);
            owner->removeListener (this);
        }
    };

    RecordingListener early;
    SelfRemoving late;
    late.owner = &matrix;
    matrix.addListener (&early);
    matrix.addListener (&late);

    matrix.addAssign ({}, true);
    matrix.addAssign ({}, true);
    EXPECT_EQ (late.calls.size(), 1);
    EXPECT_EQ (early.calls.size(), 2);
    matrix.removeListener (&early);
}

TEST_F (ParameterModulationMatrixTest, MoveAssignReordersWithinTheList)
{
    for (int i = 0; i < 4; ++i)
        matrix.addAssign ({ Matrix::modulation, vcfFrequency, (float) i / 10.0f }, false);

    auto amounts = [this] {
        juce::String s;
        for (int i = 0; i < matrix.getNumAssigns(); ++i)
            s << juce::String (juce::roundToInt (matrix.getAssign (i).amount * 10.0f));
        return s;
    };

    matrix.moveAssign (0, 2);
    EXPECT_EQ (amounts(), "1203");
    matrix.moveAssign (1, 99);
    EXPECT_EQ (amounts(), "1032");
    matrix.moveAssign (7, 0);
    matrix.moveAssign (2, 2);
    EXPECT_EQ (amounts(), "1032");
    EXPECT_EQ (matrix.getAssign (4), Assign());

    matrix.setSourceValue (Matrix::modulation, 1.0f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.0f), 0.6f) << "the sum survives moves";
}

TEST_F (ParameterModulationMatrixTest, PitchScaleDefaultsClampsAndIgnoresOtherKeys)
{
    EXPECT_FLOAT_EQ (matrix.getPitchScale (0), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (127), 1.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (64), 64.0f * (1.0f / 127.0f));
    EXPECT_FLOAT_EQ (matrix.getPitchScale (-1), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (128), 0.0f);

    RecordingListener listener;
    matrix.addListener (&listener);
    matrix.setPitchScale (10, 1.5f, true);
    matrix.setPitchScale (11, -1.0f, true);
    matrix.setPitchScale (12, std::nanf (""), false);
    matrix.setPitchScale (128, 0.5f, true);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (10), 1.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (11), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (12), 0.0f);
    EXPECT_EQ (listener.pitchCalls, 2);
    EXPECT_EQ (listener.lastKey, 11);

    matrix.clear();
    EXPECT_FLOAT_EQ (matrix.getPitchScale (10), 10.0f * (1.0f / 127.0f));
    matrix.removeListener (&listener);
}

TEST_F (ParameterModulationMatrixTest, SourceValuesAreStoredUnclampedForKnownSources)
{
    matrix.setSourceValue (Matrix::pitchBend, -1.0f);
    matrix.setSourceValue (Matrix::arpeTie, 3.0f);
    matrix.setSourceValue (9, 1.0f);
    matrix.setSourceValue (-1, 1.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (Matrix::pitchBend), -1.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (Matrix::arpeTie), 3.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (9), 0.0f);
}

TEST_F (ParameterModulationMatrixTest, BroadcastersReachTheMessageThread)
{
    CountingChangeListener pitch, source, content;
    matrix.getPitchScaleBroadcaster().addChangeListener (&pitch);
    matrix.getSourceValueBroadcaster().addChangeListener (&source);
    matrix.getContentBroadcaster().addChangeListener (&content);

    matrix.setSourceValue (Matrix::modulation, 0.5f);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return source.count == 1; }));
    EXPECT_EQ (pitch.count + content.count, 0);

    matrix.setPitchScale (5, 0.5f, false);
    matrix.setPitchScale (5, 0.25f, true);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return pitch.count == 1; }));
    EXPECT_EQ (content.count, 0);

    matrix.readXml (nullptr, names);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return content.count == 1 && pitch.count == 2; }));

    matrix.getPitchScaleBroadcaster().removeChangeListener (&pitch);
    matrix.getSourceValueBroadcaster().removeChangeListener (&source);
    matrix.getContentBroadcaster().removeChangeListener (&content);
}

//==============================================================================
TEST_F (ParameterModulationMatrixTest, XmlRoundTripKeepsAssignOrderAndPitchScale)
{
    matrix.addAssign ({ Matrix::velocity, voiceVolume, 0.5f }, false);
    matrix.addAssign ({}, false); // an empty row is not stored
    matrix.addAssign ({ Matrix::modulation, -1, 0.125f }, false); // a half-set one is
    matrix.addAssign ({ Matrix::arpeTie, vcfFrequency, -1.0f }, false);
    matrix.addAssign ({ Matrix::pitchBend, vcfResonance, 0.1f }, false);
    for (int key = 0; key < 128; ++key)
        matrix.setPitchScale (key, (float) ((key * 37) % 128) / 127.0f, false);

    const auto xml = matrix.createXml (names);
    ASSERT_EQ (xml->getTagName(), "ModulationMatrix");
    auto* first = xml->getChildByName ("Assigns")->getChildElement (0);
    EXPECT_EQ (first->getAttributeName (0), "controller");
    EXPECT_EQ (first->getAttributeName (1), "parameter");
    EXPECT_EQ (first->getAttributeName (2), "amount");
    EXPECT_EQ (first->getStringAttribute ("controller"), "Velocity");
    EXPECT_EQ (first->getStringAttribute ("parameter"), "Voice Volume");

    Matrix copy;
    RecordingListener listener;
    copy.addListener (&listener);
    copy.readXml (xml.get(), names);

    ASSERT_EQ (copy.getNumAssigns(), 4);
    EXPECT_EQ (copy.getAssign (0), (Assign { Matrix::velocity, voiceVolume, 0.5f }));
    EXPECT_EQ (copy.getAssign (1), (Assign { Matrix::modulation, -1, 0.125f }));
    EXPECT_EQ (copy.getAssign (2), (Assign { Matrix::arpeTie, vcfFrequency, -1.0f }));
    EXPECT_EQ (copy.getAssign (3), (Assign { Matrix::pitchBend, vcfResonance, 0.1f }));
    for (int key = 0; key < 128; ++key)
        ASSERT_EQ (copy.getPitchScale (key), matrix.getPitchScale (key)) << key;

    EXPECT_TRUE (listener.calls.isEmpty()) << "reading tells no listener of single assigns";
    EXPECT_TRUE (copy.hasNoteModulation (voiceVolume));
    copy.removeListener (&listener);
}

TEST_F (ParameterModulationMatrixTest, ReadingIsLenientAboutCaseAndStrictAboutValues)
{
    matrix.readXml (juce::parseXML (R"(
        <modulationmatrix>
          <ASSIGNS>
            <Assign controller="velocity" parameter="VCF Frequency" amount="0.5"/>
            <assign controller="Pitch" parameter="vcf frequency" amount="3"/>
            <assign controller="Sustain" parameter="VCF Resonance" amount="abc"/>
            <assign controller="Sustain" parameter="VCF Resonance" amount="-1e300"/>
            <assign controller="Sustain" parameter="VCF Resonance"/>
            <assign controller="Sustain" parameter="VCF Resonance" amount="nan"/>
            <assign controller="Sustain" parameter="VCF Resonance" amount=" -0.25 dB"/>
            <other controller="Sustain" parameter="VCF Resonance" amount="0.5"/>
          </ASSIGNS>
          <pitchscale>
            <scale pitch="200" value="0.5"/>
            <scale pitch="4294967306" value="0.5"/>
            <scale value="0.75"/>
            <scale pitch="20" value="7"/>
            <scale pitch="21" value="-0.5"/>
            <SCALE pitch="22" value="0.5"/>
          </pitchscale>
        </modulationmatrix>)")
                        .get(),
                    names);

    ASSERT_EQ (matrix.getNumAssigns(), 7);
    EXPECT_EQ (matrix.getAssign (0), (Assign { -1, vcfFrequency, 0.5f }));
    EXPECT_EQ (matrix.getAssign (1), (Assign { Matrix::pitch, -1, 1.0f }));
    // An amount that is no number reads as -1, one that starts with a number as that number.
    EXPECT_EQ (matrix.getAssign (2), (Assign { Matrix::sustain, vcfResonance, -1.0f })) << "abc";
    EXPECT_EQ (matrix.getAssign (3), (Assign { Matrix::sustain, vcfResonance, -1.0f }));
    EXPECT_EQ (matrix.getAssign (4), (Assign { Matrix::sustain, vcfResonance, -1.0f })) << "no amount";
    EXPECT_EQ (matrix.getAssign (5), (Assign { Matrix::sustain, vcfResonance, -1.0f })) << "nan";
    EXPECT_EQ (matrix.getAssign (6), (Assign { Matrix::sustain, vcfResonance, -0.25f }));
    EXPECT_FALSE (matrix.hasNoteModulation (vcfFrequency));

    EXPECT_FLOAT_EQ (matrix.getPitchScale (0), 0.75f) << "a missing pitch means key 0";
    EXPECT_FLOAT_EQ (matrix.getPitchScale (10), 10.0f / 127.0f) << "an overflowing pitch is no key";
    EXPECT_FLOAT_EQ (matrix.getPitchScale (20), 1.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (21), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (22), 0.5f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (127), 1.0f);
}

TEST_F (ParameterModulationMatrixTest, ReadingAnotherElementClearsAndReadsNothing)
{
    matrix.addAssign ({ Matrix::modulation, vcfFrequency, 0.5f }, false);
    matrix.setPitchScale (3, 1.0f, false);

    matrix.readXml (juce::parseXML ("<HostParametersMap><Assigns><assign controller=\"Sustain\" "
                                    "parameter=\"VCF Resonance\" amount=\"1\"/></Assigns></HostParametersMap>")
                        .get(),
                    names);
    EXPECT_EQ (matrix.getNumAssigns(), 0);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (3), 3.0f / 127.0f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (vcfFrequency, 0.5f), 0.5f);

    // Without a PitchScale the scale stays at its reset state.
    matrix.setPitchScale (3, 1.0f, false);
    matrix.readXml (juce::parseXML ("<ModulationMatrix/>").get(), names);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (3), 3.0f / 127.0f);
}
