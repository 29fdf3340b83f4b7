#pragma once

#include "core/results/RecognitionResult.h"
#include "core/support/OffsetDateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace core {

// One sighting the user keeps: the bird, the user's own recording, a
// description, when and where, and the recognition that identified the bird.
// The stored members are the columns of the spotting table, under these names.
class Spotting {
public:
    static constexpr const char* kId = "Id";
    static constexpr const char* kServerId = "ServerId";
    static constexpr const char* kRecordingPath = "RecordingPath";
    static constexpr const char* kBirdKey = "BirdKey";
    static constexpr const char* kDescription = "Description";
    static constexpr const char* kDate = "Date";
    static constexpr const char* kExtraFlagA = "ExtraFlagA";
    static constexpr const char* kExtraFlagB = "ExtraFlagB";
    static constexpr const char* kSaved = "Saved";
    static constexpr const char* kLatitude = "Latitude";
    static constexpr const char* kLongitude = "Longitude";
    static constexpr const char* kUploaded = "Uploaded";
    // DateText: "yyyy-MM-dd HH:mm" of the local date and time.
    static constexpr const char* kDateTextFormat = "%04d-%02d-%02d %02d:%02d";

    // Dated now; everything else at its default.
    Spotting();
    // Dated `date`; everything else at its default.
    explicit Spotting(OffsetDateTime date);
    Spotting(std::optional<std::string> name, std::optional<std::string> description,
             std::optional<std::string> birdKey, std::optional<std::string> recordingPath);

    int32_t Id() const { return id_; }
    void SetId(int32_t value) { id_ = value; }
    const std::optional<std::string>& ServerId() const { return serverId_; }
    void SetServerId(std::optional<std::string> value) { serverId_ = std::move(value); }
    const std::optional<std::string>& RecordingPath() const { return recordingPath_; }
    void SetRecordingPath(std::optional<std::string> value) { recordingPath_ = std::move(value); }
    const std::optional<std::string>& BirdKey() const { return birdKey_; }
    void SetBirdKey(std::optional<std::string> value) { birdKey_ = std::move(value); }
    const std::optional<std::string>& Description() const { return description_; }
    void SetDescription(std::optional<std::string> value) { description_ = std::move(value); }
    // Given to the full constructor; not stored.
    const std::optional<std::string>& Name() const { return name_; }
    const OffsetDateTime& Date() const { return date_; }
    void SetDate(OffsetDateTime value) { date_ = value; }
    bool ExtraFlagA() const { return extraFlagA_; }
    void SetExtraFlagA(bool value) { extraFlagA_ = value; }
    bool ExtraFlagB() const { return extraFlagB_; }
    void SetExtraFlagB(bool value) { extraFlagB_ = value; }
    bool Saved() const { return saved_; }
    void SetSaved(bool value) { saved_ = value; }
    double Latitude() const { return latitude_; }
    void SetLatitude(double value) { latitude_ = value; }
    double Longitude() const { return longitude_; }
    void SetLongitude(double value) { longitude_ = value; }
    bool Uploaded() const { return uploaded_; }
    void SetUploaded(bool value) { uploaded_ = value; }
    // Not a column: the result has a table of its own.
    const std::shared_ptr<RecognitionResult>& Result() const { return result_; }
    void SetResult(std::shared_ptr<RecognitionResult> value) { result_ = std::move(value); }

    std::string DateText() const;
    std::string DateText2() const;
    // Any real place on Earth, west and south included; 0.0, 0.0 is what the
    // app stores while it has no position fix, so it counts as none.
    bool HasLocation() const;
    // True at the first equal pair of description, recording path or bird key.
    bool Resembles(const Spotting& other) const;

private:
    int32_t id_ = 0;
    std::optional<std::string> serverId_;
    std::optional<std::string> recordingPath_;
    std::optional<std::string> birdKey_;
    std::optional<std::string> description_;
    std::optional<std::string> name_;
    OffsetDateTime date_;
    bool extraFlagA_ = false;
    bool extraFlagB_ = false;
    bool saved_ = false;
    double latitude_ = 0.0;
    double longitude_ = 0.0;
    bool uploaded_ = false;
    std::shared_ptr<RecognitionResult> result_;
};

}  // namespace core
