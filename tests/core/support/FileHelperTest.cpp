/*
 * Exercises the file, email and date helpers. The file tests write into a temporary folder and
 * also read the captured error output, because some failures are only logged and not reported to
 * the caller. The email and date tests need no files and run through tables of inputs and expected
 * answers.
 */
#include "core/support/FileHelper.h"

#include "core/support/HashHelper.h"
#include "core/support/Logger.h"

#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using core::FileHelper;
namespace fs = std::filesystem;

class FileHelperTest : public testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // bytes can be read as soon as the path is returned. Binary mode keeps line ends as given. An
    // existing file of that name is overwritten.
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempDocumentsFolder folder;
};

TEST_F(FileHelperTest, ReadFileAsBase64GivesStandardPaddedBase64) {
    // The lengths cover each padding: one byte gives two signs, two bytes one, three none. The
    // bytes 00 FF FE give AP/+, which needs both special signs of the standard alphabet. An empty
    // file gives an empty text, not none.
    const struct {
        std::string bytes;
        std::string base64;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileHelper::ReadFileAsBase64(Write("f.bin", c.bytes)), c.base64);
}

TEST_F(FileHelperTest, ReadFileAsBase64OfAFileLargerThanOneReadHasNoBreaksOrInnerPadding) {
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const auto text = FileHelper::ReadFileAsBase64(Write("large.bin", bytes));
    ASSERT_TRUE(text.has_value());
    // 200 times 256 is 51200 bytes, or 17067 groups of three with the last one short, and 17067
    // times 4 is 68268. A line break or padding between reads would make the text longer.
    EXPECT_EQ(text->size(), 68268u);
    EXPECT_EQ(core::HashHelper::Md5Hex(*text), "20aeb4fd4b9d0946bea5e50ce0f702d5");
}

TEST_F(FileHelperTest, ReadFileAsBase64OfAMissingFileLogsAndGivesNone) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileHelper::ReadFileAsBase64(folder.Path() / "missing.m4a"), std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // log begins with the prefix.
    EXPECT_EQ(log.rfind(core::Logger::kPrefixes[0], 0), 0u) << log;
    EXPECT_NE(log.find("missing.m4a"), std::string::npos) << log;
}

TEST_F(FileHelperTest, ExistsAndDelete) {
    const fs::path file = Write("a.m4a", "x");
    fs::create_directory(folder.Path() / "sub");
    EXPECT_TRUE(FileHelper::Exists(file));
    EXPECT_FALSE(FileHelper::Exists(folder.Path() / "sub"));
    EXPECT_FALSE(FileHelper::Exists(folder.Path() / "none"));

    // Captured around both deletions, since a missing file must pass as silently as a successful
    // one.
    testing::internal::CaptureStderr();
    FileHelper::Delete(file);
    FileHelper::Delete(folder.Path() / "none");  // not a failure
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(file));

    testing::internal::CaptureStderr();
    // The folder is empty, so a plain filesystem remove would have taken it. The helper has to
    // tell files from folders itself.
    FileHelper::Delete(folder.Path() / "sub");  // a folder is not deleted, and the caller is not told
    EXPECT_NE(testing::internal::GetCapturedStderr().find(FileHelper::kDeleteFailedMessage), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "sub"));
}

TEST_F(FileHelperTest, LiesInsideResolvesDotsAndLinkedFoldersButNotTheLastLink) {
    const fs::path docs = folder.Path() / "docs";
    const fs::path outside = folder.Path() / "docs-other";  // shares the folder's name as a prefix
    fs::create_directories(docs / "Recordings");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, docs / "linked");
    // Points out of the folder, at a file that is never created. The link still counts as inside
    // because the last part of a path is not followed, unlike the linked folder above.
    fs::create_symlink(outside / "x.m4a", docs / "link.m4a");
    fs::create_directory_symlink(docs, folder.Path() / "docs-alias");
    // Dots are resolved even through folders that do not exist: docs/missing/../../a.m4a ends up
    // beside docs and is outside. The folder does not lie inside itself, however it is spelled.
    const struct {
        fs::path path;
        bool inside;
    } cases[] = {
        {docs / "Recordings" / "a.m4a", true},
        {docs / "a.m4a", true},
        {docs / "missing" / "deeper" / "a.m4a", true},  // a file not there yet
        {docs / "link.m4a", true},                       // the link itself lies inside
        {folder.Path() / "docs-alias" / "a.m4a", true},  // the folder reached through a link
        {docs / "Recordings" / ".." / "a.m4a", true},
        {docs / ".." / "docs-other" / "a.m4a", false},
        {docs / "missing" / ".." / ".." / "a.m4a", false},
        {outside / "a.m4a", false},
        {docs / "linked" / "a.m4a", false},  // a linked folder leads out
        {docs, false},
        {docs / ".", false},
        {docs / "Recordings" / "..", false},
        {"docs/a.m4a", false},  // relative
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileHelper::LiesInside(c.path, docs), c.inside) << c.path;
    // A containing folder that does not exist contains nothing.
    EXPECT_FALSE(FileHelper::LiesInside(docs / "a.m4a", folder.Path() / "no-such-folder"));
}

TEST(FileHelperEmailTest, AcceptsUsualAddressesInAnyCase) {
    // The domain needs a dot, and a part of it may not start with a hyphen. The local part may not
    // start with a dot or have two in a row. Spaces are not trimmed, so the last row fails.
    const struct {
        std::optional<std::string> text;
        bool valid;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {"anna@example.org", true},
        {"Anna.Berg+birds@Mail.Example.COM", true},
        {"o'neil@sub-domain.example.net", true},
        {"anna.example.org", false},
        {"anna@example", false},
        {"anna@@example.org", false},
        {"an na@example.org", false},
        {".anna@example.org", false},
        {"anna..berg@example.org", false},
        {"anna@-example.org", false},
        {"anna@example.org ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileHelper::IsValidEmail(c.text), c.valid) << c.text.value_or("(none)");
}

TEST(FileHelperEmailTest, InputsThatMakeBacktrackingMatchersExplodeAreRejected) {
    // Both inputs look valid until their last character, the worst case for a matcher that goes
    // back and tries again. The second has 20000 labels, 80000 characters, before the lone hyphen.
    // No time is measured, so a slow matcher would show as a test that hangs.
    std::string local(50000, 'a');
    EXPECT_FALSE(FileHelper::IsValidEmail(local + "@" + local + "!"));
    std::string labels;
    for (int i = 0; i < 20000; ++i) labels += "a-a.";
    EXPECT_FALSE(FileHelper::IsValidEmail("a@" + labels + "-"));
}

TEST(FileHelperDateTest, DateTextsAreRewrittenAndOtherTextsKept) {
    // Seconds are dropped, not rounded, and a date without a time gets 00:00. 2024 is a leap year
    // and 2023 is not, so only the first 29 February is rewritten. A text that is no full date
    // comes back unchanged.
    const struct {
        const char* text;
        const char* formatted;
    } cases[] = {
        {"2024-03-05 14:30:59", "5 March 2024, 14:30"},
        {"  2024-12-31T23:59  ", "31 December 2024, 23:59"},
        {"2024-02-29", "29 February 2024, 00:00"},
        {"2024-01-07 08:09:10.123456789", "7 January 2024, 08:09"},
        {"2023-02-29 10:00", "2023-02-29 10:00"},  // no such day
        {"2024-03-05 24:00", "2024-03-05 24:00"},
        {"2024-3-5", "2024-3-5"},
        {"Blackbird", "Blackbird"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileHelper::FormatDateText(c.text), c.formatted) << c.text;
}

}  // namespace
