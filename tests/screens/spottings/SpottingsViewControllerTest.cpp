/*
 * Opens the app's spotting list over the start screen, works it with taps, drags, key presses and
 * fed position fixes, and compares the table, the map, the sent events and the players with what
 * is expected. Where a test needs stored spottings, it saves them straight to the database with
 * Store before Open builds the screen, and rows and pins are expected in the order of storing.
 * Changes are then checked twice, on the screen that comes back and in a fresh LoadAll from the
 * database. The user's position lives in AppStatics, outside the screen, so tests that depend on
 * it set it before opening or switching to the map.
 */
#include "screens/spottings/SpottingsViewController.h"

#include "core/location/LocationService.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/map/MapCalloutWidget.h"
#include "platform/ui/map/MapWidget.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/TableViewSource.h"
#include "platform/ui/views/TableWidget.h"
#include "platform/ui/Window.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/BirdSpottingAnnotation.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SpottingTableViewCell.h"
#include "screens/spottings/SpottingTableViewSource.h"

#include "support/FakeLocationProvider.h"
#include "support/FakePlayerDevices.h"
#include "support/ScreenFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using screens::BirdSpottingAnnotation;
using screens::MySpottingViewController;
using screens::SpottingsViewController;
using screens::SpottingTableViewCell;

// The tests rely on the catalogue listing this key as "European Robin", with
// birds/european_robin.png as its picture.
constexpr const char* kRobin = "european_robin";

// Two pictures are the same when their sizes and a spread of pixels agree.
bool SamePicture(const platform::graphics::ImagePtr& a, const platform::graphics::ImagePtr& b) {
    // A null on either side counts as different, even when both are null, so two absent pictures
    // can't pass as equal.
    if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height()) return false;
    // Samples seven points on the diagonal, from one eighth to seven eighths of each side. In an
    // 80 by 40 picture these are (10, 5), (20, 10) and so on to (70, 35). Multiplying before
    // dividing matters, as i / 8 alone would be 0 in whole numbers.
    for (int i = 1; i < 8; ++i) {
        const int x = a->Width() * i / 8;
        const int y = a->Height() * i / 8;
        if (!(a->PixelAt(x, y) == b->PixelAt(x, y))) return false;
    }
    return true;
}

platform::graphics::ImagePtr Resource(const std::string& file) {
    return platform::graphics::Image::FromFile(platform::Files::Resource(file));
}

// The spotting list over spottings stored in the documents folder's database
// before the screen first shows.
class SpottingsScreenTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // Only the players are replaced here. The first scene is left to Open, so that a test can
    // still fill the database before any screen is built.
    void SetUp() override { audio = testing_support::FakePlayerDevices::Install(); }

    // Writes to the database directly, without going through SpottingManager. The coordinates 0, 0
    // stand for a spotting without a place. The note is always "seen", which the note test later
    // builds on.
    std::shared_ptr<core::Spotting> Store(std::optional<std::string> birdKey, double latitude, double longitude,
                                          std::optional<std::string> recording = std::nullopt) {
        core::Spotting spotting(std::string(), std::string("seen"), std::move(birdKey), std::move(recording));
        spotting.SetLatitude(latitude);
        spotting.SetLongitude(longitude);
        // A non-fatal check, because the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(core::SpottingDatabase::Instance().Save(spotting));
        // Copied after Save, so that the copy has whatever Save set on the spotting; tests compare
        // its id with rows and pins. It is a separate object from the one the screen shows, so
        // changing it doesn't change the list.
        return std::make_shared<core::Spotting>(spotting);
    }

    // The list as the start screen opens it.
    SpottingsViewController* Open() {
        // Starts again from the first scene on every call, which lets a test open a new list in
        // each round of a loop. The result is null when either screen fails to come up, so callers
        // assert on it before use.
        ShowInitialScene();
        auto* intro = WaitForTopScreen<screens::IntroSceneViewController>();
        if (!intro) return nullptr;
        intro->PresentViewController(Storyboard().InstantiateViewController(SpottingsViewController::kClassName),
                                     false);
        return WaitForTopScreen<SpottingsViewController>();
    }

    static SpottingTableViewCell* Row(SpottingsViewController& screen, int row) {
        // The index path is section 0 and the row. The cast gives null for a cell of another type,
        // and most callers use the result unchecked, so the row has to exist.
        return dynamic_cast<SpottingTableViewCell*>(screen.SpottingsTableView->CellForRow({0, row}));
    }

    // The spottings the map has pins for, in pin order.
    static std::vector<std::shared_ptr<core::Spotting>> Pinned(SpottingsViewController& screen) {
        std::vector<std::shared_ptr<core::Spotting>> spottings;
        // The cast is to a reference, so a pin of any other annotation type throws std::bad_cast
        // and fails the test instead of being skipped.
        for (const auto& pin : screen.SpottingsMapView->Annotations())
            spottings.push_back(dynamic_cast<BirdSpottingAnnotation&>(*pin).Spotting());
        return spottings;
    }

    std::vector<std::string> EventLabels() {
        std::vector<std::string> labels;
        // Gathers all recorded events, not just those since the last call, so expected lists grow
        // through a test. Hits of other types are passed over. A category "Spotting list" with the
        // label "Map view" becomes "Spotting list | Map view".
        for (const auto& hit : analytics.Hits())
            if (hit["type"] == "event")
                labels.push_back(hit["category"].get<std::string>() + " | " + hit["label"].get<std::string>());
        return labels;
    }

    // A click on the row's title, as the user selects a row.
    void ClickRow(SpottingsViewController& screen, int row) {
        Tap(testing_support::WindowMouse::OnCanvas(Row(screen, row)->labelTitle->Widget(), {10, 10}));
    }

    // Clicks into the spotting's note and types `keys` at its end, one key at a time.
    void TypeNote(MySpottingViewController& screen, const std::string& keys) {
        // The click puts the cursor wherever the centre of the field falls, so Ctrl+End follows to
        // move it behind the existing text. Without that the keys could land in the middle of the
        // note.
        Tap(testing_support::WindowMouse::Centre(screen.textDescription->Widget()));
        QWidget* widget = screen.textDescription->Widget();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(widget, &end);
        for (char key : keys) {
            // The character travels in the event's text, with 0 as its key code. Each byte of the
            // string becomes one character, so the keys have to be plain ASCII.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
            QApplication::sendEvent(widget, &press);
        }
        RunPending();
    }

    // Picks the bird after the shown one in the chooser; its name as the chooser lists it.
    std::string ChooseNextBird(MySpottingViewController& screen) {
        Tap(*screen.btnSelectedBird);
        auto* chooser = WaitForTopScreen<screens::SelectBirdViewController>();
        if (!chooser) return {};
        // The selected row is read before the picker turns, since the returned name is counted
        // from it: with row 4 shown, the name is Rows.at(5). If the last bird is shown, at()
        // throws, so callers need a spotting whose bird has another after it.
        const int at = chooser->pickerBirdList->SelectedRow(0);
        TurnPicker(*chooser->pickerBirdList, 1);
        const std::string name = chooser->Rows.at(static_cast<std::size_t>(at + 1));
        Tap("btnOK");
        WaitForTopScreen<MySpottingViewController>();
        // This is the chooser's own wording. Callers pass it through DisplayText::Of to compare it
        // with a row title, or through GetBirdByName to get the key.
        return name;
    }

    // A tap on the map where the spotting is.
    void TapMap(SpottingsViewController& screen, const core::Spotting& spotting) {
        // The point is worked out from the region the map shows now, so the map has to be on
        // screen and the spotting inside its visible part, or the tap misses the pin.
        const auto point = screen.SpottingsMapView->ConvertCoordinate({spotting.Latitude(), spotting.Longitude()});
        Tap(testing_support::WindowMouse::OnCanvas(screen.SpottingsMapView->Widget(), {point.X, point.Y}));
    }

    // A shown part of the open callout, or null.
    template <class Widget>
    static Widget* Callout(SpottingsViewController& screen, const char* name) {
        auto* callout = screen.SpottingsMapView->Widget()->findChild<QWidget*>(ui::MapCalloutWidget::kObjectName);
        // A callout that has been closed may still exist as a hidden widget, so finding it is not
        // enough to call it open.
        if (!callout || callout->isHidden()) return nullptr;
        // Several parts can share a name, so the first one really visible is taken. isVisible also
        // requires every parent widget to be shown.
        for (auto* part : callout->findChildren<Widget*>(name))
            if (part->isVisible()) return part;
        return nullptr;
    }

    // Shared with the installed double, so a test can see which player was started and end its
    // sound by hand.
    std::shared_ptr<testing_support::FakePlayerDevices> audio;
};

TEST_F(SpottingsScreenTest, WithoutSpottingsTheListHasNoRowsAndTheMapNoPins) {
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SpottingsTableView->NumberOfRows(0), 0);
    EXPECT_TRUE(screen->SpottingsMapView->Annotations().empty());
    // The list is the view shown on opening; the map stays hidden until its button is tapped.
    EXPECT_FALSE(screen->SpottingsTableView->Hidden());
    EXPECT_TRUE(screen->SpottingsMapView->Hidden());
}

// A row without a bird says what it is: a recording kept to be recognised
// later by the name the app gives one, anything else as having no bird chosen.
TEST_F(SpottingsScreenTest, RowsShowTheBirdOrWhatTheSpottingIsAndOnlySpottingsWithAPlaceArePinned) {
    const std::string noBird = screens::SpottingTableViewSource::kNoBirdTitle;
    const std::string kept = screens::MySpottingViewController::kKeptSpottingName;
    // Each case is one stored spotting and the row it should give. A key the catalogue doesn't
    // know is shown like no bird at all. Without a bird, the recording path decides between the
    // two titles: the one with "/kept/recording.m4a" gets the kept name. The last case has a bird
    // but lies at 0, 0, so it has a full row and no pin.
    const struct {
        std::optional<std::string> birdKey;
        double latitude, longitude;
        std::optional<std::string> recording;
        std::string title;
        const char* picture;
        bool pinned;
    } cases[] = {
        {kRobin, 59.91, 10.75, std::nullopt, "European Robin", "birds/european_robin.png", true},
        {"no_such_bird", 59.92, 10.76, std::nullopt, noBird, SpottingTableViewCell::kPlaceholderPicture, true},
        {std::nullopt, 59.93, 10.77, std::string(), noBird, SpottingTableViewCell::kPlaceholderPicture, true},
        {std::nullopt, 59.94, 10.78, "/kept/recording.m4a", kept, SpottingTableViewCell::kPlaceholderPicture, true},
        {kRobin, 0, 0, std::nullopt, "European Robin", "birds/european_robin.png", false},
    };
    const int count = static_cast<int>(std::size(cases));
    std::vector<std::shared_ptr<core::Spotting>> stored;
    // Stored in table order, because the loop below matches row, case and stored spotting by the
    // same index.
    for (const auto& c : cases) stored.push_back(Store(c.birdKey, c.latitude, c.longitude, c.recording));
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    ASSERT_EQ(screen->SpottingsTableView->NumberOfRows(0), count);
    std::vector<int> pinnedIds;
    for (int row = 0; row < count; ++row) {
        SCOPED_TRACE(row);
        auto* cell = Row(*screen, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->labelTitle->Text(), cases[row].title);
        EXPECT_EQ(cell->labelDescription->Text(), stored[row]->DateText());
        EXPECT_TRUE(SamePicture(cell->imageBird->GetImage(), Resource(cases[row].picture)));
        // Ids are collected in row order, so the final comparison checks the order of the pins as
        // well as which spottings have one. Here that is the first four of the five.
        if (cases[row].pinned) pinnedIds.push_back(stored[row]->Id());
    }
    std::vector<int> pins;
    for (const auto& spotting : Pinned(*screen)) pins.push_back(spotting->Id());
    EXPECT_EQ(pins, pinnedIds);
}

TEST_F(SpottingsScreenTest, TheMapOpensOnTenKilometresRoundWhereTheUserWas) {
    // The case without a fix has to run first: SetPosition changes state that outlives the screen,
    // and a position set earlier would still be there. With no fix and no spottings, the map is
    // expected to centre on 0, 0.
    const struct {
        std::optional<platform::location::Coordinate> fix;
        platform::location::Coordinate center;
    } cases[] = {{std::nullopt, {0, 0}}, {platform::location::Coordinate{59.91, 10.75}, {59.91, 10.75}}};
    for (const auto& c : cases) {
        if (c.fix) core::AppStatics::SetPosition(*c.fix);
        auto* screen = Open();
        ASSERT_NE(screen, nullptr);
        Tap(*screen->ButtonMap);
        const auto region = screen->SpottingsMapView->Region();
        EXPECT_NEAR(region.Center.latitude, c.center.latitude, 1e-9);
        EXPECT_NEAR(region.Center.longitude, c.center.longitude, 1e-9);
        const auto wanted = ui::MapRegion::FromDistances(c.center, 10000, 10000);
        // The view's shape seldom matches the wanted square, so one direction may show more. Both
        // must cover the wanted span, and the tighter one must match it within a thousandth.
        // Shown-to-wanted ratios of 1.0 and 1.5 pass, as the smaller is 1.0; ratios of 1.2 and 1.5
        // fail, as the map is then zoomed out too far.
        EXPECT_GE(region.LatitudeDelta, wanted.LatitudeDelta * 0.999);
        EXPECT_GE(region.LongitudeDelta, wanted.LongitudeDelta * 0.999);
        EXPECT_LT(std::min(region.LatitudeDelta / wanted.LatitudeDelta, region.LongitudeDelta / wanted.LongitudeDelta),
                  1.001);
    }
}

// Before the first position fix the map shows where the spottings are; the
// first fix moves it to the user, unless the user has moved it meanwhile.
TEST_F(SpottingsScreenTest, BeforeTheFirstFixTheMapShowsTheSpottingsAndTheFixMovesItUnlessTheUserDid) {
    auto provider = std::make_shared<testing_support::FakeLocationProvider>();
    // Installed before any LocationService is made, so that the service created further down gets
    // its manager from this provider.
    platform::Platform::Instance().Install<platform::location::LocationProvider>(provider);
    const std::vector<std::shared_ptr<core::Spotting>> placed = {Store(kRobin, 59.95, 10.95),
                                                                 Store(kRobin, 59.60, 10.40)};
    Store(kRobin, 0, 0);  // no place: not part of the extent
    const platform::location::Coordinate fix{59.91, 10.75};

    for (const bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves ? "moved by the user" : "not moved");
        // Takes away the position the previous round's fix left behind. Without it the second
        // round would open round the user and never test the state before the first fix.
        core::AppStatics::SetPosition({});
        auto* screen = Open();
        ASSERT_NE(screen, nullptr);
        Tap(*screen->ButtonMap);
        auto& map = *screen->SpottingsMapView;
        // The map widget's own rectangle. A converted coordinate inside it is a place the user can
        // see without moving the map.
        const QRectF shown(QPointF(0, 0), QSizeF(map.Widget()->size()));
        for (const auto& spotting : placed) {
            const auto at = map.ConvertCoordinate({spotting->Latitude(), spotting->Longitude()});
            EXPECT_TRUE(shown.contains(at.X, at.Y)) << spotting->Latitude() << ", " << spotting->Longitude();
        }
        // The drag comes before the fix, as it is what should stop the fix from moving the map.
        if (userMoves) {
            const QPointF from = testing_support::WindowMouse::OnCanvas(map.Widget(), {100, 100});
            Drag(from, from + QPointF(60, 40));
        }
        // Taken after the drag, so in the round where the user moves the map it holds the region
        // the user chose, which the fix must leave exactly as it is.
        const auto before = map.Region();

        core::LocationService locator;
        // The manager made last belongs to the service just created; earlier ones may be left from
        // the previous round.
        auto manager = provider->Managers().back();
        manager->Feed({testing_support::FakeLocationManager::Fix(fix.latitude, fix.longitude, 20)});
        RunPending();
        // Shows that the fix reached the app at all. Otherwise an unmoved map in the user's round
        // would prove nothing.
        ASSERT_EQ(core::AppStatics::Position(), fix);
        if (userMoves) {
            EXPECT_EQ(map.Region(), before);
        } else {
            EXPECT_NEAR(map.Region().Center.latitude, fix.latitude, 1e-9);
            EXPECT_NEAR(map.Region().Center.longitude, fix.longitude, 1e-9);
            const auto wanted = ui::MapRegion::FromDistances(fix, 10000, 10000);
            // The same measure as in the ten-kilometre test: the tighter direction has to fit the
            // wanted span closely, while the other may show more.
            EXPECT_LT(std::min(map.Region().LatitudeDelta / wanted.LatitudeDelta,
                               map.Region().LongitudeDelta / wanted.LongitudeDelta),
                      1.001);
        }
    }
}

// Places west of Greenwich and south of the equator are places too: New
// York and Buenos Aires get their pins, and the map's first view takes them in.
TEST_F(SpottingsScreenTest, SpottingsWestAndSouthArePinnedAndTheMapOpensOnThem) {
    // New York has a negative longitude and Buenos Aires negative values for both, so a check that
    // took only positive coordinates for a place would lose them. Only the pair 0, 0 counts as no
    // place.
    const auto newYork = Store(kRobin, 40.71, -74.01);
    const auto buenosAires = Store("song_thrush", -34.60, -58.38);
    Store(kRobin, 0, 0);  // recorded before any position fix
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    Tap(*screen->ButtonMap);

    std::vector<int> pins;
    for (const auto& spotting : Pinned(*screen)) pins.push_back(spotting->Id());
    EXPECT_EQ(pins, (std::vector<int>{newYork->Id(), buenosAires->Id()}));
    auto& map = *screen->SpottingsMapView;
    const QRectF shown(QPointF(0, 0), QSizeF(map.Widget()->size()));
    for (const auto& spotting : {newYork, buenosAires}) {
        const auto at = map.ConvertCoordinate({spotting->Latitude(), spotting->Longitude()});
        EXPECT_TRUE(shown.contains(at.X, at.Y)) << spotting->Latitude() << ", " << spotting->Longitude();
    }

    // Opening the callout shows that a pin with a negative coordinate is also drawn and hit at the
    // right point, not merely present in the list of annotations.
    TapMap(*screen, *newYork);
    auto* title = Callout<QLabel>(*screen, ui::MapCalloutWidget::kTitleName);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "European Robin");
}

TEST_F(SpottingsScreenTest, EachButtonSwitchesOnlyWhenTheOtherViewIsShown) {
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    // Each step, and every event sent up to it.
    const struct {
        // The steps run on one screen, each starting from the view the last one left. The first
        // tap asks for the list already shown and sends nothing. The second tap on the map button
        // is just as idle, so its expected events are the same single entry as before.
        const char* button;
        bool listShown;
        std::vector<std::string> events;
    } steps[] = {
        {"ButtonList", true, {}},
        {"ButtonMap", false, {"Spotting list | Map view"}},
        {"ButtonMap", false, {"Spotting list | Map view"}},
        {"ButtonList", true, {"Spotting list | Map view", "Spotting list | List view"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        Tap(step.button);
        EXPECT_EQ(screen->SpottingsTableView->Hidden(), !step.listShown);
        EXPECT_EQ(screen->SpottingsMapView->Hidden(), step.listShown);
        EXPECT_EQ(screen->ButtonList->Selected(), step.listShown);
        EXPECT_EQ(screen->ButtonMap->Selected(), !step.listShown);
        EXPECT_EQ(EventLabels(), step.events);
    }
}

// The list shows what is stored: a spotting added and left blank is no row,
// and leaving a spotting keeps what the user changed on it.
TEST_F(SpottingsScreenTest, AddingOpensANewSpottingThatIsListedOnlyOnceItHoldsSomething) {
    Store(kRobin, 59.91, 10.75);
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    Tap("btnAddSpotting");
    auto* opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    // The new spotting starts without a place, which is why it can later add a row but no pin.
    EXPECT_FALSE(opened->CurrentSpotting()->HasLocation());
    Tap("btnBack");
    // Compares pointers: Back has to return to the same list screen, not to a newly made one.
    ASSERT_EQ(WaitForTopScreen<SpottingsViewController>(), screen);
    EXPECT_EQ(screen->SpottingsTableView->NumberOfRows(0), 1) << "a blank spotting is not listed";
    // The screen lets go of the added spotting on return, so the next tap on the add button starts
    // with a new one.
    EXPECT_EQ(screen->NewSpotting, nullptr);
    EXPECT_EQ(core::SpottingDatabase::Instance().LoadAll()->Items().size(), 1u);

    Tap("btnAddSpotting");
    opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    const std::string bird = ChooseNextBird(*opened);
    Tap("btnBack");
    ASSERT_EQ(WaitForTopScreen<SpottingsViewController>(), screen);
    // Choosing a bird is enough to make the spotting worth keeping; Save is never tapped.
    ASSERT_EQ(screen->SpottingsTableView->NumberOfRows(0), 2);
    EXPECT_EQ(Row(*screen, 1)->labelTitle->Text(), core::DisplayText::Of(bird));
    // The one pin belongs to the spotting stored at the start.
    EXPECT_EQ(Pinned(*screen).size(), 1u) << "made without a place";
    ASSERT_EQ(core::SpottingDatabase::Instance().LoadAll()->Items().size(), 2u);
}

TEST_F(SpottingsScreenTest, LeavingASpottingKeepsATypedNoteAndAChosenBird) {
    Store(kRobin, 59.91, 10.75);
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    // A note typed, not ended with Done, and Back.
    ClickRow(*screen, 0);
    auto* opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    TypeNote(*opened, " by the pond");
    Tap("btnBack");
    ASSERT_EQ(WaitForTopScreen<SpottingsViewController>(), screen);
    auto stored = core::SpottingDatabase::Instance().LoadAll()->Items();
    ASSERT_EQ(stored.size(), 1u);
    // Store wrote "seen" and the typed text begins with a space, which together give this note. It
    // is read from the database, so leaving has to have both ended the typing and saved it.
    EXPECT_EQ(stored.front()->Description(), "seen by the pond");

    // Another bird chosen, no Save, and Back: it is what the row shows and what a new start finds.
    ClickRow(*screen, 0);
    opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    const std::string bird = ChooseNextBird(*opened);
    Tap("btnBack");
    ASSERT_EQ(WaitForTopScreen<SpottingsViewController>(), screen);
    EXPECT_EQ(Row(*screen, 0)->labelTitle->Text(), core::DisplayText::Of(bird));
    stored = core::SpottingDatabase::Instance().LoadAll()->Items();
    ASSERT_EQ(stored.size(), 1u);
    // The row shows a name but the database holds a key, so the chosen name is looked up in the
    // catalogue to compare the two.
    const auto chosen = core::BirdDatabase::Instance().GetBirdByName(bird);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(stored.front()->BirdKey(), chosen->Key());
    // Saving the new bird must not lose the note from the earlier visit.
    EXPECT_EQ(stored.front()->Description(), "seen by the pond");

    // Only looked at: nothing is sent again.
    const auto requests = service.RequestCount();
    ClickRow(*screen, 0);
    ASSERT_NE(WaitForTopScreen<MySpottingViewController>(), nullptr);
    Tap("btnBack");
    ASSERT_EQ(WaitForTopScreen<SpottingsViewController>(), screen);
    // The count was taken after the two visits that changed something, so any request made by
    // opening and leaving the unchanged spotting would show here.
    EXPECT_EQ(service.RequestCount(), requests);
}

TEST_F(SpottingsScreenTest, ARowOpensItsSpotting) {
    Store(kRobin, 59.91, 10.75);
    const auto second = Store("song_thrush", 59.92, 10.76);
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    // The second row is used so that a screen which simply opened the first spotting would fail
    // the id check.
    ClickRow(*screen, 1);
    auto* opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->CurrentSpotting(), nullptr);
    EXPECT_EQ(opened->CurrentSpotting()->Id(), second->Id());
    // The row doesn't stay selected once its spotting has opened.
    EXPECT_EQ(screen->SpottingsTableView->IndexPathForSelectedRow(), std::nullopt);
}

TEST_F(SpottingsScreenTest, TheMapPansByDragAndZoomsByWheelAndDoubleClickInAnyWindowSize) {
    Store(kRobin, 59.91, 10.75);
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    Tap(*screen->ButtonMap);
    auto& map = *screen->SpottingsMapView;
    const QPointF at = testing_support::WindowMouse::OnCanvas(map.Widget(), {60, 80});  // away from the pin
    // The second size has other proportions than the app's normal window. The region carries over
    // from one round to the next, so each round compares only with values it read itself.
    for (const QSize size : {QSize(ui::Window::kWidth, ui::Window::kHeight), QSize(700, 1000)}) {
        SCOPED_TRACE(size.width());
        ResizeWindow(size);
        const ui::MapRegion before = map.Region();
        Drag(at, at + QPointF(60, 0));
        const ui::MapRegion panned = map.Region();
        // Dragging to the right pulls the map's content along, so the centre moves west and its
        // longitude gets smaller. The span must stay the same, as panning is not zooming.
        EXPECT_LT(panned.Center.longitude, before.Center.longitude) << "the map follows the finger east";
        EXPECT_NEAR(panned.LongitudeDelta, before.LongitudeDelta, 1e-9);

        Mouse().Wheel(at, -1);
        RunPending();
        // A smaller span means a closer view. Each zoom is compared with the region just before
        // it, so the wheel and the double click have to work separately.
        EXPECT_LT(map.Region().LongitudeDelta, panned.LongitudeDelta) << "the wheel zooms in";
        const double wheeled = map.Region().LongitudeDelta;
        Mouse().DoubleClick(at);
        RunPending();
        EXPECT_LT(map.Region().LongitudeDelta, wheeled) << "a double click zooms in";
    }
}

TEST_F(SpottingsScreenTest, SwipeDeleteRemovesTheRowItsPinAndTheStoredSpottingAtOnce) {
    const auto first = Store(kRobin, 59.91, 10.75);
    const auto second = Store("song_thrush", 59.92, 10.76);
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    Tap(*screen->ButtonMap);
    // Counted before the deletion, so that the single pin found later is known to be the result of
    // it. Swiping needs the list, hence the switch back.
    ASSERT_EQ(Pinned(*screen).size(), 2u);
    Tap(*screen->ButtonList);

    // A drag to the left on the row uncovers its Delete button.
    const QPointF row = testing_support::WindowMouse::Centre(Row(*screen, 0)->Widget());
    Drag(row, row - QPointF(100, 0));
    // Looked up only after the drag, which is what uncovers it.
    auto* deleteButton = screen->SpottingsTableView->Widget()->findChild<QAbstractButton*>(ui::TableWidget::kDeleteButtonName);
    ASSERT_NE(deleteButton, nullptr);
    Tap(ui::View(deleteButton));
    // Checked straight after the tap, with no wait for a screen change, since row, pin and stored
    // spotting should all go together.
    EXPECT_EQ(screen->SpottingsTableView->NumberOfRows(0), 1);
    ASSERT_EQ(Pinned(*screen).size(), 1u);
    EXPECT_EQ(Pinned(*screen).front()->Id(), second->Id());
    const auto stored = core::SpottingDatabase::Instance().LoadAll()->Items();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->Id(), second->Id());
    (void)first;
}

TEST_F(SpottingsScreenTest, ThePinsCalloutShowsTheBirdAndItsButtonOpensTheSpotting) {
    const auto robin = Store(kRobin, 59.91, 10.75);
    core::AppStatics::SetPosition({59.905, 10.74});  // the map opens round the user
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    Tap(*screen->ButtonMap);

    TapMap(*screen, *robin);
    auto* title = Callout<QLabel>(*screen, ui::MapCalloutWidget::kTitleName);
    auto* key = Callout<QLabel>(*screen, "labelBirdTitle");
    auto* button = Callout<QAbstractButton>(*screen, ui::MapCalloutWidget::kRightAccessoryName);
    // All three parts are needed at once; a missing one ends the test here, before it is
    // dereferenced.
    ASSERT_TRUE(title && key && button);
    EXPECT_EQ(title->text(), "European Robin");
    // The callout has both texts: its title is the bird's display name, while this label shows the
    // bare key.
    EXPECT_EQ(key->text(), kRobin);

    button->click();
    auto* opened = WaitForTopScreen<MySpottingViewController>();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->CurrentSpotting(), nullptr);
    EXPECT_EQ(opened->CurrentSpotting()->Id(), robin->Id());
    // Both screens have to hold the same object, not just equal ids, so a change made on the
    // opened screen reaches the list's chosen spotting.
    EXPECT_EQ(screen->ChosenSpotting, opened->CurrentSpotting());
}

TEST_F(SpottingsScreenTest, APinFollowsItsSpottingsNewPlace) {
    Store(kRobin, 59.91, 10.75);
    // Chosen so that both places fit in the ten-kilometre view. The old and the new latitude,
    // 59.91 and 59.93, each lie 0.01 degrees from it, a little over one kilometre.
    core::AppStatics::SetPosition({59.92, 10.74});
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);
    Tap(*screen->ButtonMap);

    // The live spotting is taken from the manager, because the copy Store returns is not tied to
    // the pin and moving it would change nothing on the map.
    auto spotting = core::SpottingManager::Instance().Spottings()->Items().front();
    const auto pin = screen->SpottingsMapView->Annotations().front();
    spotting->SetLatitude(59.93);
    spotting->SetLongitude(10.72);
    TapMap(*screen, *spotting);
    // The pin was noted before the move, so this shows that the same pin went along and was hit at
    // the new place, not that another was made for it.
    EXPECT_EQ(screen->SpottingsMapView->SelectedAnnotations(), (std::vector<std::shared_ptr<ui::MapAnnotation>>{pin}));
    EXPECT_NE(Callout<QLabel>(*screen, ui::MapCalloutWidget::kTitleName), nullptr);
}

TEST_F(SpottingsScreenTest, ARowPlaysItsRecordingUntilItEndsOrTheScreenGoes) {
    const fs::path recording = documents.Path() / "Recordings" / "robin.m4a";
    fs::create_directories(recording.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // screen opens.
    std::ofstream(recording) << "sound";
    Store(kRobin, 59.91, 10.75, recording.string());
    Store(kRobin, 59.92, 10.76, std::string());
    auto* screen = Open();
    ASSERT_NE(screen, nullptr);

    // No recording: the event, and nothing plays.
    Tap(*Row(*screen, 1)->playBirdSoundButton);
    // The event tells of the tap, not of the sound, so it is sent even when there is nothing to
    // play.
    EXPECT_EQ(EventLabels(), (std::vector<std::string>{"Sound | Spotting list recording"}));
    EXPECT_TRUE(audio->Players().empty());

    Tap(*Row(*screen, 0)->playBirdSoundButton);
    auto player = audio->Playing();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Path(), recording.string());
    player->Finish();
    // Lets the screen take in the end of the sound before the button is checked; it has to be
    // enabled for the second tap below.
    RunPending();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(Row(*screen, 0)->playBirdSoundButton->Enabled());

    // Leaving the screen stops what plays.
    Tap(*Row(*screen, 0)->playBirdSoundButton);
    // The recording must be playing again before Back is tapped, or the silence checked at the end
    // would prove nothing.
    ASSERT_NE(audio->Playing(), nullptr);
    Tap("btnBack");
    ASSERT_NE(WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);
    EXPECT_EQ(audio->Playing(), nullptr);
}

TEST_F(SpottingsScreenTest, TheStartScreensButtonOpensTheListAndBackReturns) {
    Store(kRobin, 59.91, 10.75);
    ShowInitialScene();
    auto* intro = WaitForTopScreen<screens::IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    // Goes through the start screen's own button, where Open presents the list directly, so this
    // is the test that covers the button's link to the list.
    Tap(*intro->btnMySpottingsOutlet);
    auto* screen = WaitForTopScreen<SpottingsViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SpottingsTableView->NumberOfRows(0), 1);
    Tap("btnBack");
    // Back has to uncover the very start screen the list was opened from, hence the comparison of
    // pointers.
    EXPECT_EQ(WaitForTopScreen<screens::IntroSceneViewController>(), intro);
}

}  // namespace
