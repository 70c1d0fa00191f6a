#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A row of stars for a rating of 1 to the maximum. A click or a drag shows the
// star under the pointer at once; the listeners hear of a change made with
// the mouse once, when the button is released, so a drag is one change.
class RatingComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void ratingChanged (RatingComponent* source) = 0;
    };

    RatingComponent();

    // Ignored above the maximum and when equal to the current rating;
    // otherwise repaints and tells the listeners, last added first.
    void setRating (int newRating);
    int getRating() const noexcept { return rating; }
    int getMaximum() const noexcept { return maximum; }
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void showRatingAt (int x);

    int rating = 0;
    int maximum = 5;
    int ratingAtPress = 0;
    bool dragging = false;
    juce::Image emptyStar, fullStar;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RatingComponent)
};
