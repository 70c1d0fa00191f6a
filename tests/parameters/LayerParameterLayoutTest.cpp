// The numbering of the layer copies is stored in presets, host states and
// MIDI maps: layer 0..7's copy of template j is 1000 * (layer + 1) + j.
#include "parameters/LayerParameterLayout.h"
#include "parameters/ParameterManager.h"
#include <gtest/gtest.h>

TEST (LayerParameterLayout, EveryCopyLeadsBackToItsLayerAndTemplate)
{
    ParameterManager parameters;
    parameters.loadFromResource ("parameters.xml");
    LayerParameterLayout::addCopies (parameters);
    ASSERT_EQ (parameters.getNumParameters(), 280 + 8 * 189);
    EXPECT_EQ (parameters.getName (1003), "Layer 1 Audio Output Number");
    EXPECT_EQ (parameters.getName (8191), "Layer 8 FX3 Send");

    int copies = 0;
    for (int index = 0; index < 10000; ++index)
    {
        if (parameters.getParameter (index) == nullptr)
            continue;
        const int layer = LayerParameterLayout::layerOfCopy (index);
        if (layer < 0)
        {
            EXPECT_LT (index, 280);
            continue;
        }
        ++copies;
        const int local = LayerParameterLayout::localIndexOf (index);
        EXPECT_EQ (LayerParameterLayout::indexOfCopy (layer, local), index);
        EXPECT_EQ (parameters.getName (index), LayerParameterLayout::nameOfCopy (layer, parameters.getName (local)));
    }
    EXPECT_EQ (copies, 8 * 189);
}

TEST (LayerParameterLayout, IndicesAroundTheCopiesBelongToNoLayer)
{
    // 1192 and 7192 hold no parameter: locals end at 191, and 192 is a global.
    for (int index : { -1, 0, 3, 191, 999, 1000, 1002, 1192, 1999, 2002, 2192, 7192, 8192, 9003 })
        EXPECT_EQ (LayerParameterLayout::layerOfCopy (index), -1) << index;
    const std::pair<int, int> copies[] = { { 1003, 0 }, { 1191, 0 }, { 2003, 1 }, { 2191, 1 },
                                           { 5100, 4 }, { 7191, 6 }, { 8191, 7 } };
    for (auto [index, layer] : copies)
        EXPECT_EQ (LayerParameterLayout::layerOfCopy (index), layer) << index;
}
