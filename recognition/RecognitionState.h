#pragma once

#include "core/results/RecognitionResult.h"
#include "core/spottings/SpottingManager.h"
#include "platform/dispatch/Task.h"

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace recognition {

// The answer records are shared with the spotting store, so they live in core.
using core::RecognitionMatch;
using core::RecognitionResult;

// The process-wide state of the recording session and the one place that talks
// to the recognition service about recordings. Timer threads, request
// continuations and the main thread use it at once: every member is read and
// written whole under the instance's mutex, and Result is shared, so a reader
// keeps the very object the state holds. A result, once published, is never
// changed by the state: readers use it without the lock.
class RecognitionState {
public:
    // The client and channel texts every recognition request carries; the
    // channel text also seals the signature.
    static constexpr const char* kClientText = "sivarond";
    static constexpr const char* kChannelText = "birdsong";
    // Under the service's base address: latitude, longitude, client, session
    // time stamp, upload number, mode (always 0), installation id, version,
    // channel, signature.
    static constexpr const char* kRecognitionFormat =
        "identify?lat={0}&lng={1}&client={2}&session={3}&upload={4}&mode={5}&id={6}&version={7}&channel={8}"
        "&sig={9}";
    // Under the service's base address: installation id, e-mail, context, upload
    // number, selected names, play count, chosen bird selected, signature.
    static constexpr const char* kReportPath = "report";
    static constexpr const char* kReportQuery =
        "?id={0}&email={1}&context={2}&upload={3}&names={4}&plays={5}&chosen={6}&sig={7}";
    // The service accepts a report with this text; the one-button alerts show it on their button.
    static constexpr const char* kReportAcceptedText = "OK";
    // Under the service's base address: latitude, longitude, client, upload
    // number, mode (always 0), installation id, version, channel.
    static constexpr const char* kSamplesPath = "identify/samples";
    static constexpr const char* kSamplesQuery =
        "?lat={0}&lng={1}&client={2}&upload={3}&mode={4}&id={5}&version={6}&channel={7}";
    // The members of one scored candidate in the samples answer.
    static constexpr const char* kSampleLabelMember = "label";
    static constexpr const char* kSampleKeyMember = "key";
    static constexpr const char* kSampleScoreMember = "score";
    static constexpr const char* kSampleLevelMember = "level";
    // A first candidate whose label holds this text is background sound, not a bird.
    static constexpr const char* kSampleBackgroundMarker = "Background";
    static constexpr int kSampleMinScore = 25;
    static constexpr int kSampleMinLevel = 2500;
    // Recordings kept with spottings: a subfolder of the documents folder, apart
    // from the recorder slots' folder, whose clean-ups never reach it.
    static constexpr const char* kKeptRecordingsFolder = core::SpottingManager::kKeptRecordingsFolder;
    static constexpr int32_t kDefaultTipLimit = 3;
    // A candidate under this key is background sound, no bird.
    static constexpr const char* kNoBirdKey = "background_noise";

    static constexpr const char* kAnswerLogStart = "Recognition answer for latitude ";
    static constexpr const char* kAnswerLogMiddle = ", longitude ";
    static constexpr const char* kAnswerLogEnd = ":";
    static constexpr const char* kRecognisedLog = "Recognised, candidates: ";
    static constexpr const char* kNotRecognisedLog = "Not recognised";
    static constexpr const char* kNoBirdNamedLog = "Not recognised: the answer names no bird";
    // The message of the error an answer without content raises.
    static constexpr const char* kEmptyAnswerError = "the answer is empty";
    static constexpr const char* kReportUrlLog = "Report sent: ";
    static constexpr const char* kReportAnswerLog = "Report answer: ";
    static constexpr const char* kReportFailedLog = "Report not accepted";
    static constexpr const char* kSamplesLogStart = "Samples request to ";
    static constexpr const char* kSamplesLogLatitude = " for latitude ";
    static constexpr const char* kSamplesLogLongitude = ", longitude ";
    static constexpr const char* kSamplesLogEnd = ":";
    static constexpr const char* kSamplesRecognisedLog = "Samples recognised";
    static constexpr const char* kSamplesNotRecognisedLog = "Samples not recognised";
    static constexpr const char* kKeepMissingLog = "Recording to keep is missing: ";
    static constexpr const char* kKeepFailedLog = "Recording could not be kept: ";

    static RecognitionState& Instance();
    // Test only: every member back to its default.
    static void ResetForTest();

    RecognitionState(const RecognitionState&) = delete;
    RecognitionState& operator=(const RecognitionState&) = delete;

    // True when the service recognised the recording; the answer is then Result.
    // Transport, time-out and parse errors reach the awaiting caller.
    platform::dispatch::Task<bool> RequestRecognition(std::string audioBase64, double latitude, double longitude,
                                                      int32_t uploadCounter,
                                                      std::optional<std::string> installationId,
                                                      std::optional<std::string> sessionTimeStamp);
    // True when the service accepted the report; a failed request counts as not accepted.
    platform::dispatch::Task<bool> SendReport(std::optional<std::string> installationId,
                                              std::optional<std::string> selectedNames, int32_t playCount,
                                              bool chosenBirdSelected);
    // Raw 16-bit samples instead of a recording file; Result is replaced by a
    // copy whose candidates go on with the scored ones.
    platform::dispatch::Task<bool> RequestRecognitionFromSamples(std::vector<int16_t> samples, double latitude,
                                                                 double longitude, int32_t uploadCounter,
                                                                 std::optional<std::string> installationId);

    // Whether the result screen shows its tip now; counts the results shown without it.
    bool ShouldShowTip();
    // False also when Result has no candidate list.
    bool HasMatches() const;
    // Copies the recording into the kept-recordings folder and gives the copy's
    // path; a name already taken there gets a fresh one. None for none, and for
    // a missing source (logged).
    std::optional<std::string> KeepRecording(const std::optional<std::string>& path);

    std::shared_ptr<RecognitionResult> Result() const;
    void SetResult(std::shared_ptr<RecognitionResult> value);
    std::any ExtraA() const;
    void SetExtraA(std::any value);
    std::any ExtraB() const;
    void SetExtraB(std::any value);
    std::optional<std::string> RecordingPath() const;
    void SetRecordingPath(std::optional<std::string> value);
    std::optional<std::string> ReportContext() const;
    void SetReportContext(std::optional<std::string> value);
    std::optional<std::string> ChosenBirdName() const;
    void SetChosenBirdName(std::optional<std::string> value);
    std::optional<std::string> LastResponse() const;
    void SetLastResponse(std::optional<std::string> value);
    int32_t UploadCounter() const;
    void SetUploadCounter(int32_t value);
    bool ReportSent() const;
    void SetReportSent(bool value);
    bool ResultSaved() const;
    void SetResultSaved(bool value);
    int32_t TipCounter() const;
    void SetTipCounter(int32_t value);
    int32_t TipLimit() const;

private:
    RecognitionState();
    void ResetLocked();

    mutable std::mutex mutex_;
    std::shared_ptr<RecognitionResult> result_;
    std::any extraA_;
    std::any extraB_;
    std::optional<std::string> recordingPath_;
    std::optional<std::string> reportContext_;
    std::optional<std::string> chosenBirdName_;
    std::optional<std::string> lastResponse_;
    int32_t uploadCounter_ = 0;
    bool reportSent_ = false;
    bool resultSaved_ = false;
    int32_t tipCounter_ = 0;
    int32_t tipLimit_ = kDefaultTipLimit;
};

}  // namespace recognition
