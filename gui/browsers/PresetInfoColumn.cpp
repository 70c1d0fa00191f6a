/*
 * Shows one preset as a column, with its name, rating and author over a picture, and stores a
 * rating the user gives. The column keeps only the preset's path and looks the preset up through
 * the collection each time it needs it. refresh() carries the data from the preset to the labels
 * and the rating control, and ratingChanged() carries a new rating back to the file. The column's
 * place among the folder columns follows from the path.
 */
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/browsers/PresetDirectoryColumn.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/InterfaceImages.h"
#include "presets/PresetCollection.h"
#include "presets/PresetPaths.h"
#include "processor/BasePlugin.h"

PresetBrowser::PresetInfoColumn::PresetInfoColumn (PresetBrowser& ownerBrowser, const juce::String& path)
    : Column (ownerBrowser), browser (ownerBrowser), presetPath (path)
{
    const juce::Font face (InterfaceFonts::familyInUse(), 13.0f, juce::Font::plain);
    nameLabel.setFont (face.withHeight (20.0f).boldened());
    nameLabel.setJustificationType (juce::Justification::centredTop);
    authorCaption.setFont (face);
    authorLabel.setFont (face.withHeight (13.5f).boldened());
    ratingCaption.setFont (face);

    for (auto* label : { &nameLabel, &authorCaption, &authorLabel, &ratingCaption })
    {
        if (label != &nameLabel)
            label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        // A scale of 1 forbids squeezing the text, so a long name is cut short instead of being
        // drawn narrower.
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (label);
    }

    rating.addListener (this);
    addAndMakeVisible (rating);
    picture = InterfaceImages::load ("Watermark.png");
}

Preset* PresetBrowser::PresetInfoColumn::findPreset() const
{
    auto* collection = browser.getCollection();
    // The index is looked up for this one call, as it may shift when the collection changes. Both
    // callers stop at a null preset.
    return collection->getPreset (collection->indexOfPreset (presetPath), &browser.getProcessor()->parameterManager);
}

bool PresetBrowser::PresetInfoColumn::isDescendantOf (Column* other)
{
    auto* folder = dynamic_cast<PresetDirectoryColumn*> (other);
    return folder != nullptr && folder->getBrowser().getProcessor() == browser.getProcessor()
           && PresetPaths::liesBelow (presetPath, folder->getFolderPath());
}

bool PresetBrowser::PresetInfoColumn::isChildOf (Column* other)
{
    auto* folder = dynamic_cast<PresetDirectoryColumn*> (other);
    // Only the folder that directly holds the file counts: "/p/Bass/Lead.x" is a child of
    // "/p/Bass", not of "/p".
    return folder != nullptr && folder->getBrowser().getProcessor() == browser.getProcessor()
           && juce::File (presetPath).getParentDirectory().getFullPathName().equalsIgnoreCase (folder->getFolderPath());
}

std::unique_ptr<ColumnBrowser::Column> PresetBrowser::PresetInfoColumn::createParentColumn()
{
    const auto parent = juce::File (presetPath).getParentDirectory().getFullPathName();
    if (browser.getCollection()->findFolder (parent) == nullptr)
        return nullptr;
    return std::make_unique<PresetDirectoryColumn> (browser, parent);
}

void PresetBrowser::PresetInfoColumn::refresh()
{
    // The name comes from the path, so it is shown even when the collection has no such preset.
    nameLabel.setText (juce::File (presetPath).getFileNameWithoutExtension(), juce::dontSendNotification);

    auto* preset = findPreset();
    if (preset == nullptr)
        return;

    if (preset->getRating() > 0)
    {
        // Showing the stored rating is no change of the user's.
        rating.removeListener (this);
        rating.setRating (preset->getRating());
        rating.addListener (this);
    }
    authorLabel.setText (preset->getAuthor(), juce::dontSendNotification);
}

// The file is written first, and the cached preset takes the rating only if that worked, so a
// failed write leaves the two as they were. A rating outside 1 to 5 is neither written nor cached.
void PresetBrowser::PresetInfoColumn::ratingChanged (RatingComponent*)
{
    auto* preset = findPreset();
    if (preset == nullptr)
        return;

    const int r = rating.getRating();
    if (r < 1 || r > 5)
        return;

    // Only the attribute changes on disk: the cached preset may be stale or,
    // for a file that did not parse, empty, and must never overwrite the file.
    if (Preset::rewriteRating (juce::File (presetPath), r))
        preset->setRating (r);
}

void PresetBrowser::PresetInfoColumn::resized()
{
    // A margin of 10 pixels is kept on each side, and jmax keeps the sizes from going negative in
    // a tiny column. At a drawing width of 220 and a height of 420, aw is 200 and ah 400: the name
    // starts at 80, the rating caption at 185, the rating at 200, the author caption at 320 and
    // the author at 335.
    const int aw = juce::jmax (0, getDrawingWidth() - 20);
    const int ah = juce::jmax (0, getHeight() - 20);

    nameLabel.setBounds (10, ah / 4 - 20, aw, 40);
    ratingCaption.setBounds (10, ah / 2 - 15, aw, 15);
    rating.setTopLeftPosition ((aw - rating.getWidth()) / 2 + 10, ratingCaption.getBottom());
    authorCaption.setBounds (10, (ah / 5) * 4, aw, 15);
    authorLabel.setBounds (10, authorCaption.getBottom(), aw, 15);
}

void PresetBrowser::PresetInfoColumn::paint (juce::Graphics& g)
{
    Column::paint (g);
    // The picture sits on the bottom edge, behind the labels, which are children and so are
    // painted later. One wider than the column is cut equally on both sides: 300 pixels in 220
    // start at -40.
    if (picture.isValid())
        g.drawImageAt (picture, (getDrawingWidth() - picture.getWidth()) / 2, getHeight() - picture.getHeight());
}
