/*
 * Checks which members the three ReportRecord constructors fill and which they leave empty.
 */
#include "core/support/DateCulture.h"
#include "core/support/ReportRecord.h"

#include <gtest/gtest.h>

namespace {

using core::ReportRecord;

TEST(ReportRecordTest, ConstructorsFillTheirMembers) {
    // The default date is the time of construction, so it must lie between two readings of the
    // same clock.
    const auto before = core::DateCulture::Now();
    const ReportRecord empty;
    EXPECT_EQ(empty.UserId, "");
    EXPECT_EQ(empty.BirdKey, std::nullopt);
    EXPECT_GE(empty.Date, before);
    EXPECT_LE(empty.Date, core::DateCulture::Now());

    const ReportRecord pair("turdus_merula", "Blackbird");
    EXPECT_EQ(pair.BirdKey, "turdus_merula");
    EXPECT_EQ(pair.BirdName, "Blackbird");
    EXPECT_EQ(pair.UserId, "");

    // The third argument shows up in none of the members checked here: Comment stays empty along
    // with the coordinates.
    const ReportRecord five("user-1", "anna@example.org", "dropped", "erithacus_rubecula", "Robin");
    EXPECT_EQ(five.UserId, "user-1");
    EXPECT_EQ(five.Email, "anna@example.org");
    EXPECT_EQ(five.BirdKey, "erithacus_rubecula");
    EXPECT_EQ(five.BirdName, "Robin");
    for (const auto& other : {five.Latitude, five.Longitude, five.Comment}) EXPECT_EQ(other, std::nullopt);
}

}  // namespace
