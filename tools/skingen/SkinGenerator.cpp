/*
 * Turns the table folder into a finished set of pictures and texts held in memory, in three
 * stages: load, validate, draw. A failure in either of the first two ends the run before any
 * drawing, because the drawing code relies on what the validator has checked. Problems found while
 * drawing are collected instead, so the remaining pictures are still made.
 */
#include "SkinGenerator.h"
#include "CellStrips.h"
#include "DialogImages.h"
#include "PanelPainter.h"
#include "SkinValidator.h"
#include "SkinVocabulary.h"
#include "SkinXmlWriter.h"
#include "StripPainter.h"

void SkinGenerator::drawSkinImages (juce::StringArray& errors)
{
    for (const auto& image : table.images)
    {
        if (image.look == "panel")
        {
            // Sections and captions are painted in by panel name, so one picture cannot serve two
            // panels.
            const auto users = table.usersOf (image.name);
            if (users.size() != 1 || users[0]->className != "Panel")
                errors.add (image.name + ": a panel picture belongs to exactly one panel");
            else
                output.add (image.name, PanelPainter::paint (table, *users[0]));
        }
        else if (image.look == "key")
        {
            output.add (image.name, KeyPainter::paint (table, image.name));
        }
        else if (image.look == "font" || image.look == "digit" || image.look == "sign" || image.look == "notes"
                 || image.look == "tones" || image.look == "octaves")
        {
            continue; // the shared cell strips, drawn once below
        }
        else
        {
            const auto users = table.usersOf (image.name);
            if (users.empty())
                continue;
            // The first user stands for all of them: validation has already refused strips shared
            // at different sizes or frame counts.
            const auto& w = *users[0];
            auto strip = StripPainter::paint (image, w.bounds.getWidth(), w.bounds.getHeight(),
                                              SkinValidator::expectedStripFrames (w), errors);
            if (strip.isValid())
                output.add (image.name, strip);
        }
    }
    CellStrips::addAll (output);
}

bool SkinGenerator::run (const juce::File& tableFolder, const juce::File& resourcesFolder, juce::StringArray& errors)
{
    SkinVocabulary vocabulary;
    if (! table.load (tableFolder, errors) || ! vocabulary.load (resourcesFolder, errors))
        return false;
    if (! SkinValidator (table, vocabulary).validate (errors))
        return false;

    drawSkinImages (errors);
    output.addText ("skin.xml", SkinXmlWriter::write (table));
    DialogImages::addAll (output);
    // The whole list is tested, so the caller must pass it in empty for a true result.
    return errors.isEmpty();
}
