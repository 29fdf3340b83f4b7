#pragma once

#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioRecorderSettings.h"
#include "platform/location/Location.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/Rect.h"
#include "platform/ui/views/TextView.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {
class LocationService;
}

namespace platform::dispatch {
class Timer;
}

namespace screens {

// The recording test screen: records the microphone into one 16 kHz mono
// 16-bit WAV file in the recordings folder (emptied first) and logs what it
// does in a text view it makes for each recording: the files it deleted, the
// start, one line a second, the stop and the files left. Its play button
// opens the result screen.
class SoundRecordViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "SoundRecordViewController";
    static constexpr const char* kResultScene = "ResultViewController";

    static constexpr const char* kErrorDomain = "RecordingTest";
    static constexpr int kErrorCode = 1;
    static constexpr const char* kFileNamePrefix = "RecordingTest_";
    static constexpr const char* kTimeFormat = "%Y%m%d-%H%M%S";  // local time
    static constexpr const char* kFileExtension = ".wav";
    static constexpr double kSampleRate = 16000.0;
    static constexpr platform::ui::Rect kLogFrame{10, 190, 300, 200};
    static constexpr std::chrono::milliseconds kLogInterval{1000};
    // Object name of every log view the screen makes (for its style sheet).
    static constexpr const char* kLogViewName = "logView";

    // Log texts.
    static constexpr const char* kDeletedText = "Deleted ";  // then the path and a line break
    static constexpr const char* kStartText = "Recording into ";
    static constexpr const char* kStartEndText = "\n";
    static constexpr const char* kStopText = "Recording stopped. Files in the folder:\n";
    static constexpr const char* kListSeparator = "\n";
    static constexpr const char* kSecondsText = "Recording ";
    static constexpr const char* kLatitudeText = " s, latitude ";
    static constexpr const char* kLongitudeText = ", longitude ";
    static constexpr const char* kSecondsEndText = "\n";
    static constexpr const char* kMissingFileText = "There is no recording at ";
    static constexpr const char* kMissingFileEndText = " to play.";
    static constexpr const char* kNothingToPlayText = "Nothing to play yet: record something first.";
    static constexpr const char* kCannotCreateText = "Cannot create a recorder: ";
    static constexpr const char* kCannotPrepareText = "Cannot prepare the recording: ";
    static constexpr const char* kCannotRecordText = "Cannot start recording: ";
    static constexpr const char* kResultScreenMissingText = "Recording test: the result screen is missing: ";
    static constexpr const char* kLocationUpdatedText = "Recording test: location updated to ";
    // btnR's titles while stopped and while recording.
    static constexpr const char* kRecordTitle = "Record";
    static constexpr const char* kStopTitle = "Stop";

    // The error the recorder creation leaves behind.
    struct RecorderErrorInfo {
        std::string domain;
        int code = 0;
        std::string description;
    };

    // Makes RecorderError and a new class-wide LocationService.
    SoundRecordViewController();
    ~SoundRecordViewController() override;

    void ViewDidLoad() override;

    // Actions.
    void btnRAction(QObject* sender);
    void btnPlayRecordingAction(QObject* sender);
    void backButtonAction(QObject* sender);

    // False, with the error in the log, when no recorder could be made or prepared.
    bool PrepareRecorder();
    void DeleteRecordings();
    void ListRecordings();
    void UpdateRecordButtonTitle();
    void LogWhileRecording();
    void EncodeFileAndShowResults(const std::string& path);
    void ShowResultsScreen(const std::string& body);
    void OnLocationUpdated(QObject* sender, const platform::location::Location& location);
    static bool IsPhone();

    std::shared_ptr<platform::audio::AudioRecorder> Recorder;
    RecorderErrorInfo RecorderError;
    std::string RecordingUrl;  // file:// URL
    platform::audio::AudioRecorderSettings RecorderSettings;
    std::string FileName;

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> backButton;
    std::unique_ptr<platform::ui::Button> btnPlayRecording;
    std::unique_ptr<platform::ui::Button> btnR;

    int32_t Seconds() const { return seconds_; }
    void SetSeconds(int32_t value) { seconds_ = value; }
    bool IsRecording() const { return isRecording_; }
    void SetIsRecording(bool value);
    double Latitude() const { return latitude_; }
    void SetLatitude(double value) { latitude_ = value; }
    double Longitude() const { return longitude_; }
    void SetLongitude(double value) { longitude_ = value; }

    // Class-wide: the log of the latest preparation (of any instance) and the
    // location service of the latest construction. Main thread only.
    static std::shared_ptr<platform::ui::TextView> LogView();
    static void SetLogView(std::shared_ptr<platform::ui::TextView> view);
    static std::shared_ptr<core::LocationService> LocationService();
    static void SetLocationService(std::shared_ptr<core::LocationService> service);
    // Test only: no log view and no location service.
    static void ResetClassWideForTest();

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    void MakeLogView();
    void AppendToLog(const std::string& text);
    // One pass of the logging loop of recording number `recording`.
    void LogTick(int64_t recording, platform::dispatch::Timer& timer);

    int32_t seconds_ = 0;
    bool isRecording_ = false;
    double latitude_ = 0.0;
    double longitude_ = 0.0;
    int64_t recordingNumber_ = 0;  // of the current (or last) recording
};

}  // namespace screens
