/*
 * Draws the rating as full and empty stars and turns mouse positions into a new one. A press
 * stores the old rating, press and drag both go through showRatingAt(), and the release compares
 * the two. setRating() is the way in for code and calls the listeners itself.
 */
#include "gui/browsers/RatingComponent.h"
#include "gui/widgets/InterfaceImages.h"

RatingComponent::RatingComponent()
{
    emptyStar = InterfaceImages::load ("StarEmpty.png");
    fullStar = InterfaceImages::load ("StarFull.png");
    // Without a valid image a star counts as 16 by 16 pixels, so five stars make the component 80
    // by 16.
    const int w = emptyStar.isValid() ? emptyStar.getWidth() : 16;
    const int h = emptyStar.isValid() ? emptyStar.getHeight() : 16;
    setSize (maximum * w, h);
    // The rating is still 0 here, so 3 passes the equality test and is stored.
    setRating (3);
}

void RatingComponent::setRating (int newRating)
{
    if (newRating > maximum || newRating == rating)
        return;
    rating = newRating;
    repaint();
    listeners.call ([this] (Listener& l) { l.ratingChanged (this); });
}

void RatingComponent::paint (juce::Graphics& g)
{
    const int w = emptyStar.isValid() ? emptyStar.getWidth() : 16;
    for (int i = 0; i < maximum; ++i)
    {
        const auto& star = i < rating ? fullStar : emptyStar;
        if (star.isValid())
            g.drawImageAt (star, i * w, 0);
    }
}

void RatingComponent::showRatingAt (int x)
{
    const int w = emptyStar.isValid() ? emptyStar.getWidth() : 16;
    const int q = x / w; // truncates toward zero, so the first 15 pixels left of the row still mean 1
    // With 16-pixel stars x = 79 gives q = 4 and rating 5; x = 80 gives q = 5 and leaves the
    // rating alone.
    if (q >= 0 && q + 1 <= maximum)
    {
        // Set directly, because setRating() would call the listeners at each star a drag crosses.
        rating = q + 1;
        repaint();
    }
}

void RatingComponent::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    ratingAtPress = rating;
    showRatingAt (e.x);
}

void RatingComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        showRatingAt (e.x);
}

void RatingComponent::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    // One change for the whole gesture: the file is written once.
    if (rating != ratingAtPress)
        listeners.call ([this] (Listener& l) { l.ratingChanged (this); });
}
