// Building the store from XML, lookups, typed access and bulk listener work.
#include "parameters/BoolParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/FloatParameter.h"
#include "parameters/IntParameter.h"
#include "parameters/NoteParameter.h"
#include "parameters/ParameterManager.h"
#include "parameters/StringParameter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <limits>

namespace
{
// A fatal assertion in a helper leaves only the helper, so after a parse error the calling test
// goes on with the store unchanged.
void load (ParameterManager& manager, const char* xml)
{
    auto root = juce::XmlDocument::parse (xml);
    ASSERT_NE (root, nullptr);
    manager.loadParametersXml (*root);
}

// Counts change calls only; it serves as both a synchronous and an asynchronous listener.
struct Counter : Parameter::Listener
{
    int calls = 0;
    void parameterChanged (Parameter*) override { ++calls; }
};
} // namespace

TEST (ParameterManager, LoaderSkipsInvalidRowsAndKeepsTheFirstOfDuplicates)
{
    ParameterManager m;
    // Rows are dropped for a missing or negative index, an empty name, an unknown type, a name or
    // index already taken, or another tag. That leaves index 0 and 6 to 14, ten parameters. Tag
    // and attribute names match in any case, but type values do not: Float with a capital is
    // refused.
    load (m, R"(<pluginparameters APPLICATION="Test">
        <param index="0" name="A" value="0.25"/>
        <param name="No Index" value="1"/>
        <param index="-1" name="Minus One"/>
        <param index="2" name=""/>
        <param index="3" name="Capital" type="Float"/>
        <param index="4" name="A" type="int"/>
        <param index="0" name="Other"/>
        <other index="5" name="Not A Param"/>
        <!-- comment -->
        <PARAM INDEX="6" NAME="Upper Case Names" TYPE="int" MIN="-5" MAX="5" VALUE="9" AUTO=" true"/>
        <param index="7" name="Auto Yes" type="bool" auto="yes"/>
        <param index="8" name="Auto On" type="state" auto="on" value="on"/>
        <param index="9" name="Note" type="note" value="middle"/>
        <param index="10" name="Enum" type="enum" enum="x;y;z"/>
        <param index="11" name="Enum Number" type="enum" enum="x;y;z" value="1"/>
        <param index="12" name="Text" type="string" value="Hello"/>
        <param index="13" name="Answer" type="answer" value="yes"/>
        <param index="14" name="Logic" type="logic" value="1"/>
      </pluginparameters>)");

    EXPECT_EQ (m.getApplication(), "Test");
    EXPECT_EQ (m.getNumParameters(), 10);
    EXPECT_EQ (m.getName (0), "A");
    EXPECT_EQ (m.getTextValue (0), "0.250000000");
    EXPECT_TRUE (dynamic_cast<FloatParameter*> (m.getParameter (0)) != nullptr); // no type: float
    // Without an auto attribute a parameter is not automatable.
    EXPECT_FALSE (m.getParameter (0)->isAutomatable());
    // The first row with index 0 stays, and the name of the refused one does not become findable.
    EXPECT_EQ (m.getIndex ("Other"), -1);
    EXPECT_EQ (m.getIndex ("Capital"), -1);
    EXPECT_EQ (m.getParameter (3), nullptr);
    EXPECT_EQ (m.getParameter (4), nullptr);
    EXPECT_EQ (m.getParameter (5), nullptr);

    auto* upper = dynamic_cast<IntParameter*> (m.getParameter (6));
    ASSERT_NE (upper, nullptr);
    EXPECT_EQ (upper->getMinimum(), -5);
    // The value 9 lies above the maximum and is clamped to 5.
    EXPECT_EQ (upper->getIntValue(), 5);
    // The space before true in the attribute does no harm.
    EXPECT_TRUE (upper->isAutomatable());

    EXPECT_TRUE (m.getParameter (7)->isAutomatable());
    EXPECT_FALSE (m.getBoolValue (7)); // bool without value starts false
    // The word on counts as true for a value but not for the auto attribute, as the next two
    // checks show.
    EXPECT_FALSE (m.getParameter (8)->isAutomatable());
    EXPECT_TRUE (m.getBoolValue (8));
    EXPECT_EQ (m.getIntValue (9), 0); // no note name: 0
    EXPECT_EQ (m.getTextValue (10), "x"); // enum without value: first item
    // Text that names no item is read as a normalised number, so 1 means the end of the range, z,
    // and not the item at position 1, which would be y.
    EXPECT_EQ (m.getTextValue (11), "z"); // "1" is no item: normalised 1
    EXPECT_EQ (m.getTextValue (12), "Hello");
    EXPECT_EQ (m.getTextValue (13), "yes");
    EXPECT_EQ (m.getTextValue (14), "1");
}

TEST (ParameterManager, WrongRootEmptiesButRecordsTheApplication)
{
    ParameterManager m;
    load (m, R"(<PluginParameters application="First"><param index="0" name="A"/></PluginParameters>)");
    ASSERT_EQ (m.getNumParameters(), 1);

    // The store is emptied before the root tag is judged, so a wrong root loses the old
    // parameters, while its application attribute is still taken over.
    load (m, R"(<Something application="Second"><param index="0" name="A"/></Something>)");
    EXPECT_EQ (m.getNumParameters(), 0);
    EXPECT_EQ (m.getApplication(), "Second");

    load (m, R"(<PluginParameters><param index="1" name="B"/></PluginParameters>)");
    // A root without the attribute resets the application instead of keeping the one from the
    // previous load.
    EXPECT_EQ (m.getApplication(), "");
    EXPECT_EQ (m.getNumParameters(), 1);
}

// A resource that cannot be found changes nothing, whereas a document with the wrong root empties
// the store.
TEST (ParameterManager, MissingResourceLeavesTheManagerAsItWas)
{
    ParameterManager m;
    load (m, R"(<PluginParameters><param index="1" name="B"/></PluginParameters>)");
    m.loadFromResource ("no-such-resource.xml");
    EXPECT_EQ (m.getNumParameters(), 1);
}

// The store takes ownership of what it is given, even when it refuses it, so the caller never
// deletes a parameter after the call.
TEST (ParameterManager, AddParameterOwnsAndRefuses)
{
    ParameterManager m;
    auto* a = new IntParameter (5, "A", 0, 10, 3);
    EXPECT_TRUE (m.addParameter (a));
    // Adding the stored object again must return false without deleting it, or the pointer
    // compared in the next check would dangle.
    EXPECT_FALSE (m.addParameter (a)); // the same object stays
    EXPECT_EQ (m.getParameter (5), a);
    EXPECT_FALSE (m.addParameter (new IntParameter (5, "B", 0, 1, 0))); // index taken: deleted
    EXPECT_FALSE (m.addParameter (new IntParameter (6, "A", 0, 1, 0))); // name taken: deleted
    // The smallest int has no positive counterpart in int and is refused as an index, although
    // other negative indices are accepted here.
    EXPECT_FALSE (m.addParameter (new IntParameter (std::numeric_limits<int>::min(), "Min", 0, 1, 0)));
    EXPECT_EQ (m.getNumParameters(), 1);

    // Indices that share nothing but their absolute value stay apart.
    EXPECT_TRUE (m.addParameter (new IntParameter (-5, "Negative", 0, 1, 1)));
    EXPECT_EQ (m.getIntValue (-5), 1);
    EXPECT_EQ (m.getIntValue (5), 3);
    // Looking up the refused index must also answer null.
    EXPECT_EQ (m.getParameter (std::numeric_limits<int>::min()), nullptr);

    // This destroys the parameters, so the pointer a must not be used from here on.
    m.clear();
    EXPECT_EQ (m.getNumParameters(), 0);
    EXPECT_EQ (m.getParameter (5), nullptr);
    EXPECT_EQ (m.getIndex ("A"), -1);
}

TEST (ParameterManager, AccessByMissingIndexAnswersNeutrally)
{
    ParameterManager m;
    m.addParameter (new IntParameter (1, "Target", 0, 10, 4));

    EXPECT_EQ (m.getParameter (99), nullptr);
    EXPECT_EQ (m.getName (99), "");
    EXPECT_EQ (m.getNormalisedValue (99), 0.0f);
    EXPECT_EQ (m.getIntValue (99), 0);
    EXPECT_FALSE (m.getBoolValue (99));
    EXPECT_EQ (m.getTextValue (99), "");
    EXPECT_EQ (m.getIndex ("target"), -1); // names match with case
    EXPECT_EQ (m.findParameterByName ("target"), nullptr);

    // Setters with an unknown index do nothing.
    m.setIntValue (99, 3);
    m.setTextValue (99, "3");
    m.setBoolValue (99, true);
    // The first argument is the target and the second the source. Either one may be unknown, and a
    // null source is ignored too, so parameter 1 keeps its 4.
    m.copyValue (1, 99);
    m.copyValue (99, 1);
    m.setValueFrom (1, nullptr);
    EXPECT_EQ (m.getIntValue (1), 4);
}

// Setting through the manager notifies synchronous listeners without being asked to, in contrast
// to the parameter's own setters, which take a flag.
TEST (ParameterManager, SettersByIndexNotify)
{
    ParameterManager m;
    m.addParameter (new IntParameter (1, "Int", 0, 10, 0));
    m.addParameter (new FloatParameter (2, "Float", 0.0f, 1.0f, 0.0f));
    m.addParameter (new BoolParameter (3, "Bool"));
    m.addParameter (new StringParameter (4, "Text", "Default"));

    Counter sync;
    m.addListenerToAll (&sync);
    m.addListenerToAll (&sync); // no duplicates

    // Each of the five sets below changes its parameter, so each gives one call; being added twice
    // does not double them.
    m.setIntValue (1, 7);
    m.setTextValue (2, "0.5");
    m.setBoolValue (3, true);
    // The value crosses types as text: the integer 7 becomes the string 7.
    m.setValueFrom (4, m.getParameter (1));
    m.copyValue (2, 1); // 7 clamps to 1
    EXPECT_EQ (sync.calls, 5);
    EXPECT_EQ (m.getTextValue (4), "7");
    EXPECT_EQ (m.getTextValue (2), "1.000000000");
    // 7 in the range 0 to 10 is 0.7 when normalised.
    EXPECT_FLOAT_EQ (m.getNormalisedValue (1), 0.7f);

    // A synchronous listener may read and set other parameters through the manager.
    struct Chained : Parameter::Listener
    {
        // Has no initial value, so it must be assigned before the listener is added.
        ParameterManager* manager;
        void parameterChanged (Parameter* p) override
        {
            // Reacts to parameter 1 alone, so the set it makes on parameter 4 does not lead back
            // into it.
            if (p->getIndex() == 1)
                manager->setTextValue (4, manager->getTextValue (1));
        }
    } chained;
    chained.manager = &m;
    m.addListener (1, &chained);
    m.setIntValue (1, 2);
    // The new text is there as soon as setIntValue returns, because the chained set runs inside
    // the call.
    EXPECT_EQ (m.getTextValue (4), "2");

    // The listeners are destroyed before the manager, which was declared first, so they are
    // removed while both still exist.
    m.getParameter (1)->removeListener (&chained);
    for (int i = 1; i <= 4; ++i)
        m.getParameter (i)->removeListener (&sync);
    testsupport::pumpMessages (10);
}

TEST (ParameterManager, AsyncListenersAndNotifyAll)
{
    ParameterManager m;
    m.addParameter (new IntParameter (1, "One", 0, 10, 0));
    m.addParameter (new IntParameter (2, "Two", 0, 10, 0));

    Counter sync, all, single;
    m.addListener (1, &sync);
    m.addAsyncListenerToAll (&all);
    m.addAsyncListener (2, &single);
    m.addAsyncListener (99, &single); // no parameter: nothing

    // Notifies without any change of value. The synchronous listener is called at once, the others
    // when messages run: all hears from both parameters and single from parameter 2 only.
    m.notifyAll();
    EXPECT_EQ (sync.calls, 1);
    // Pending updates are merged per parameter, not across the manager, so all is called twice.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return all.calls >= 2 && single.calls >= 1; }));
    testsupport::pumpMessages (20);
    EXPECT_EQ (all.calls, 2);
    EXPECT_EQ (single.calls, 1);

    m.removeAsyncListenerFromAll (&all);
    m.removeAsyncListener (2, &single);
    // Both values really change, so a listener left behind by the removal would be called. Only
    // the synchronous one on parameter 1 still is.
    m.setIntValue (1, 5);
    m.setIntValue (2, 5);
    testsupport::pumpMessages (30);
    EXPECT_EQ (all.calls, 2);
    EXPECT_EQ (single.calls, 1);
    EXPECT_EQ (sync.calls, 2);
    m.getParameter (1)->removeListener (&sync);
}
