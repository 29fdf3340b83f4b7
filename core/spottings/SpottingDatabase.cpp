#include "core/spottings/SpottingDatabase.h"

#include "core/storage/SQLiteError.h"
#include "core/storage/SQLiteTransaction.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace core {

namespace fs = std::filesystem;

namespace {

std::mutex instanceMutex;
std::unique_ptr<SpottingDatabase> instance;

// What a save may change in the records (ids, and the matches a result gets
// of its own), so that a failed save leaves them as they were.
class SaveSnapshot {
public:
    explicit SaveSnapshot(Spotting& spotting) : spotting_(spotting), spottingId_(spotting.Id()) {
        if (const auto& result = spotting.Result()) {
            resultIds_ = {result->Id(), result->SpottingId()};
            matches_ = result->Matches();
            if (matches_)
                for (const auto& match : *matches_)
                    if (match) matchIds_.push_back({match, {match->Id(), match->ResultId()}});
        }
    }

    void Restore() {
        spotting_.SetId(spottingId_);
        if (const auto& result = spotting_.Result()) {
            result->SetId(resultIds_.first);
            result->SetSpottingId(resultIds_.second);
            result->SetMatches(matches_);
        }
        for (const auto& [match, ids] : matchIds_) {
            match->SetId(ids.first);
            match->SetResultId(ids.second);
        }
    }

private:
    Spotting& spotting_;
    int32_t spottingId_;
    std::pair<int32_t, int32_t> resultIds_{0, 0};
    std::optional<RecognitionResult::MatchList> matches_;
    std::vector<std::pair<std::shared_ptr<RecognitionMatch>, std::pair<int32_t, int32_t>>> matchIds_;
};

}  // namespace

SpottingDatabase& SpottingDatabase::Instance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance.reset(new SpottingDatabase());
    return *instance;
}

void SpottingDatabase::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

SpottingDatabase::SpottingDatabase() { Open(); }

void SpottingDatabase::Open() {
    try {
        path_ = platform::Files::DocumentsFolder() / kFileName;
        connection_ = std::make_unique<SQLiteConnection>(path_);
        platform::LogLine(kOpenedText + path_.string());
        if (const char* mismatch = Mismatch()) {
            connection_.reset();
            KeepAside(mismatch);
            connection_ = std::make_unique<SQLiteConnection>(path_);
        }
        CreateMissingTables();
    } catch (const std::exception& e) {
        connection_.reset();
        platform::LogLine(e.what());
    }
}

const char* SpottingDatabase::Mismatch() {
    try {
        // SQLite reads the file only when first asked, so ask at once. Every
        // table must be one of ours, made as we make it: adding our tables to
        // a file of something else would change that file, and a table of our
        // name with other columns can be neither read nor written.
        for (const auto& table : SQLiteExtensions::TableNames(*connection_)) {
            const bool ours = (table == RecordMapping<Spotting>::kTable && TableMatches<Spotting>()) ||
                              (table == RecordMapping<RecognitionResult>::kTable && TableMatches<RecognitionResult>()) ||
                              (table == RecordMapping<RecognitionMatch>::kTable && TableMatches<RecognitionMatch>());
            if (!ours) return kOtherTablesText;
        }
        return nullptr;
    } catch (const SQLiteError& e) {
        if (e.Code() != SQLITE_NOTADB && e.Code() != SQLITE_CORRUPT) throw;
        return kKeptAsideText;
    }
}

void SpottingDatabase::KeepAside(const char* why) {
    fs::path aside = path_;
    aside += kUnreadableSuffix;
    for (int n = 2; fs::exists(aside); ++n) {
        aside = path_;
        aside += std::string(kUnreadableSuffix) + "-" + std::to_string(n);
    }
    fs::rename(path_, aside);  // throws, and then nothing is opened over the file
    platform::LogLine(why + aside.string());
}

SQLiteConnection& SpottingDatabase::Require() {
    if (!connection_) throw std::runtime_error(kNoConnectionText);
    return *connection_;
}

void SpottingDatabase::CreateMissingTables() {
    try {
        auto& connection = Require();
        if (!TableExists<Spotting>(connection)) connection.CreateTable<Spotting>();
        if (!TableExists<RecognitionResult>(connection)) connection.CreateTable<RecognitionResult>();
        if (!TableExists<RecognitionMatch>(connection)) connection.CreateTable<RecognitionMatch>();
    } catch (const std::exception& e) {
        platform::LogLine(kCreateFailedText + std::string(e.what()));
    }
}

void SpottingDatabase::CreateTables() {
    auto& connection = Require();
    (void)TableExists<Spotting>(connection);
    connection.CreateTable<Spotting>();
}

std::shared_ptr<SpottingList> SpottingDatabase::LoadAll() {
    try {
        auto& connection = Require();
        auto spottings = connection.QueryAll<Spotting>();
        // Three reads in all, joined here: a query per spotting would scan the
        // result and match tables once for every spotting.
        std::unordered_map<int32_t, std::shared_ptr<RecognitionResult>> resultOf;
        for (auto& result : connection.QueryAll<RecognitionResult>())
            resultOf.try_emplace(result->SpottingId(), std::move(result));  // the first row wins
        std::unordered_map<int32_t, RecognitionResult::MatchList> matchesOf;
        for (auto& match : connection.QueryAll<RecognitionMatch>())
            matchesOf[match->ResultId()].push_back(std::move(match));

        auto list = std::make_shared<SpottingList>();
        list->Items().reserve(spottings.size());
        for (auto& spotting : spottings) {
            platform::LogLine(spotting->BirdKey().value_or("") + kSeparator + spotting->Description().value_or(""));
            if (const auto found = resultOf.find(spotting->Id()); found != resultOf.end()) {
                auto& result = found->second;
                platform::LogLine(std::to_string(result->Id()) + kSeparator + std::to_string(result->AnswerInt()));
                auto matches = matchesOf.find(result->Id());
                result->SetMatches(matches != matchesOf.end() ? std::move(matches->second)
                                                              : RecognitionResult::MatchList{});
                spotting->SetResult(result);
            }
            list->Add(std::move(spotting));
        }
        return list;
    } catch (const std::exception& e) {
        platform::LogLine(kLoadFailedText + std::string(e.what()));
        return std::make_shared<SpottingList>();
    }
}

std::shared_ptr<RecognitionResult> SpottingDatabase::GetResult(int32_t spottingId) {
    auto rows = Require().QueryWhere<RecognitionResult>(RecognitionResult::kSpottingId, int64_t{spottingId});
    if (rows.empty()) return nullptr;
    auto result = rows.front();
    platform::LogLine(std::to_string(result->Id()) + kSeparator + std::to_string(result->AnswerInt()));
    result->SetMatches(GetMatches(result->Id()));
    return result;
}

RecognitionResult::MatchList SpottingDatabase::GetMatches(int32_t resultId) {
    return Require().QueryWhere<RecognitionMatch>(RecognitionMatch::kResultId, int64_t{resultId});
}

bool SpottingDatabase::Save(Spotting& spotting) {
    SaveSnapshot snapshot(spotting);
    try {
        auto& connection = Require();
        SQLiteTransaction transaction(connection);
        const bool stored = spotting.Id() != 0;
        if (stored)
            connection.Update(spotting);
        else
            connection.Insert(spotting);
        if (const auto& result = spotting.Result()) {
            result->SetSpottingId(spotting.Id());
            // A re-recognised spotting holds a new result: the one it had goes.
            if (stored) DeleteOtherResults(spotting.Id(), result->Id());
            SaveResultRows(*result);
        }
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        snapshot.Restore();
        platform::LogLine(kSaveFailedText + std::string(e.what()));
        return false;
    }
}

void SpottingDatabase::SaveResult(RecognitionResult& result) {
    auto& connection = Require();
    SQLiteTransaction transaction(connection);
    SaveResultRows(result);
    transaction.Commit();
}

void SpottingDatabase::SaveResultRows(RecognitionResult& result) {
    auto& connection = *connection_;
    if (result.Id() != 0)
        connection.Update(result);
    else
        connection.Insert(result);
    if (!result.Matches()) return;
    for (auto& match : *result.Matches()) {
        if (!match) continue;
        // Copies of a result share their match objects. A match stored for
        // another result gets a row and an object of its own here, so that
        // each result keeps its own rows.
        if (match->Id() != 0 && match->ResultId() != result.Id()) {
            auto own = std::make_shared<RecognitionMatch>(*match);
            own->SetId(0);
            match = std::move(own);
        }
        match->SetResultId(result.Id());
        if (match->Id() != 0)
            connection.Update(*match);
        else
            connection.Insert(*match);
    }
}

void SpottingDatabase::Delete(const Spotting& spotting) {
    try {
        auto& connection = Require();
        SQLiteTransaction transaction(connection);
        if (spotting.Result()) DeleteResultRows(*spotting.Result());
        if (spotting.Id() != 0) {
            DeleteOtherResults(spotting.Id(), 0);
            connection.Delete<Spotting>(spotting.Id());
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        platform::LogLine(kDeleteFailedText + std::string(e.what()));
    }
}

void SpottingDatabase::DeleteResult(const std::shared_ptr<RecognitionResult>& result) {
    if (!result) return;
    auto& connection = Require();
    SQLiteTransaction transaction(connection);
    DeleteResultRows(*result);
    transaction.Commit();
}

void SpottingDatabase::DeleteResultRows(const RecognitionResult& result) {
    auto& connection = *connection_;
    if (result.Matches())
        for (const auto& match : *result.Matches())
            if (match && match->Id() != 0) connection.Delete<RecognitionMatch>(match->Id());
    if (result.Id() != 0) connection.Delete<RecognitionResult>(result.Id());
}

void SpottingDatabase::DeleteOtherResults(int32_t spottingId, int32_t keptResultId) {
    auto& connection = *connection_;
    for (const auto& old : connection.QueryWhere<RecognitionResult>(RecognitionResult::kSpottingId, int64_t{spottingId})) {
        if (old->Id() == keptResultId) continue;
        for (const auto& match : GetMatches(old->Id())) connection.Delete<RecognitionMatch>(match->Id());
        connection.Delete<RecognitionResult>(old->Id());
    }
}

}  // namespace core
