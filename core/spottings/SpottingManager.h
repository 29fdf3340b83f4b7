#pragma once

#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingList.h"
#include "platform/dispatch/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The process-wide keeper of the user's spottings: loads every stored one at
// creation and is the only way to save or delete one. Saving and deleting
// write the database at once and tell the service in the background. Main
// thread only.
class SpottingManager {
public:
    // Under the service's base address. Save: user key, e-mail, installation
    // id, result text, description, bird key, server id, time, signature.
    static constexpr const char* kSavePath = "spottings/save";
    static constexpr const char* kSaveQuery =
        "?user={0}&email={1}&id={2}&result={3}&description={4}&bird={5}&server={6}&time={7}&sig={8}";
    // Delete: user key, e-mail, installation id, server id, time, signature.
    static constexpr const char* kDeletePath = "spottings/delete";
    static constexpr const char* kDeleteQuery = "?user={0}&email={1}&id={2}&server={3}&time={4}&sig={5}";
    // The answer's members: the service's id of the spotting, and a status
    // that must be there for the answer to count.
    static constexpr const char* kAnswerIdKey = "ServerId";
    static constexpr const char* kAnswerStatusKey = "Status";

    static constexpr const char* kSaveLogText = "Spotting save request: ";
    static constexpr const char* kDeleteLogText = "Spotting delete request: ";
    static constexpr const char* kAnswerLogText = " answered: ";
    static constexpr const char* kNoAnswerLogText = "Spotting request: the service did not answer";
    static constexpr const char* kBadAnswerLogText = "Spotting request: unusable answer: ";
    static constexpr const char* kOutsideRecordingLogText =
        "Spotting: the recording lies outside the documents folder and is kept: ";
    // Recordings kept with spottings: a subfolder of the documents folder.
    static constexpr const char* kKeptRecordingsFolder = "KeptRecordings";
    static constexpr const char* kUnnamedRecordingLogText = "Spotting: a kept recording that no spotting names is removed: ";

    // Loads the spottings at its first call. A recording is put into the kept
    // recordings' folder only once this has been called: the first call clears
    // the folder of recordings that no stored spotting names.
    static SpottingManager& Instance();
    // Test only: the next Instance() loads afresh from the database.
    static void ResetForTest();

    SpottingManager(const SpottingManager&) = delete;
    SpottingManager& operator=(const SpottingManager&) = delete;

    // The very list object the screens show; replaced by Reload.
    const std::shared_ptr<SpottingList>& Spottings() const { return spottings_; }

    // Replaces the list with the stored spottings; unsaved ones drop out.
    void Reload();
    // False when the database could not store the spotting: it is then not
    // marked saved and no request is sent (it stays in the list), and `why`
    // (when given) says the cause in the user's terms.
    bool Save(const std::shared_ptr<Spotting>& spotting, std::string* why = nullptr);
    // Deletes the recording only when it lies inside the documents folder.
    // Takes its own reference: the caller may pass the list's own element.
    void Delete(std::shared_ptr<Spotting> spotting);
    // Into the list only: nothing stored, nothing sent.
    void AddToList(std::shared_ptr<Spotting> spotting);
    // The first spotting in list order with that id, or none.
    std::shared_ptr<Spotting> FindById(int32_t id) const;

    // True when the service answered at all, whatever it said. The URL is made
    // at once from the spotting's current values; the answer is handled on the
    // main thread.
    static platform::dispatch::Task<bool> SendSaveRequestAsync(std::shared_ptr<Spotting> spotting);
    static platform::dispatch::Task<bool> SendDeleteRequestAsync(std::shared_ptr<Spotting> spotting);

    // The two answers read: an answer that is not a JSON object (one nested
    // deeper than JsonText allows included) or lacks a member throws. The save
    // answer gives the spotting's server id (none for JSON null).
    static std::optional<std::string> ReadSaveAnswer(std::string_view answer);
    static void ReadDeleteAnswer(std::string_view answer);

private:
    SpottingManager();

    // A recording copied for a save that never committed (the app was killed
    // in between) is named by no spotting. Only when every stored spotting
    // could be read: one that could not may name any of them.
    void RemoveUnnamedRecordings() const;

    std::shared_ptr<SpottingList> spottings_;
};

}  // namespace core
