#pragma once

#include "gui/dialogs/CreditsText.h"
#include "gui/dialogs/WindowComponent.h"

class BasePlugin;

// The product's identity (name, description, version, format and platform,
// build date, the plug-in file and a link to its web page) above the
// scrolling credits. No title bar: a click anywhere but on the link closes it.
class AboutWindow : public WindowComponent, public CreditsText::Listener
{
public:
    explicit AboutWindow (BasePlugin* processor);
    ~AboutWindow() override;

    CreditsText& getCredits() noexcept { return credits; }
    juce::HyperlinkButton& getLink() noexcept { return link; }

    bool isBackgroundDimmed() override { return true; }
    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void creditsTextClicked (CreditsText*) override;

private:
    BasePlugin* const processor;
    CreditsText credits;
    juce::HyperlinkButton link;
    juce::Rectangle<int> leftHeader, rightHeader, creditsArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
