/*
 * Runs a record-and-play test: one button toggles between starting and stopping, and another opens
 * the result screen once the last recording's file is found. A start runs PrepareRecorder, marks
 * the screen as recording, starts a log timer and then the recorder itself. Ticks are posted to
 * the main thread with their recording's number, which lets an old timer see that it is out of
 * date and stop. FileName links the two buttons, since playing looks for that name in the
 * recordings folder.
 */
#include "screens/recording/SoundRecordViewController.h"

#include "core/location/LocationService.h"
#include "core/support/Base64.h"
#include "core/support/CompositeFormat.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioSession.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "recognition/SoundRecorder.h"

#include <nlohmann/json.hpp>

#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace screens {

using platform::audio::AudioRecorderSettings;
using platform::dispatch::MainThread;
using platform::ui::Action;
using platform::ui::Outlet;

namespace {

// The static is built on first use and returned by reference, so SetLogView can assign through it.
// It holds null until a log has been made.
std::shared_ptr<platform::ui::TextView>& ClassLogView() {
    static std::shared_ptr<platform::ui::TextView> view;
    return view;
}

std::shared_ptr<core::LocationService>& ClassLocationService() {
    static std::shared_ptr<core::LocationService> service;
    return service;
}

// localtime_r fills the caller's struct instead of a shared static one. The format gives 15
// characters, such as 20240305-140709, well within the 32-byte buffer. Two calls in the same
// second give the same text.
std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, SoundRecordViewController::kTimeFormat, &local);
    return std::string(text, length);
}

}  // namespace

// The description stays empty until CreateRecorder fails; a failed Prepare or Record reports to
// the log alone.
SoundRecordViewController::SoundRecordViewController() : RecorderError{kErrorDomain, kErrorCode, {}} {
    SetLocationService(std::make_shared<core::LocationService>());
}

SoundRecordViewController::~SoundRecordViewController() { ReleaseDesignerOutlets(); }

void SoundRecordViewController::ViewDidLoad() {
    ViewController::ViewDidLoad();
    auto session = platform::Platform::Instance().Get<platform::audio::AudioSession>();
    session->Initialize();
    session->SetCategory(platform::audio::AudioSession::Category::PlayAndRecord);
    session->SetActive(true);
    if (btnR) {
        // Both titles are set once, one per control state. From then on SetIsRecording only flips
        // the selected state, and that picks the title.
        btnR->SetTitle(kRecordTitle);
        btnR->SetTitle(kStopTitle, platform::ui::ControlState::Selected);
    }
}

// Keeps the flag and the button's look in step. LogTick reads the flag to decide whether its timer
// goes on.
void SoundRecordViewController::SetIsRecording(bool value) {
    isRecording_ = value;
    if (btnR) btnR->SetSelected(value);
}

void SoundRecordViewController::btnRAction(QObject*) {
    // The recorder's own state decides between stop and start, not isRecording_. Before the first
    // recording, or after a failed preparation, Recorder is null and the press means start.
    if (Recorder && Recorder->IsRecording()) {
        SetIsRecording(false);
        Recorder->Stop();
        AppendToLog(kStopText);
        ListRecordings();
        UpdateRecordButtonTitle();
        return;
    }
    if (!PrepareRecorder()) return;
    SetIsRecording(true);
    LogWhileRecording();
    if (!Recorder->Record()) {
        SetIsRecording(false);
        // LogWhileRecording has already started a timer by now. If it took number 3, this makes
        // the number 4, so the tick carrying 3 stops its timer without writing.
        ++recordingNumber_;  // no seconds line for a recording that never ran
        AppendToLog(kCannotRecordText + Recorder->ErrorText() + "\n");
        return;
    }
    AppendToLog(kStartText + FileName + kStartEndText);
}

void SoundRecordViewController::btnPlayRecordingAction(QObject*) {
    if (FileName.empty()) {
        // No preparation made a log here yet.
        auto log = LogView();
        // The shared log may belong to another screen or have lost its widget, so it is used only
        // if it sits directly in this screen's view.
        if (!log || !log->Widget() || log->Widget()->parentWidget() != View()) MakeLogView();
        if (auto made = LogView()) made->SetText(kNothingToPlayText);
        return;
    }
    const fs::path path = recognition::SoundRecorder::RecordingsFolder() / FileName;
    std::error_code ec;
    // With an error_code the test does not throw: a path that cannot be examined counts as a
    // missing file.
    if (!fs::is_regular_file(path, ec)) {
        if (auto log = LogView()) log->SetText(kMissingFileText + path.string() + kMissingFileEndText);
        return;
    }
    EncodeFileAndShowResults(path.string());
}

void SoundRecordViewController::backButtonAction(QObject*) {
    auto* navigation = NavigationController();
    if (!navigation) return;
    navigation->PopViewController(true);
}

// The order matters: the log comes first so that deletions can be reported in it, and the
// deletions come before the new file can exist. FileName changes only on success, so after a
// failure it still names the previous recording.
bool SoundRecordViewController::PrepareRecorder() {
    MakeLogView();
    DeleteRecordings();

    // Gives a name such as RecordingTest_20240305-140709.wav.
    const std::string name = kFileNamePrefix + LocalTimeText() + kFileExtension;
    const fs::path folder = recognition::SoundRecorder::RecordingsFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / name;
    RecordingUrl = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString().toStdString();

    // Starts from the defaults so that nothing carries over from an earlier recording. At 16000
    // samples of 2 bytes on one channel, a second of sound takes 32000 bytes.
    RecorderSettings = {};
    RecorderSettings.sampleRate = kSampleRate;
    RecorderSettings.format = AudioRecorderSettings::Format::LinearPcm;
    RecorderSettings.channels = 1;
    RecorderSettings.bitDepth = 16;
    RecorderSettings.bigEndian = false;
    RecorderSettings.isFloat = false;

    std::string error;
    Recorder = platform::Platform::Instance().Get<platform::audio::AudioDevices>()->CreateRecorder(
        path.string(), RecorderSettings, error);
    if (!Recorder) {
        RecorderError = {kErrorDomain, kErrorCode, error};
        AppendToLog(kCannotCreateText + error + "\n");
        return false;
    }
    if (!Recorder->Prepare()) {
        // The error text has to be read before the recorder is dropped on the next line.
        AppendToLog(kCannotPrepareText + Recorder->ErrorText() + "\n");
        Recorder.reset();
        return false;
    }
    FileName = name;
    return true;
}

// Removes every non-directory entry at the top level, whatever its name; subfolders and their
// contents stay. Only a removal that succeeded is logged.
void SoundRecordViewController::DeleteRecordings() {
    const fs::path folder = recognition::SoundRecorder::RecordingsFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec)) continue;
        if (fs::remove(entry.path(), ec)) AppendToLog(kDeletedText + entry.path().string() + "\n");
    }
}

// Collects the paths first so that the log is rewritten and scrolled once. The order is whatever
// the file system gives, and a folder that cannot be opened adds nothing.
void SoundRecordViewController::ListRecordings() {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(recognition::SoundRecorder::RecordingsFolder(), ec))
        if (!entry.is_directory(ec)) text += entry.path().string() + kListSeparator;
    AppendToLog(text);
}

// The file name goes on the play button; btnR's titles come from its selected state.
void SoundRecordViewController::UpdateRecordButtonTitle() {
    if (btnPlayRecording) btnPlayRecording->SetTitle(FileName);
}

// The callback needs the timer that MakeTimer has yet to return, so it captures a shared holder
// that is filled before Start.
void SoundRecordViewController::LogWhileRecording() {
    const int64_t recording = ++recordingNumber_;
    seconds_ = 0;
    // One timer per recording, owned by the screen: each tick is one wait of the
    // loop, its line written on the main thread.
    auto timer = std::make_shared<platform::dispatch::Timer*>(nullptr);
    *timer = &MakeTimer(kLogInterval, [this, recording, timer] {
        // The number is captured by value, so a tick that arrives late still carries the recording
        // it was made for.
        MainThread::Post(MainThread::Owner(this), [this, recording, timer] { LogTick(recording, **timer); });
    });
    (*timer)->Start();
}

void SoundRecordViewController::LogTick(int64_t recording, platform::dispatch::Timer& timer) {
    // A new recording has its own loop; this one's last wait leaves the new log alone.
    if (recording != recordingNumber_) {
        // This return must come before the increment below, because seconds_ now counts for the
        // newer recording.
        timer.Stop();
        return;
    }
    ++seconds_;
    AppendToLog(kSecondsText + std::to_string(seconds_) + kLatitudeText + core::CompositeFormat::Text(latitude_) +
                kLongitudeText + core::CompositeFormat::Text(longitude_) + kSecondsEndText);
    // The loop's test comes before each wait: after a stop, this was the last line.
    if (!isRecording_) timer.Stop();
}

// Reads the whole file into memory. Base64 turns 3 bytes into 4 characters, so ten seconds of
// sound, about 320000 bytes, become about 427000 characters, which dump() wraps in quotes as a
// JSON string.
void SoundRecordViewController::EncodeFileAndShowResults(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ShowResultsScreen(nlohmann::json(core::Base64::Encode(bytes)).dump());
}

void SoundRecordViewController::ShowResultsScreen(const std::string&) {
    std::shared_ptr<platform::ui::ViewController> result;
    try {
        // A scene that cannot be built ends in a log line, and the user stays on this screen.
        result = Storyboard()->InstantiateViewController(kResultScene);
    } catch (const std::exception& e) {
        platform::LogLine(std::string(kResultScreenMissingText) + e.what());
        return;
    }
    // Presents from the navigation controller when there is one, otherwise from this screen.
    ViewController* over = NavigationController();
    if (!over) over = this;
    over->PresentViewController(std::move(result), false);
}

// Only stores the position; the next LogTick writes it to the log. Until the first update or
// setter call, the lines show 0.0 for both values.
void SoundRecordViewController::OnLocationUpdated(QObject*, const platform::location::Location& location) {
    latitude_ = location.coordinate.latitude;
    longitude_ = location.coordinate.longitude;
    platform::LogLine(std::string(kLocationUpdatedText) + core::CompositeFormat::Text(latitude_) + ", " +
                      core::CompositeFormat::Text(longitude_));
}

bool SoundRecordViewController::IsPhone() {
    return platform::Platform::Instance().Get<platform::Device>()->Idiom() == platform::Device::kPhoneIdiom;
}

void SoundRecordViewController::MakeLogView() {
    // A log made earlier stays underneath, as it was.
    platform::ui::View root(ViewController::View());
    std::shared_ptr<platform::ui::TextView> log = platform::ui::TextView::AddTo(root, kLogFrame);
    if (log) {
        log->SetEditable(false);
        // Named for the layout's style sheet, which then has to be applied again.
        QWidget* widget = log->Widget();
        widget->setObjectName(kLogViewName);
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    // Stored even when null, so that later lines are dropped instead of landing in an earlier log.
    SetLogView(std::move(log));
}

// Does nothing without a log, so callers need not check for one.
void SoundRecordViewController::AppendToLog(const std::string& text) {
    if (auto log = LogView()) {
        log->SetText(log->Text() + text);
        log->ScrollToEnd();
    }
}

std::shared_ptr<platform::ui::TextView> SoundRecordViewController::LogView() { return ClassLogView(); }

void SoundRecordViewController::SetLogView(std::shared_ptr<platform::ui::TextView> view) {
    ClassLogView() = std::move(view);
}

std::shared_ptr<core::LocationService> SoundRecordViewController::LocationService() { return ClassLocationService(); }

void SoundRecordViewController::SetLocationService(std::shared_ptr<core::LocationService> service) {
    ClassLocationService() = std::move(service);
}

void SoundRecordViewController::ResetClassWideForTest() {
    SetLogView(nullptr);
    SetLocationService(nullptr);
}

void SoundRecordViewController::ReleaseDesignerOutlets() {
    btnPlayRecording.reset();
    btnR.reset();
    backButton.reset();
}

// Pairs each layout name with the member it fills; ReleaseDesignerOutlets resets the same members.
std::vector<platform::ui::OutletBinding> SoundRecordViewController::OutletTable() {
    using Self = SoundRecordViewController;
    return {
        Outlet("backButton", &Self::backButton),
        Outlet("btnPlayRecording", &Self::btnPlayRecording),
        Outlet("btnR", &Self::btnR),
    };
}

std::vector<platform::ui::ActionBinding> SoundRecordViewController::ActionTable() {
    using Self = SoundRecordViewController;
    return {
        Action("btnRAction", &Self::btnRAction),
        Action("backButtonAction", &Self::backButtonAction),
        Action("btnPlayRecordingAction", &Self::btnPlayRecordingAction),
    };
}

}  // namespace screens
