#include "DialogTestSupport.h"
#include "gui/dialogs/AlertWindow.h"
#include "gui/widgets/InterfaceFonts.h"
#include "support/TestSupport.h"

using dialogtest::StyledDesktop;
using Trelvik::AlertWindow;

namespace
{
using Factory = std::unique_ptr<AlertWindow> (*) (const juce::String&, const juce::String&, AlertWindow::Caller*);

struct Owner : AlertWindow::Caller
{
    explicit Owner (juce::Component& host) : desktop (host) {}

    void alertWindowResult (AlertWindow* a, int code) override
    {
        results.push_back ({ a, code });
        if (onResult)
            onResult();
    }

    // As the editors do: create, replace the old one, add, take the look, show.
    void ask (Factory factory, const juce::String& message)
    {
        alert = factory ("Question", message, this);
        desktop.addChildComponent (alert.get());
        alert->sendLookAndFeelChange();
        alert->show();
    }

    juce::Component& desktop;
    std::unique_ptr<AlertWindow> alert;
    std::vector<std::pair<AlertWindow*, int>> results;
    std::function<void()> onResult;
};

TEST (AlertWindow, FactoriesGiveTheirButtonsAndResultCodes)
{
    const char* const texts[] = { "Cancel", "No", "Yes", "OK", "Overwrite", "Save as", "Discard", "Replace" };
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ (AlertWindow::getButtonText (code), texts[code]);

    struct Case
    {
        Factory factory;
        std::vector<int> codes;
    };
    const Case cases[] = {
        { &AlertWindow::createOkAlert, { 3 } },
        { &AlertWindow::createYesNoAlert, { 2, 1 } },
        { &AlertWindow::createYesCancelAlert, { 2, 0 } },
        { &AlertWindow::createSaveOverwriteDiscardAlert, { 5, 4, 6 } },
        { &AlertWindow::createReplaceCancelAlert, { 7, 0 } },
    };

    StyledDesktop desktop;
    Owner owner (desktop);
    for (const auto& c : cases)
    {
        for (size_t i = 0; i < c.codes.size(); ++i)
        {
            owner.results.clear();
            owner.ask (c.factory, "Do you want to overwrite preset 'Pad' ?");
            auto& alert = *owner.alert;
            EXPECT_EQ (alert.getTitle(), "Question");
            EXPECT_EQ (alert.getMessageLabel().getText(), "Do you want to overwrite preset 'Pad' ?");
            EXPECT_TRUE (alert.isBackgroundDimmed());
            ASSERT_EQ (alert.getNumButtons(), (int) c.codes.size());
            for (size_t j = 0; j < c.codes.size(); ++j)
            {
                EXPECT_EQ (alert.getButton ((int) j)->getButtonText(), texts[c.codes[j]]);
                EXPECT_EQ (alert.getResultCode ((int) j), c.codes[j]);
                if (j > 0) // left to right in the order of the table
                {
                    EXPECT_LT (alert.getButton ((int) j - 1)->getScreenX(), alert.getButton ((int) j)->getScreenX());
                }
            }

            alert.getButton ((int) i)->triggerClick();
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.results.empty(); }));
            EXPECT_EQ (owner.results[0].first, &alert);
            EXPECT_EQ (owner.results[0].second, c.codes[i]);
            EXPECT_FALSE (alert.isVisible());
            testsupport::pumpMessages (20);
            EXPECT_EQ (owner.results.size(), 1u);
        }
    }
}

TEST (AlertWindow, CloseButtonEndsTheAlertWithoutAnAnswer)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    owner.ask (&AlertWindow::createYesNoAlert, "Clear the map?");
    owner.alert->getCloseButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.alert->isVisible(); }));
    testsupport::pumpMessages (40);
    EXPECT_TRUE (owner.results.empty());
    EXPECT_FALSE (owner.alert->getCoveringWindow().isVisible());

    // Without a caller a result button only hides the alert.
    auto lonely = AlertWindow::createOkAlert ("T", "M", nullptr);
    desktop.addChildComponent (lonely.get());
    lonely->show();
    lonely->getButton (0)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! lonely->isVisible(); }));
}

TEST (AlertWindow, AnswerArrivesAfterTheButtonHasReturned)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    owner.ask (&AlertWindow::createYesNoAlert, "Sure?");
    auto* alert = owner.alert.get();
    alert->buttonClicked (alert->getButton (1));
    EXPECT_FALSE (alert->isVisible());
    EXPECT_TRUE (owner.results.empty()); // never while the pressed button is on the stack
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! owner.results.empty(); }));
    EXPECT_EQ (owner.results[0].second, AlertWindow::no);

    // An alert deleted before its answer went out tells nobody.
    owner.results.clear();
    owner.ask (&AlertWindow::createYesNoAlert, "Again?");
    owner.alert->buttonClicked (owner.alert->getButton (0));
    owner.alert.reset();
    testsupport::pumpMessages (40);
    EXPECT_TRUE (owner.results.empty());
}

TEST (AlertWindow, OwnerMayReplaceOrDeleteTheAlertInsideItsAnswer)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    int round = 0;
    owner.onResult = [&] {
        // The first answer asks the next question in place of the first alert,
        // the second answer deletes the alert that gave it.
        if (++round == 1)
            owner.ask (&AlertWindow::createReplaceCancelAlert, "Replace 'Pad' ?");
        else
            owner.alert.reset();
    };
    owner.ask (&AlertWindow::createSaveOverwriteDiscardAlert, "Preset 'Pad' was modified.");
    owner.alert->getButton (1)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return round == 1; }));
    ASSERT_NE (owner.alert, nullptr);
    EXPECT_TRUE (owner.alert->isVisible());
    EXPECT_EQ (owner.results.back().second, AlertWindow::overwrite);

    owner.alert->getButton (0)->triggerClick();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return round == 2; }));
    EXPECT_EQ (owner.results.back().second, AlertWindow::replace);
    EXPECT_EQ (owner.alert, nullptr);
    testsupport::pumpMessages (30);
    EXPECT_EQ (desktop.getComponentAt (juce::Point<int> (5, 5)), &desktop);
}

TEST (AlertWindow, MeasuresToTheMessageWithinTheMinimum)
{
    StyledDesktop desktop;
    Owner owner (desktop);
    const auto font = InterfaceFonts::text();

    owner.ask (&AlertWindow::createOkAlert, "Short");
    auto* alert = owner.alert.get();
    EXPECT_EQ (alert->getWidth(), 250);
    EXPECT_EQ (alert->getHeight(), 120);
    const auto* ok = alert->getButton (0);
    EXPECT_EQ (ok->getHeight(), 28);
    juce::Rectangle<int> content;
    alert->getContentBounds (content);
    // The row stands right-aligned at the bottom of the content, the label above it.
    EXPECT_EQ (ok->getScreenBounds().getBottomRight() - alert->getScreenPosition(), content.getBottomRight());
    EXPECT_EQ (alert->getMessageLabel().getBounds(), content.withTrimmedBottom (28 + 10));
    EXPECT_EQ (alert->getMessageLabel().getFont(), font);

    const juce::String longMessage = juce::String::repeatedString ("A long message for the alert. ", 12).trim();
    owner.ask (&AlertWindow::createYesNoAlert, longMessage);
    EXPECT_EQ (owner.alert->getWidth(), (int) font.getStringWidthFloat (longMessage) + 16);
    // Centred in the editor above its status bar.
    EXPECT_EQ (owner.alert->getX(), 400 - owner.alert->getWidth() / 2);

    EXPECT_TRUE (owner.alert->getValue (0).isVoid());
    owner.alert->addValue ("Pad");
    owner.alert->addValue (-1);
    EXPECT_EQ (owner.alert->getValue (0).toString(), "Pad");
    EXPECT_EQ ((int) owner.alert->getValue (1), -1);
    EXPECT_TRUE (owner.alert->getValue (2).isVoid());
    EXPECT_TRUE (owner.alert->getValue (-1).isVoid());
}

TEST (AlertWindow, DrawsItsFrameTitleAndButtonsOverTheDimmedEditor)
{
    StyledDesktop desktop (500, 300);
    Owner owner (desktop);
    owner.ask (&AlertWindow::createSaveOverwriteDiscardAlert, "Preset 'Warm Pad' was modified. Save the changes?");
    const auto image = dialogtest::render (desktop);
    dialogtest::saveImage (image, "alert-window");

    const auto origin = owner.alert->getPosition();
    const auto at = [&] (int x, int y) { return image.getPixelAt (origin.x + x, origin.y + y); };
    EXPECT_EQ (at (6, owner.alert->getHeight() / 2), juce::Colour (0xFFC5C5C5)); // window background
    EXPECT_EQ (at (1, owner.alert->getHeight() / 2), juce::Colour (0xFF444444)); // border
    EXPECT_EQ (at (60, 10), juce::Colour (0xFF444444)); // title bar
    EXPECT_NEAR (image.getPixelAt (2, 2).getRed(), 171, 1); // the dimmed editor
    // The close button shows the cross icon at the right of the title bar.
    auto& close = owner.alert->getCloseButton();
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (owner.alert->getWidth() - 27 - 10, 8, 27, 27));
    EXPECT_TRUE (close.getNormalImage().isValid());
}
} // namespace
