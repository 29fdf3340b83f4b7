/*
 * Pins down the rules of a single spotting and of the shared-pointer list that holds spottings.
 * The spotting cases build objects through the setters or the constructor and compare what the
 * getters and predicates answer, with no platform set up first. The list case works on object
 * identity instead of content.
 */
#include "core/spottings/Spotting.h"

#include "core/spottings/SpottingList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace core {
namespace {

using Text = std::optional<std::string>;

// 0, 0 is what the app stores before any position fix; every other real place counts.
TEST(SpottingTest, AnyRealPlaceCountsAsALocationButTheNoFixZeroes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero rules a place out only when both coordinates are zero: 0.0, 11.6 and 51.48, 0.0 still
    // count. The limits belong to the range, so 90.0, -180.0 passes while 90.5 and 180.5 fail.
    const struct {
        double latitude, longitude;
        bool has;
    } cases[] = {
        {48.2, 11.6, true},     {40.71, -74.01, true},  // Munich; New York
        {-33.9, 151.2, true},   {-34.6, -58.4, true},   // Sydney; Buenos Aires
        {53.35, -6.26, true},   {0.0, 11.6, true},      // Dublin; on the equator
        {51.48, 0.0, true},     {90.0, -180.0, true},   // Greenwich; the very edges
        {0.0, 0.0, false},      {nan, 11.6, false},     {48.2, nan, false},
        {inf, 11.6, false},     {48.2, -inf, false},    {90.5, 11.6, false},
        {-91.0, 11.6, false},   {48.2, 180.5, false},   {48.2, -200.0, false},
    };
    for (const auto& c : cases) {
        Spotting spotting;
        spotting.SetLatitude(c.latitude);
        spotting.SetLongitude(c.longitude);
        EXPECT_EQ(spotting.HasLocation(), c.has) << c.latitude << ", " << c.longitude;
    }
}

TEST(SpottingTest, ResemblesAtTheFirstEqualPair) {
    // The name is "n" on both sides of each row, and the fifth row still expects false, so an
    // equal name is not enough. Two absent descriptions do count as equal, as the second row
    // shows.
    const struct {
        Text description1, path1, key1, description2, path2, key2;
        bool resembles;
    } cases[] = {
        {"one", "/a", "robin", "two", "/b", "robin", true},
        {std::nullopt, "/a", "robin", std::nullopt, "/b", "wren", true},
        {"same", "/a", "robin", "same", "/b", "wren", true},
        {"one", "/a", "robin", "two", "/a", "wren", true},
        {"one", "/a", "robin", "two", "/b", "wren", false},
        {std::nullopt, "/a", "robin", "", "/b", "wren", false},  // absent is not empty
    };
    for (const auto& c : cases) {
        // The constructor takes the key before the path, while the table lists the path first. All
        // three are texts, so a swap here would compile unnoticed.
        const Spotting first("n", c.description1, c.key1, c.path1);
        const Spotting second("n", c.description2, c.key2, c.path2);
        EXPECT_EQ(first.Resembles(second), c.resembles) << c.description1.value_or("(none)") << " / "
                                                         << c.description2.value_or("(none)");
    }
}

TEST(SpottingTest, ANewSpottingIsDatedNowAndNothingElse) {
    // Reading the clock on both sides of the construction brackets the date, so the check needs no
    // tolerance however slow the run is.
    const auto before = OffsetDateTime::Now().ToInstant();
    const Spotting spotting("name", "description", "robin", "/recordings/x.m4a");
    const auto after = OffsetDateTime::Now().ToInstant();

    EXPECT_GE(spotting.Date().ToInstant(), before);
    EXPECT_LE(spotting.Date().ToInstant(), after);
    EXPECT_EQ(spotting.Name(), "name");
    EXPECT_EQ(spotting.Description(), "description");
    EXPECT_EQ(spotting.BirdKey(), "robin");
    EXPECT_EQ(spotting.RecordingPath(), "/recordings/x.m4a");
    EXPECT_EQ(spotting.Id(), 0);
    EXPECT_EQ(spotting.ServerId(), std::nullopt);
    EXPECT_FALSE(spotting.Saved() || spotting.Uploaded() || spotting.ExtraFlagA() || spotting.ExtraFlagB());
    EXPECT_EQ(spotting.Result(), nullptr);
}

TEST(SpottingTest, DateTextShowsTheLocalDateAndTime) {
    using namespace std::chrono;
    Spotting spotting;
    // The moment is 07:05:59 at an offset of one hour. The expected 07:05 shows that seconds are
    // cut off, not rounded, and that the text keeps local time, not 06:05 UTC.
    spotting.SetDate(OffsetDateTime(LocalDateTime(local_days{2024y / March / 9}.time_since_epoch() + 7h + 5min + 59s),
                                    hours(1)));
    EXPECT_EQ(spotting.DateText(), "2024-03-09 07:05");
    EXPECT_EQ(spotting.DateText2(), spotting.DateText());
}

TEST(SpottingListTest, RemoveTakesTheFirstOccurrenceOfThatVeryObject) {
    SpottingList list;
    auto a = std::make_shared<Spotting>(), b = std::make_shared<Spotting>();
    list.Add(a);
    list.Add(b);
    list.Add(a);

    list.Remove(std::make_shared<Spotting>());  // an equal-looking stranger
    EXPECT_EQ(list.Items().size(), 3u);
    list.Remove(a);
    // From a, b, a only the leading a goes, which leaves b, a. Comparing the vectors compares
    // pointers, so the order and the very objects are both checked.
    EXPECT_EQ(list.Items(), (SpottingList::ItemList{b, a}));
}

}  // namespace
}  // namespace core
