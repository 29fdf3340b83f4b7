/*
 * Runs the recording test screen, reached through the start screen's menu, and checks its log, its
 * buttons and the files it leaves behind. Two clocks matter: the seconds in the log follow time
 * the tests advance, while the recorder needs real time to take in some sound, which is why short
 * sleeps stand beside the advances. The log view belongs to the screen class and not to one screen
 * object, and a new recording replaces it. Files are written to the recorder's real folder, so the
 * tests read the results back from disk.
 */
#include "screens/recording/SoundRecordViewController.h"

#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioDevices.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "recognition/SoundRecorder.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/ResultViewController.h"
#include "support/AudioFiles.h"
#include "support/ScreenFixture.h"

#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace std::chrono_literals;
using platform::audio::AudioSession;
using recognition::SoundRecorder;
using screens::SoundRecordViewController;
using Screen = SoundRecordViewController;

// What a WAV file's header says of its samples.
struct WavFormat {
    std::string riff;  // "RIFF": little-endian ("RIFX" would be big-endian)
    int encoding = 0;  // 1: integer PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    friend bool operator==(const WavFormat&, const WavFormat&) = default;
};

// Reads the whole file and walks its chunks until it finds the format. A file that is too short or
// not a WAVE file gives the default values, which match no real format; one that ends inside the
// format chunk makes at() throw.
WavFormat ReadWavFormat(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Puts a little-endian number together from its highest byte down: the bytes 80 3E 00 00 give
    // 0x3E80, which is 16000.
    const auto number = [&](std::size_t at, int size) {
        unsigned value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
        return static_cast<int>(value);
    };
    WavFormat format;
    if (bytes.size() < 12 || bytes.compare(8, 4, "WAVE") != 0) return format;
    format.riff = bytes.substr(0, 4);
    // Chunks start after the 12 bytes of file header. Each has a 4-byte name and a 4-byte length
    // before its data, so a chunk of 28 bytes at 12 puts the next one at 48.
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + number(at + 4, 4)) {
        if (bytes.compare(at, 4, "fmt ") != 0) continue;
        // Offsets count from the chunk's start, so the data begins at 8. The bytes from 16 to 21
        // hold values that are not needed here.
        format.encoding = number(at + 8, 2);
        format.channels = number(at + 10, 2);
        format.sampleRate = number(at + 12, 4);
        format.bitsPerSample = number(at + 22, 2);
        break;
    }
    return format;
}

// The test screen as the user reaches it: through the start screen's menu,
// pushed onto the navigation.
class SoundRecordTest : public testing_support::ScreenFixture {
protected:
    // The base class has to run first, as it brings up the start screen that is waited for here. A
    // failed step ends the set-up early and leaves screen null.
    void SetUp() override {
        ScreenFixture::SetUp();
        auto* intro = WaitForTopScreen<screens::IntroSceneViewController>();
        ASSERT_NE(intro, nullptr);
        Tap("btnToggleMenu");
        // The menu slides in; its item can be tapped once it stands still.
        ASSERT_TRUE(WaitUntil([&] { return intro->viewMenu->Widget()->x() == int(intro->viewMenu->Frame().X); }));
        Tap("btnMenuRecordingTest");
        screen = WaitForTopScreen<Screen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(intro->NavigationController()->TopViewController(), screen);
    }

    static fs::path Folder() { return SoundRecorder::RecordingsFolder(); }
    // Leaves a file behind as if from an earlier recording and returns its path. The folder is
    // made if needed, since no recording may have been made yet.
    static fs::path Leave(const std::string& name) {
        fs::create_directories(Folder());
        std::ofstream(Folder() / name) << "old";
        return Folder() / name;
    }
    static std::set<std::string> FolderNames() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) names.insert(entry.path().filename().string());
        return names;
    }
    // Empty before the first log view exists, so tests can read the log at any time.
    static std::string Log() { return Screen::LogView() ? Screen::LogView()->Text() : std::string(); }
    // The line the screen is expected to log for one second. No test here sets a position, so the
    // coordinates are 0.
    static std::string SecondsLine(int seconds) {
        return "Recording " + std::to_string(seconds) + " s, latitude 0, longitude 0\n";
    }

    // Starts a recording, lets `length` of virtual time pass with a little real
    // sound under it, and stops.
    void Record(std::chrono::milliseconds length) {
        Tap(*screen->btnR);
        std::this_thread::sleep_for(300ms);
        Advance(length);
        Tap(*screen->btnR);
    }

    Screen* screen = nullptr;
};

TEST_F(SoundRecordTest, RecordingOfThreeAndAHalfSecondsLogsEachStepAndLeavesOne16kMonoPcmFile) {
    // Must be there before recording starts, because starting is what clears the folder.
    const fs::path slotFile = Leave("Slot1-Start1_20260101-101010-000.m4a");
    const auto session = platform::Platform::Instance().Get<AudioSession>();
    EXPECT_EQ(session->GetCategory(), AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(session->IsActive());
    EXPECT_EQ(screen->btnR->CurrentTitle(), Screen::kRecordTitle);

    Tap(*screen->btnR);
    EXPECT_TRUE(screen->IsRecording());
    EXPECT_EQ(screen->btnR->CurrentTitle(), Screen::kStopTitle);
    EXPECT_TRUE(std::regex_match(screen->FileName, std::regex(R"(RecordingTest_\d{8}-\d{6}\.wav)"))) << screen->FileName;
    const fs::path file = Folder() / screen->FileName;
    EXPECT_EQ(screen->RecordingUrl, "file://" + file.string());
    std::this_thread::sleep_for(300ms);
    // Three and a half seconds complete three of them; the wait for the fourth is still running
    // when the recording stops.
    Advance(3500ms);
    Tap(*screen->btnR);
    EXPECT_FALSE(screen->IsRecording());
    EXPECT_EQ(screen->btnR->CurrentTitle(), Screen::kRecordTitle);
    // Lets that last wait run out. It writes its line for second 4 after the stop text and starts
    // no further wait, though three seconds pass.
    Advance(3000ms);

    // Compares the whole log, so the order counts as well: deletion, file name, seconds, stop text
    // with the files, then the late line.
    EXPECT_EQ(Log(), "Deleted " + slotFile.string() + "\n" + "Recording into " + screen->FileName + "\n" +
                         SecondsLine(1) + SecondsLine(2) + SecondsLine(3) +
                         "Recording stopped. Files in the folder:\n" + file.string() + "\n" + SecondsLine(4));
    EXPECT_EQ(screen->btnPlayRecording->CurrentTitle(), screen->FileName);
    EXPECT_EQ(FolderNames(), std::set<std::string>{screen->FileName});

    EXPECT_TRUE(AudioFiles::Inspect(file).readable);
    EXPECT_EQ(ReadWavFormat(file), (WavFormat{"RIFF", 1, 1, 16000, 16}));
}

TEST_F(SoundRecordTest, SecondRecordingDeletesTheFirstAndTheSlotsFilesAndLogsInANewView) {
    Record(1500ms);
    const fs::path first = Folder() / screen->FileName;
    // Kept because LogView() will return the new view once the second recording starts.
    const auto firstLog = Screen::LogView();
    // Let the clock pass a second so that the second file gets a name of its own.
    std::this_thread::sleep_for(1s);
    const fs::path slotFile = Leave("Slot2-Start3_20260101-101010-000.m4a");

    Tap(*screen->btnR);
    EXPECT_NE(Screen::LogView(), firstLog);
    EXPECT_EQ(screen->View()->findChildren<QTextEdit*>().size(), 2);  // the first stays underneath
    EXPECT_NE(firstLog->Text(), "");
    std::this_thread::sleep_for(300ms);
    Advance(1500ms);
    Tap(*screen->btnR);

    const std::string log = Log();
    EXPECT_NE(log.find("Deleted " + first.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Deleted " + slotFile.string() + "\n"), std::string::npos) << log;
    // The second recording also lasts 1.5 s, so it reaches only second 1; a line for second 2
    // would mean the count went on from the first.
    EXPECT_EQ(log.find(SecondsLine(2)), std::string::npos) << "seconds start again at 1: " << log;
    EXPECT_EQ(FolderNames(), std::set<std::string>{screen->FileName});
}

// A stop and a new start inside one second: the first recording's last wait
// must not write into the second one's log or count its seconds.
TEST_F(SoundRecordTest, QuickRestartKeepsOneSecondsLinePerSecond) {
    // The first recording stops at 1.5 s and the second starts at 1.7 s, so the wait left over
    // from the first ends at 2.0 s, 0.3 s into the second.
    Tap(*screen->btnR);
    Advance(1500ms);
    Tap(*screen->btnR);
    Advance(200ms);
    Tap(*screen->btnR);
    Advance(2100ms);
    const std::string log = Log();
    EXPECT_NE(log.find(SecondsLine(1) + SecondsLine(2)), std::string::npos) << log;
    // After 2.1 s only two seconds are complete. A third line would show that the leftover wait
    // had been counted too.
    EXPECT_EQ(log.find(SecondsLine(3)), std::string::npos) << log;
    Tap(*screen->btnR);
}

TEST_F(SoundRecordTest, PlayButtonSaysWhyThereIsNothingToPlay) {
    // Nothing has been recorded yet, so this is the general message; after a recording the message
    // names the missing file instead.
    Tap(*screen->btnPlayRecording);
    EXPECT_EQ(Log(), Screen::kNothingToPlayText);
    EXPECT_EQ(TopScreen(), screen);

    Record(1000ms);
    const fs::path file = Folder() / screen->FileName;
    // The screen still remembers the file's name, so the tap has to look on the disk to notice
    // that it is gone.
    fs::remove(file);
    Tap(*screen->btnPlayRecording);
    EXPECT_EQ(Log(), "There is no recording at " + file.string() + " to play.");
    EXPECT_EQ(TopScreen(), screen);
}

TEST_F(SoundRecordTest, PlayButtonAfterARecordingOpensTheResultScreenOverTheNavigation) {
    Record(1000ms);
    Tap(*screen->btnPlayRecording);
    // Without animation: on top at once.
    auto* result = TopScreenAs<screens::ResultViewController>();
    ASSERT_NE(result, nullptr);
    // The result screen is presented by the navigation controller and not by this screen, so it
    // covers the whole stack.
    EXPECT_EQ(result->PresentingViewController(), screen->NavigationController());
}

TEST_F(SoundRecordTest, RecorderThatCannotBeMadeOrPreparedLogsWhyAndRecordsNothing) {
    const struct {
        const char* name;
        // Breaks one thing just before the tap. The cases run in order on the same screen, so each
        // starts from what the one before left.
        std::function<void()> spoil;
        const char* logStart;
    } cases[] = {
        {"no microphone",
         [] {
             platform::Platform::Instance().Install<platform::audio::AudioDevices>(
                 platform::audio::AudioDevices::Load(
                     platform::audio::Microphone::FromFile("/no/such/song.ogg"),
                     platform::audio::AudioDevices::Output::Silent));
         },
         Screen::kCannotCreateText},
        {"recordings folder unusable",
         [] {
             // Puts back a working microphone, which the first case took away; otherwise the
             // recorder would fail for that reason and the folder would never be tried.
             platform::Platform::Instance().Install<platform::audio::AudioDevices>(
                 platform::audio::AudioDevices::Load(platform::audio::Microphone::Tone(),
                                                                    platform::audio::AudioDevices::Output::Silent));
             fs::remove_all(Folder());
             // A plain file now has the folder's name, so neither the folder nor a recording
             // inside it can be created.
             std::ofstream(Folder()) << "a file where the folder should be";
         },
         Screen::kCannotPrepareText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        Tap(*screen->btnR);
        EXPECT_FALSE(screen->IsRecording());
        EXPECT_FALSE(screen->btnR->Selected());
        // Finding the text at position 0 means the log starts with it; what follows may vary and
        // is printed when the check fails.
        EXPECT_EQ(Log().rfind(c.logStart, 0), 0U) << Log();
        Advance(2000ms);
        // Two seconds later there is still no line for second 1, so the failed start did not set
        // the count going.
        EXPECT_EQ(Log().find("Recording 1 s"), std::string::npos);
    }
    // The file put in the folder's place is still there: the failed attempt did not replace it.
    EXPECT_FALSE(fs::is_directory(Folder()));
}

TEST_F(SoundRecordTest, BackReturnsToTheStartScreenAndEachScreenMakesItsOwnLocationService) {
    const auto first = Screen::LocationService();
    ASSERT_NE(first, nullptr);
    // The new screen is never shown and the test keeps no hold on it; making it is enough to
    // replace the service held by the class.
    EXPECT_NE(Storyboard().InstantiateViewController(Screen::kClassName), nullptr);
    EXPECT_NE(Screen::LocationService(), first);

    Tap(*screen->backButton);
    EXPECT_NE(WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);
}

}  // namespace
