/*
 * Keeps the in-memory list of spottings in step with the database and tells a web service about
 * saves and deletes. The list is loaded when the single instance is made. Both operations change
 * the database before the list, then hand a request to a detached coroutine, so the caller does
 * not wait for the network. The answer to a save comes back on the main thread into the same
 * spotting object, and its server id is stored too, so that a later delete request can send it.
 */
#include "core/spottings/SpottingManager.h"

#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/support/CompositeFormat.h"
#include "core/support/DateCulture.h"
#include "core/support/FileHelper.h"
#include "core/support/HashHelper.h"
#include "core/support/JsonText.h"
#include "core/support/Logger.h"
#include "core/web/WebRequestHelper.h"
#include "platform/Files.h"
#include "platform/dispatch/MainThread.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

namespace {

using platform::dispatch::MainThread;
using platform::dispatch::Task;

// Guards making and resetting the instance, not the use of the reference that Instance() hands
// out.
std::mutex instanceMutex;
std::unique_ptr<SpottingManager> instance;

// None becomes an empty text, so a missing value still fills its place in the query.
std::string Escape(const std::optional<std::string>& value) {
    return CompositeFormat::EscapeQueryValue(value.value_or(std::string()));
}

std::string TimeText() { return DateCulture::FormatGeneral(DateCulture::Now()); }

// The query carries the user's key and e-mail address, so only the address is
// logged; the answer comes from outside, so only its start.
void LogExchange(const char* start, const std::string& url, const std::optional<std::string>& answer) {
    const std::string shown = WebRequestHelper::LoggableAnswer(answer.value_or(""));
    Logger::Log(start + WebRequestHelper::LoggableUrl(url) + SpottingManager::kAnswerLogText + shown);
    Logger::Log(shown);
}

// The reference points into `answer`, which must outlive it. A member that is present but null
// passes.
const nlohmann::json& RequireMember(const nlohmann::json& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end()) throw std::runtime_error(std::string("the answer has no member ") + key);
    return *it;
}

nlohmann::json ParseObject(std::string_view text) {
    auto json = JsonText::Parse(text);
    // Without this check an array or a number would be reported as lacking a member, since find()
    // gives end() for those.
    if (!json.is_object()) throw std::runtime_error("the answer is not a JSON object: " + JsonText::Excerpt(text));
    return json;
}

// Null gives none, a string its bare text without quotes, anything else its JSON form: the number
// 17 becomes "17".
std::optional<std::string> MemberText(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

}  // namespace

// The constructor runs under the lock, so nothing it calls may come back here: std::mutex is not
// recursive and would deadlock.
SpottingManager& SpottingManager::Instance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance.reset(new SpottingManager());
    return *instance;
}

void SpottingManager::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

SpottingManager::SpottingManager() : spottings_(SpottingDatabase::Instance().LoadAll()) {
    RemoveUnnamedRecordings();
}

// Deletes kept recordings that no listed spotting names. It stops at once after an incomplete
// load, because a row that was left out may name a file that would then look unused.
void SpottingManager::RemoveUnnamedRecordings() const {
    if (!SpottingDatabase::Instance().LoadedEverything()) return;
    // By file name: a documents folder moved elsewhere keeps its recordings,
    // though the spottings name them at the old place.
    std::set<std::string> named;
    for (const auto& spotting : spottings_->Items())
        if (spotting && spotting->RecordingPath())
            named.insert(std::filesystem::path(*spotting->RecordingPath()).filename().string());
    // Collected first and deleted afterwards, since it is unspecified whether a directory iterator
    // notices files removed during the walk.
    std::vector<std::filesystem::path> unnamed;
    // A folder that is missing or cannot be opened sets the error, which ends the loop before its
    // first entry.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(platform::Files::DocumentsFolder() / kKeptRecordingsFolder, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && !named.contains(it->path().filename().string())) unnamed.push_back(it->path());
    for (const auto& path : unnamed) {
        Logger::Log(kUnnamedRecordingLogText + path.string());
        FileHelper::Delete(path);
    }
}

// Replaces the whole list without repeating the recordings cleanup, which belongs to construction
// alone.
void SpottingManager::Reload() { spottings_ = SpottingDatabase::Instance().LoadAll(); }

// True means stored locally; the request's outcome is not reported here. A null spotting gives
// false and leaves `why` untouched. Whether it is listed is decided by object, not by id.
bool SpottingManager::Save(const std::shared_ptr<Spotting>& spotting, std::string* why) {
    if (!spotting) return false;
    const auto& items = spottings_->Items();
    const bool listed = std::find(items.begin(), items.end(), spotting) != items.end();
    // Written first, so that a spotting that could not be stored is neither
    // listed, marked saved nor announced. The write assigns only ids, which
    // the request does not carry, so the request says what it would have before.
    if (!SpottingDatabase::Instance().Save(*spotting, why)) return false;
    if (!listed) spottings_->Add(spotting);
    SendSaveRequestAsync(spotting).Detach();
    spotting->SetSaved(true);
    return true;
}

void SpottingManager::Delete(std::shared_ptr<Spotting> spotting) {
    if (!spotting) return;
    // The path comes from the database, a file like any other: only a file in
    // the documents folder, where the app keeps its recordings, is deleted.
    if (const auto& recording = spotting->RecordingPath(); recording && !recording->empty()) {
        if (FileHelper::LiesInside(*recording, platform::Files::DocumentsFolder()))
            FileHelper::Delete(*recording);
        else
            Logger::Log(kOutsideRecordingLogText + *recording);
    }
    SpottingDatabase::Instance().Delete(*spotting);
    // Must come before the move below, which leaves `spotting` empty.
    spottings_->Remove(spotting);
    SendDeleteRequestAsync(std::move(spotting)).Detach();
}

// Changes memory only: nothing is stored or sent, and an object already listed is added again.
void SpottingManager::AddToList(std::shared_ptr<Spotting> spotting) { spottings_->Add(std::move(spotting)); }

std::shared_ptr<Spotting> SpottingManager::FindById(int32_t id) const {
    for (const auto& spotting : spottings_->Items())
        if (spotting && spotting->Id() == id) return spotting;
    return nullptr;
}

// The coroutine holds its own shared_ptr, so the spotting outlives the wait even if it leaves the
// list meanwhile. The result is false only when no answer came; an answer that cannot be used is
// logged and still gives true.
Task<bool> SpottingManager::SendSaveRequestAsync(std::shared_ptr<Spotting> spotting) {
    const auto& settings = UserSettings::Instance();
    const auto userKey = settings.UserKey(), email = settings.Email(), uniqueId = settings.UniqueId();
    const std::string resultText = spotting->Result() ? spotting->Result()->AnswerText() : std::string();
    // Taken once, because the signature and the query must carry the same text.
    const std::string time = TimeText();
    // Signed over the values as they are; the service checks them after unescaping.
    const std::string signature =
        HashHelper::ShortHash(userKey.value_or("") + uniqueId.value_or("") + resultText + time);
    // Values are matched to the placeholders by position, so their order must agree with
    // kSaveQuery.
    const std::string url = WebRequestHelper::BaseAddress() + CompositeFormat::Apply(
        std::string(kSavePath) + kSaveQuery,
        {Escape(userKey), Escape(email), Escape(uniqueId), Escape(resultText), Escape(spotting->Description()),
         Escape(spotting->BirdKey()), Escape(spotting->ServerId()), Escape(time), Escape(signature)});

    const std::optional<std::string> answer = co_await WebRequestHelper::GetText(url);
    // The spotting and the database are used from here on, and the database belongs to the main
    // thread.
    co_await MainThread::Resume();

    LogExchange(kSaveLogText, url, answer);
    if (!answer) {
        Logger::Log(kNoAnswerLogText);
        co_return false;
    }
    // ReadSaveAnswer throws before either setter runs, so an unusable answer leaves the server id
    // and the uploaded mark as they were.
    try {
        spotting->SetServerId(ReadSaveAnswer(*answer));
        spotting->SetUploaded(true);
        // Stored at once: after a restart the delete request needs the id.
        // A spotting deleted meanwhile has no row left to change.
        if (spotting->Id() != 0) SpottingDatabase::Instance().StoreUpload(*spotting);
    } catch (const std::exception& e) {
        Logger::Log(0, kBadAnswerLogText + std::string(e.what()));
    }
    co_return true;
}

// Works like the save request, but signs no result text and writes nothing to the database, as
// Delete has already removed the row. A spotting without a server id is sent too, with that value
// empty.
Task<bool> SpottingManager::SendDeleteRequestAsync(std::shared_ptr<Spotting> spotting) {
    const auto& settings = UserSettings::Instance();
    const auto userKey = settings.UserKey(), email = settings.Email(), uniqueId = settings.UniqueId();
    const std::string time = TimeText();
    const std::string signature = HashHelper::ShortHash(userKey.value_or("") + uniqueId.value_or("") + time);
    const std::string url = WebRequestHelper::BaseAddress() + CompositeFormat::Apply(
        std::string(kDeletePath) + kDeleteQuery,
        {Escape(userKey), Escape(email), Escape(uniqueId), Escape(spotting->ServerId()), Escape(time),
         Escape(signature)});

    const std::optional<std::string> answer = co_await WebRequestHelper::GetText(url);
    co_await MainThread::Resume();

    LogExchange(kDeleteLogText, url, answer);
    if (!answer) {
        Logger::Log(kNoAnswerLogText);
        co_return false;
    }
    try {
        ReadDeleteAnswer(*answer);
        spotting->SetUploaded(false);
    } catch (const std::exception& e) {
        Logger::Log(0, kBadAnswerLogText + std::string(e.what()));
    }
    co_return true;
}

// The status member must exist, though its value is not looked at. An id of null passes and gives
// none.
std::optional<std::string> SpottingManager::ReadSaveAnswer(std::string_view answer) {
    const auto json = ParseObject(answer);
    auto serverId = MemberText(RequireMember(json, kAnswerIdKey));
    RequireMember(json, kAnswerStatusKey);
    return serverId;
}

// The parsed object is a temporary that lives to the end of this statement, so the returned
// reference must not be kept.
void SpottingManager::ReadDeleteAnswer(std::string_view answer) { RequireMember(ParseObject(answer), kAnswerStatusKey); }

}  // namespace core
