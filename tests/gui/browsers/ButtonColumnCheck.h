#pragma once

// The map pages' button columns are made by one row helper; both pages' tests
// hold them to the same look: named, with a tooltip, 27 x 27, top to bottom.
#include <gtest/gtest.h>
#include <initializer_list>
#include <juce_gui_basics/juce_gui_basics.h>

namespace browsertest
{
struct ButtonCase
{
    juce::ImageButton& button;
    const char* name;
    const char* tooltip;
};

inline void expectButtonColumn (std::initializer_list<ButtonCase> column)
{
    int top = -1;
    for (const auto& c : column)
    {
        EXPECT_EQ (c.button.getName(), c.name);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
        EXPECT_EQ (c.button.getBounds().getWidth(), 27) << c.name;
        EXPECT_EQ (c.button.getBounds().getHeight(), 27) << c.name;
        EXPECT_GT (c.button.getY(), top) << c.name;
        top = c.button.getY();
    }
}
} // namespace browsertest
