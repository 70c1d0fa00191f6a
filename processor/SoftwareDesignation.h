#pragma once

#include <juce_core/juce_core.h>

// The product's identity texts, shown by the About window and the options.
// getName has the framework processor's signature, so one override answers both.
class SoftwareDesignation
{
public:
    virtual ~SoftwareDesignation() = default;

    virtual const juce::String getName() const = 0;
    virtual juce::String getDescription() const = 0;
    virtual juce::String getVersion() const = 0;
    virtual juce::String getWebAddress() const = 0;
    virtual juce::String getYear() const = 0;
    virtual juce::String getFilePath() const = 0;
    virtual juce::String getBuildDate() const = 0;
    virtual juce::String getFormat() const = 0;
    virtual juce::String getPlatform() const = 0;
};
