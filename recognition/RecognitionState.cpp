/*
 * Keeps the state of the current recognition and carries out the service calls that fill it. The
 * two recognition requests build a URL and a JSON body, await the answer, log it and then update
 * the shared result, while the report request sends what the session and the settings hold and
 * records whether it was accepted. Callers on several threads share the single instance, so
 * members are read and written under one mutex that is not held while a request is awaited. A
 * published result is replaced by a new object instead of being edited, which lets readers go on
 * using the one they took.
 */
#include "recognition/RecognitionState.h"

#include "core/settings/UserSettings.h"
#include "core/support/AppInfo.h"
#include "core/support/Base64.h"
#include "core/support/CompositeFormat.h"
#include "core/support/HashHelper.h"
#include "core/support/JsonText.h"
#include "core/support/Logger.h"
#include "core/web/WebRequestHelper.h"
#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace recognition {

namespace {

using core::CompositeFormat;
using Format = CompositeFormat;

// A member of one samples-answer item; a missing one ends the request.
const nlohmann::json& SampleMember(const nlohmann::json& item, const char* name) {
    if (!item.is_object()) throw std::runtime_error("samples answer: an item is not a JSON object");
    // The returned reference points into the item, so the parsed document must outlive its use.
    const auto it = item.find(name);
    if (it == item.end()) throw std::runtime_error(std::string("samples answer: an item has no '") + name + "'");
    return *it;
}

// Takes a JSON number or a string that is a number from end to end: 87.5 and "87.5" both give
// 87.5, while "87.5%" and "" throw. The parse ignores the locale, so the decimal mark is a point
// on any system.
double SampleNumber(const nlohmann::json& item, const char* name) {
    const auto& value = SampleMember(item, name);
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        double number = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec == std::errc() && end == text.data() + text.size()) return number;
    }
    throw std::runtime_error(std::string("samples answer: '") + name + "' is not a number");
}

// Null reads as empty text and other non-text values as their JSON form, so a key of 12 becomes
// "12". A missing member still throws through SampleMember.
std::string SampleText(const nlohmann::json& item, const char* name) {
    const auto& value = SampleMember(item, name);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The member as a 32-bit float; a number beyond its range does not convert.
float SampleFloat(const nlohmann::json& item, const char* name) {
    // The test below is negated on purpose: NaN fails every comparison, so it is refused together
    // with infinities and numbers too large for a float.
    const double number = SampleNumber(item, name);
    if (!(std::fabs(number) <= std::numeric_limits<float>::max()))
        throw std::runtime_error(std::string("samples answer: '") + name + "' is out of range");
    return static_cast<float>(number);
}

// Nearest integer, halves to even, as a 32-bit integer conversion of a number rounds.
int32_t SampleInt(const nlohmann::json& item, const char* name) {
    // A value of 24.5 gives 24 and 25.5 gives 26 under the default rounding mode. Range is tested
    // before the cast because converting a double outside the integer's range is undefined
    // behaviour.
    const double rounded = std::nearbyint(static_cast<double>(SampleFloat(item, name)));
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        throw std::runtime_error(std::string("samples answer: '") + name + "' is out of range");
    return static_cast<int32_t>(rounded);
}

// At least one candidate names a bird: it has a key, and not the background's.
bool NamesABird(const RecognitionResult& result) {
    // No candidate list counts as naming no bird, and null entries in the list are passed over.
    if (!result.Matches()) return false;
    return std::any_of(result.Matches()->begin(), result.Matches()->end(), [](const auto& match) {
        return match && !match->BirdKey().empty() && match->BirdKey() != RecognitionState::kNoBirdKey;
    });
}

}  // namespace

// No lock is needed here, since no other thread can reach the object while it is being
// constructed.
RecognitionState::RecognitionState() { ResetLocked(); }

RecognitionState& RecognitionState::Instance() {
    // Built on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static RecognitionState instance;
    return instance;
}

void RecognitionState::ResetForTest() {
    auto& state = Instance();
    std::lock_guard lock(state.mutex_);
    state.ResetLocked();
}

// The caller holds mutex_, except in the constructor. The result becomes a fresh empty object
// because readers may still hold the old one.
void RecognitionState::ResetLocked() {
    result_ = std::make_shared<RecognitionResult>();
    extraA_.reset();
    extraB_.reset();
    recordingPath_.reset();
    reportContext_.reset();
    chosenBirdName_.reset();
    lastResponse_.reset();
    uploadCounter_ = 0;
    reportSent_ = false;
    resultSaved_ = false;
    tipCounter_ = 0;
    tipLimit_ = kDefaultTipLimit;
}

platform::dispatch::Task<bool> RecognitionState::RequestRecognition(std::string audioBase64, double latitude,
                                                                    double longitude, int32_t uploadCounter,
                                                                    std::optional<std::string> installationId,
                                                                    std::optional<std::string> sessionTimeStamp) {
    // The recording goes into the body and from there into the request: one
    // copy of it is in flight, not three.
    std::string body = nlohmann::json(std::move(audioBase64)).dump();
    const std::string version = core::AppInfo::GetVersion();
    // A missing id or time stamp counts as empty text, in the URL and in the signature alike.
    const std::string id = installationId.value_or(std::string());
    const std::string stamp = sessionTimeStamp.value_or(std::string());
    // Signed over the plain values in this order: stamp, id, channel. The escaping below applies
    // to the URL only, so the two forms must not be mixed up.
    const std::string signature = core::HashHelper::ShortHash(stamp + id + kChannelText);
    // Text values are escaped so that a time stamp with blanks or colons still
    // makes a valid URL; the service reads them back unescaped.
    const std::string url = CompositeFormat::Apply(
        kRecognitionFormat,
        {Format::Text(latitude), Format::Text(longitude), kClientText, Format::EscapeQueryValue(stamp),
         Format::Text(uploadCounter), Format::Text(int32_t{0}), Format::EscapeQueryValue(id),
         Format::EscapeQueryValue(version), kChannelText, signature});

    // No lock is held across this wait. If the request throws, the last response and the result
    // keep their earlier values.
    std::string answer = co_await core::WebRequestHelper::PostText(url, std::move(body));

    core::Logger::Log(std::string(kAnswerLogStart) + Format::Text(latitude) + kAnswerLogMiddle + Format::Text(longitude) +
                      kAnswerLogEnd);
    core::Logger::Log(core::WebRequestHelper::LoggableAnswer(answer));
    // Stored before parsing, so the raw answer can still be looked up when it turns out to be
    // unreadable.
    SetLastResponse(answer);
    auto result = RecognitionResult::FromJsonText(answer);
    // An empty body (a 204, say) is no answer to read, not a "no".
    if (!result) throw std::runtime_error(kEmptyAnswerError);
    // A success without a usable bird key is reported as false, and the earlier result stays in
    // place.
    if (result->Success() && !NamesABird(*result)) {
        // The result screen would have nothing to show but its title.
        core::Logger::Log(kNoBirdNamedLog);
        co_return false;
    }
    if (result->Success()) {
        // The count is taken first because the result is moved away two steps later.
        const size_t count = result->Matches() ? result->Matches()->size() : 0;
        core::Logger::Log(kRecognisedLog + std::to_string(count));
        SetResult(std::move(result));
        co_return true;
    }
    core::Logger::Log(kNotRecognisedLog);
    co_return false;
}

platform::dispatch::Task<bool> RecognitionState::SendReport(std::optional<std::string> installationId,
                                                            std::optional<std::string> selectedNames,
                                                            int32_t playCount, bool chosenBirdSelected) {
    // The id goes into the signature in its escaped form, unlike in RequestRecognition, which
    // signs it plain. Escaping it later would change the hash.
    const std::string escapedId = Format::EscapeQueryValue(installationId.value_or(std::string()));
    const std::string escapedNames = Format::EscapeQueryValue(selectedNames.value_or(std::string()));
    const std::string email = core::UserSettings::Instance().Email().value_or(std::string());
    // Context and upload number are read under separate locks, so another thread may change one
    // between the two reads.
    const std::string context = ReportContext().value_or(std::string());
    const std::string signature = core::HashHelper::ShortHash(escapedId + email + context);
    // The e-mail address and context are escaped in the URL too (an address may
    // hold '+' or '&'); the signature covers them as they are.
    const std::string url =
        core::WebRequestHelper::BaseAddress() +
        CompositeFormat::Apply(std::string(kReportPath) + kReportQuery,
                               {escapedId, Format::EscapeQueryValue(email), Format::EscapeQueryValue(context),
                                Format::Text(UploadCounter()), escapedNames, Format::Text(playCount),
                                Format::Text(chosenBirdSelected), signature});

    const std::optional<std::string> answer = co_await core::WebRequestHelper::GetText(url);

    core::Logger::Log(kReportUrlLog + core::WebRequestHelper::LoggableUrl(url));  // the query holds the e-mail address
    core::Logger::Log(kReportAnswerLog + core::WebRequestHelper::LoggableAnswer(answer.value_or(std::string())));
    // Acceptance is the text found anywhere in the answer, with matching case. An absent answer is
    // not accepted.
    if (answer && answer->find(kReportAcceptedText) != std::string::npos) {
        SetReportSent(true);
        co_return true;
    }
    core::Logger::Log(kReportFailedLog);
    // Clears the mark even if an earlier report had been accepted: the flag speaks for the latest
    // attempt.
    SetReportSent(false);
    co_return false;
}

platform::dispatch::Task<bool> RecognitionState::RequestRecognitionFromSamples(std::vector<int16_t> samples,
                                                                               double latitude, double longitude,
                                                                               int32_t uploadCounter,
                                                                               std::optional<std::string> installationId) {
    // Samples are written low byte first whatever the machine's own order: 1000 is 0x03E8 and
    // becomes E8 03, and -2 is 0xFFFE and becomes FE FF. The unsigned cast keeps the sign out of
    // the shift.
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (const int16_t sample : samples) {
        const auto value = static_cast<uint16_t>(sample);
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    std::string body = nlohmann::json(core::Base64::Encode(bytes)).dump();
    bytes = {};  // only the body stays while the request is in flight
    samples = {};
    const std::string version = core::AppInfo::GetVersion();
    // This request carries neither a session time stamp nor a signature, so its placeholders are
    // numbered differently from those of the recording request.
    const std::string url = CompositeFormat::Apply(
        std::string(kSamplesPath) + kSamplesQuery,
        {Format::Text(latitude), Format::Text(longitude), kClientText, Format::Text(uploadCounter), Format::Text(int32_t{0}),
         Format::EscapeQueryValue(installationId.value_or(std::string())), Format::EscapeQueryValue(version),
         kChannelText});

    std::string answer = co_await core::WebRequestHelper::PostText(url, std::move(body));

    core::Logger::Log(std::string(kSamplesLogStart) + kSamplesPath + kSamplesLogLatitude + Format::Text(latitude) +
                      kSamplesLogLongitude + Format::Text(longitude) + kSamplesLogEnd);
    core::Logger::Log(core::WebRequestHelper::LoggableAnswer(answer));
    const auto items = core::JsonText::Parse(answer);
    // An empty array passes this test and ends as not recognised.
    if (!items.is_array()) throw std::runtime_error("samples answer: not a JSON array");

    // Readers hold the current result without the lock, so it is never changed
    // in place: an extended copy replaces it, also with the candidates read
    // before a malformed item.
    RecognitionResult::MatchList found;
    // The error is held back so that the candidates read before it can be published, then thrown
    // again to the caller.
    std::exception_ptr malformed;
    try {
        // The label is read just to make an item without one fail. A match joins the list after
        // its key and score have both been read, so no half-filled candidate gets in.
        for (const auto& item : items) {
            (void)SampleText(item, kSampleLabelMember);
            auto match = std::make_shared<RecognitionMatch>();
            match->SetBirdKey(SampleText(item, kSampleKeyMember));
            match->SetMatch(RecognitionMatch::FromPercent(SampleFloat(item, kSampleScoreMember)));
            found.push_back(std::move(match));
        }
    } catch (...) {
        malformed = std::current_exception();
    }
    if (!found.empty()) {
        // Reading the old result and storing its extension happen under one lock; otherwise a
        // result set in between would be lost.
        std::lock_guard lock(mutex_);
        result_ = result_->Extended(std::move(found));
    }
    if (malformed) std::rethrow_exception(malformed);

    // A background label in first place moves the choice to the second item. With background first
    // and a bird scored 80 second, the bird is judged; with background alone nothing is left and
    // the answer is false.
    const nlohmann::json* best = nullptr;
    if (!items.empty()) {
        best = &items[0];
        if (SampleText(items[0], kSampleLabelMember).find(kSampleBackgroundMarker) != std::string::npos)
            best = items.size() > 1 ? &items[1] : nullptr;
    }
    // Both limits are exclusive after rounding: a score of 25.4 becomes 25 and fails, 25.6 becomes
    // 26 and passes. The level comes from the first item even when the second is judged, and is
    // read only once the score has passed.
    if (best && SampleInt(*best, kSampleScoreMember) > kSampleMinScore &&
        SampleInt(items[0], kSampleLevelMember) > kSampleMinLevel) {
        core::Logger::Log(kSamplesRecognisedLog);
        co_return true;
    }
    core::Logger::Log(kSamplesNotRecognisedLog);
    co_return false;
}

bool RecognitionState::ShouldShowTip() {
    std::lock_guard lock(mutex_);
    const bool resultAsks = result_ && result_->ShowTip();
    // With a limit of 3 and a result that does not ask, calls give false, false, false, true, and
    // the count starts over. A result that asks for the tip gets it at once and also resets the
    // count.
    if (tipCounter_ < tipLimit_ && !resultAsks) {
        ++tipCounter_;
        return false;
    }
    tipCounter_ = 0;
    return true;
}

bool RecognitionState::HasMatches() const {
    std::lock_guard lock(mutex_);
    return result_ && result_->Matches() && !result_->Matches()->empty();
}

std::optional<std::string> RecognitionState::KeepRecording(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    const fs::path source(*path);
    const fs::path folder = platform::Files::DocumentsFolder() / kKeptRecordingsFolder;
    try {
        // A folder or other non-file at this path is treated as missing too.
        if (!fs::is_regular_file(source)) {
            core::Logger::Log(kKeepMissingLog + *path);
            return std::nullopt;
        }
        fs::create_directories(folder);
        // A kept file belongs to a spotting: never overwrite it, take the next free name.
        const fs::path name = source.filename();
        fs::path target = folder / name;
        // If "a.wav" is taken, "a-1.wav" is tried, then "a-2.wav", until a name is free.
        for (int n = 1; fs::exists(target); ++n)
            target = folder / (name.stem().string() + "-" + std::to_string(n) + name.extension().string());
        try {
            // With no options the copy fails on an existing target, which covers a file that
            // appears after the name was checked.
            fs::copy_file(source, target, fs::copy_options::none);
        } catch (const fs::filesystem_error& error) {
            // A copy cut short (a full disk) is no kept recording.
            std::error_code ignored;
            // When the target already existed it belongs to something else and must stay. The
            // removal uses an error code so that its own failure cannot replace the error being
            // rethrown.
            if (error.code() != std::errc::file_exists) fs::remove(target, ignored);
            throw;
        }
        return target.string();
    } catch (const fs::filesystem_error& error) {
        core::Logger::Log(kKeepFailedLog + std::string(error.what()));
        return std::nullopt;
    }
}

// Getters return by value because a reference would be used after the lock is gone. Here the
// copied pointer keeps the object alive even if the state moves on to another.
std::shared_ptr<RecognitionResult> RecognitionState::Result() const {
    std::lock_guard lock(mutex_);
    return result_;
}
// Once handed over, the object must no longer be changed by the caller, since readers look at it
// without the lock.
void RecognitionState::SetResult(std::shared_ptr<RecognitionResult> value) {
    std::lock_guard lock(mutex_);
    result_ = std::move(value);
}
std::any RecognitionState::ExtraA() const {
    std::lock_guard lock(mutex_);
    return extraA_;
}
void RecognitionState::SetExtraA(std::any value) {
    std::lock_guard lock(mutex_);
    extraA_ = std::move(value);
}
std::any RecognitionState::ExtraB() const {
    std::lock_guard lock(mutex_);
    return extraB_;
}
void RecognitionState::SetExtraB(std::any value) {
    std::lock_guard lock(mutex_);
    extraB_ = std::move(value);
}
std::optional<std::string> RecognitionState::RecordingPath() const {
    std::lock_guard lock(mutex_);
    return recordingPath_;
}
// RecordingSession sets this to the recording it is about to send, and its clean-up spares the
// file named here.
void RecognitionState::SetRecordingPath(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    recordingPath_ = std::move(value);
}
std::optional<std::string> RecognitionState::ReportContext() const {
    std::lock_guard lock(mutex_);
    return reportContext_;
}
// The context goes into the report's URL and its signature.
void RecognitionState::SetReportContext(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    reportContext_ = std::move(value);
}
std::optional<std::string> RecognitionState::ChosenBirdName() const {
    std::lock_guard lock(mutex_);
    return chosenBirdName_;
}
void RecognitionState::SetChosenBirdName(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    chosenBirdName_ = std::move(value);
}
std::optional<std::string> RecognitionState::LastResponse() const {
    std::lock_guard lock(mutex_);
    return lastResponse_;
}
void RecognitionState::SetLastResponse(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    lastResponse_ = std::move(value);
}
int32_t RecognitionState::UploadCounter() const {
    std::lock_guard lock(mutex_);
    return uploadCounter_;
}
// RecordingSession stores the number of each request here, and SendReport passes it on.
void RecognitionState::SetUploadCounter(int32_t value) {
    std::lock_guard lock(mutex_);
    uploadCounter_ = value;
}
bool RecognitionState::ReportSent() const {
    std::lock_guard lock(mutex_);
    return reportSent_;
}
// SendReport sets the outcome; RecordingSession clears it at each press of the record button.
void RecognitionState::SetReportSent(bool value) {
    std::lock_guard lock(mutex_);
    reportSent_ = value;
}
bool RecognitionState::ResultSaved() const {
    std::lock_guard lock(mutex_);
    return resultSaved_;
}
void RecognitionState::SetResultSaved(bool value) {
    std::lock_guard lock(mutex_);
    resultSaved_ = value;
}
int32_t RecognitionState::TipCounter() const {
    std::lock_guard lock(mutex_);
    return tipCounter_;
}
// A value at or above the limit makes the next ShouldShowTip return true.
void RecognitionState::SetTipCounter(int32_t value) {
    std::lock_guard lock(mutex_);
    tipCounter_ = value;
}
int32_t RecognitionState::TipLimit() const {
    std::lock_guard lock(mutex_);
    return tipLimit_;
}

}  // namespace recognition
