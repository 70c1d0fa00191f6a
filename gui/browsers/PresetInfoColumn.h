/*
 * Declares a browser column bound to one preset path for its whole life, which holds labels, an
 * image and a row of stars and is itself the listener type for those stars.
 */
#pragma once

#include "gui/browsers/PresetBrowser.h"
#include "gui/browsers/RatingComponent.h"

// A forward declaration is enough, since this header uses Preset only as the pointer type that
// findPreset() returns.
class Preset;

// The last column of a preset browser: the chosen preset's name, its author
// and the user's rating, which is written into the preset file at once.
class PresetBrowser::PresetInfoColumn : public ColumnBrowser::Column, public RatingComponent::Listener
{
public:
    PresetInfoColumn (PresetBrowser& browser, const juce::String& presetPath);

    const juce::String& getPresetPath() const noexcept { return presetPath; }
    RatingComponent& getRating() noexcept { return rating; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getAuthorLabel() const noexcept { return authorLabel; }

    bool isDescendantOf (Column* other) override;
    bool isChildOf (Column* other) override;
    std::unique_ptr<Column> createParentColumn() override;
    int getPreferredWidth() override { return 220; }
    // The column can give up 40 of its preferred 220 pixels before it reaches this minimum.
    int getMinimumWidth() override { return 180; }
    void refresh() override;

    void ratingChanged (RatingComponent* source) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    Preset* findPreset() const;

    // Held by reference, so the browser must outlive the column.
    PresetBrowser& browser;
    // Const: another preset needs another column.
    const juce::String presetPath;
    juce::Label nameLabel, authorCaption { {}, "Author:" }, authorLabel, ratingCaption { {}, "My rating:" };
    RatingComponent rating;
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoColumn)
};
