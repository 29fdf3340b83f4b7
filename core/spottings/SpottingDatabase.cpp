#include "core/spottings/SpottingDatabase.h"

#include "core/storage/SQLiteError.h"
#include "core/storage/SQLiteTransaction.h"
#include "platform/UserNotices.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

namespace fs = std::filesystem;

namespace {

std::mutex instanceMutex;
std::unique_ptr<SpottingDatabase> instance;

// Finds records by id in a list in rising id order. Rows name their parents
// mostly in that order too, so each search first looks where the one before
// ended.
template <class List>
class ById {
public:
    explicit ById(const List& records) : records_(records), next_(records.begin()) {}

    using Record = decltype(std::to_address(*std::declval<List>().begin()));

    Record Find(int32_t id) {
        const auto below = [](const auto& record, int32_t key) { return record->Id() < key; };
        auto at = next_;
        if (at == records_.end() || (*at)->Id() != id)
            at = next_ != records_.begin() && (*std::prev(next_))->Id() >= id
                     ? std::lower_bound(records_.begin(), next_, id, below)
                     : std::lower_bound(next_, records_.end(), id, below);
        if (at == records_.end() || (*at)->Id() != id) {
            next_ = at;
            return nullptr;
        }
        next_ = std::next(at);
        return std::to_address(*at);
    }

private:
    const List& records_;
    typename List::const_iterator next_;
};

constexpr std::size_t kLogBuffer = 64 * 1024;

std::string_view TextOf(const std::optional<std::string>& text) { return text ? std::string_view(*text) : std::string_view(); }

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
        // SQLite reads the file only when first asked, so ask at once. Tables
        // of others, and what our own hold beyond our columns, are left as
        // they are; a table of our name that cannot hold our records (a column
        // missing, another key) can be neither read nor written.
        for (const auto& table : SQLiteExtensions::TableNames(*connection_)) {
            const bool unusable = (table == RecordMapping<Spotting>::kTable && !TableUsable<Spotting>()) ||
                                  (table == RecordMapping<RecognitionResult>::kTable && !TableUsable<RecognitionResult>()) ||
                                  (table == RecordMapping<RecognitionMatch>::kTable && !TableUsable<RecognitionMatch>());
            if (unusable) return kOtherTablesText;
        }
        return nullptr;
    } catch (const SQLiteError& e) {
        if (!Damaged(e)) throw;
        return kKeptAsideText;
    }
}

namespace {

bool IsDamage(const SQLiteError& error) { return error.Code() == SQLITE_CORRUPT || error.Code() == SQLITE_NOTADB; }

}  // namespace

bool SpottingDatabase::Damaged(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SQLiteError*>(&error);
    return sqlite && IsDamage(*sqlite);
}

fs::path SpottingDatabase::AsidePath() const {
    fs::path aside = path_;
    aside += kUnreadableSuffix;
    for (int n = 2; fs::exists(aside); ++n) {
        aside = path_;
        aside += std::string(kUnreadableSuffix) + "-" + std::to_string(n);
    }
    return aside;
}

bool SpottingDatabase::AnyFileAside() const {
    const std::string prefix = path_.filename().string() + kUnreadableSuffix;
    std::error_code ec;
    for (fs::directory_iterator it(path_.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) return true;
    return ec.operator bool();
}

namespace {

// The rows of T's table that can be read, copied as they are stored (a value
// of the wrong type included) with their keys: from the front up to a damaged
// page, then from the back down to it. Gives the highest key copied.
template <class T>
int64_t CopyReadableRows(SQLiteConnection& from, SQLiteConnection& to) {
    using table_mapping_detail::QuoteIdentifier;
    const auto& mapping = RecordMapping<T>::Get();
    std::string names, places;
    for (const auto& column : mapping.Columns()) {
        names += (names.empty() ? "" : ", ") + QuoteIdentifier(column.name);
        places += places.empty() ? "?" : ", ?";
    }
    const std::string select = "SELECT " + names + " FROM " + QuoteIdentifier(mapping.Table()) + " ORDER BY " +
                               QuoteIdentifier(mapping.KeyColumn().name);
    const std::string insert = "INSERT OR IGNORE INTO " + QuoteIdentifier(mapping.Table()) + " (" + names +
                               ") VALUES (" + places + ")";
    const int count = static_cast<int>(mapping.Columns().size());
    int64_t highest = 0;
    // Copies rows until the scan ends or meets the damage (true) or `stop`.
    const auto scan = [&](const std::string& order, const auto& before) {
        try {
            auto rows = from.Prepare(select + order);
            while (rows.Step()) {
                std::vector<SQLiteValue> values;
                values.reserve(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) values.push_back(rows.Column(i));
                const auto* key = std::get_if<int64_t>(&values.front());
                if (!key || !before(*key)) return false;
                to.Execute(insert, values);
                highest = std::max(highest, *key);
            }
            return false;
        } catch (const SQLiteError& e) {
            if (!IsDamage(e)) throw;
            return true;
        }
    };
    if (!scan(" ASC", [](int64_t) { return true; })) return highest;
    const int64_t front = highest;
    scan(" DESC", [front](int64_t key) { return key > front; });
    return highest;
}

// The key T's table would give next, at least past `highest`: keys of rows
// that could not be copied are not handed out again.
template <class T>
void CarrySequence(SQLiteConnection& from, SQLiteConnection& to, int64_t highest) {
    const std::string table = RecordMapping<T>::Get().Table();
    try {
        if (const auto seq = from.ExecuteScalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {table}))
            if (const auto* number = std::get_if<int64_t>(&*seq)) highest = std::max(highest, *number);
    } catch (const SQLiteError&) {
        // Damaged too: the highest key copied serves.
    }
    to.Execute("DELETE FROM sqlite_sequence WHERE name = ?", {table});
    to.Execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {table, highest});
}

}  // namespace

bool SpottingDatabase::Salvage() {
    if (salvaged_ || !connection_) return false;
    salvaged_ = true;
    fs::path fresh = path_;
    fresh += kSalvageSuffix;
    std::error_code ignored;
    try {
        fs::remove(fresh);
        {
            SQLiteConnection target(fresh);
            target.CreateTable<Spotting>();
            target.CreateTable<RecognitionResult>();
            target.CreateTable<RecognitionMatch>();
            SQLiteTransaction transaction(target);
            CarrySequence<Spotting>(*connection_, target, CopyReadableRows<Spotting>(*connection_, target));
            CarrySequence<RecognitionResult>(*connection_, target,
                                             CopyReadableRows<RecognitionResult>(*connection_, target));
            CarrySequence<RecognitionMatch>(*connection_, target,
                                            CopyReadableRows<RecognitionMatch>(*connection_, target));
            transaction.Commit();
        }
        connection_.reset();
        const fs::path aside = AsidePath();
        fs::rename(path_, aside);
        // A journal left beside the damaged file belongs to it, not to the new one.
        fs::path journal = path_, asideJournal = aside;
        journal += "-journal";
        asideJournal += "-journal";
        if (fs::exists(journal)) fs::rename(journal, asideJournal, ignored);
        fs::rename(fresh, path_);
        connection_ = std::make_unique<SQLiteConnection>(path_);
        platform::LogLine(kSalvagedText + aside.string());
        platform::UserNotices::Instance().Post({kSalvagedTitle, kSalvagedMessage + aside.string()});
        return true;
    } catch (const std::exception& e) {
        platform::LogLine(kSalvageFailedText + std::string(e.what()));
        fs::remove(fresh, ignored);
        if (!connection_) {
            try {
                connection_ = std::make_unique<SQLiteConnection>(path_);
                CreateMissingTables();
            } catch (const std::exception& again) {
                connection_.reset();
                platform::LogLine(again.what());
            }
        }
        return false;
    }
}

void SpottingDatabase::KeepAside(const char* why) {
    const fs::path aside = AsidePath();
    fs::rename(path_, aside);  // throws, and then nothing is opened over the file
    platform::LogLine(why + aside.string());
    platform::UserNotices::Instance().Post({kDamagedTitle, kKeptAsideMessage + aside.string()});
}

std::string SpottingDatabase::Reason(const std::exception& error) const {
    const auto* sqlite = dynamic_cast<const SQLiteError*>(&error);
    if (!sqlite) return connection_ ? kOtherReason + std::string(error.what()) : kNotOpenReason;
    switch (sqlite->Code()) {
        case SQLITE_FULL: return kFullReason;
        case SQLITE_READONLY: return kReadOnlyReason;
        case SQLITE_CANTOPEN: return kNotOpenReason;
        default: return kOtherReason + std::string(sqlite3_errstr(sqlite->Code())) + ".";
    }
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
        // A row that cannot be read is left out, and stays in the file as it is.
        std::size_t unreadableSpottings = 0, unreadableParts = 0;
        auto list = std::make_shared<SpottingList>();
        list->SetItems(connection.QueryAll<Spotting>(&unreadableSpottings));
        const auto& spottings = list->Items();
        // Three reads in all, each result and match filed with its parent as it
        // is read: a query per spotting would scan the result and match tables
        // once for every spotting. The first result row of a spotting wins.
        std::vector<RecognitionResult*> results;  // those kept, in id order
        results.reserve(spottings.size());
        ById spottingOf(spottings);
        connection.ForEachRow<RecognitionResult>(
            [&](std::shared_ptr<RecognitionResult> result) {
                Spotting* spotting = spottingOf.Find(result->SpottingId());
                if (!spotting || spotting->Result()) return;
                results.push_back(result.get());
                spotting->SetResult(std::move(result));
            },
            &unreadableParts);
        // A result's matches come one after another; each run is given to its
        // result at once, so that the list is made at its size.
        ById resultOf(results);
        RecognitionResult* owner = nullptr;
        RecognitionResult::MatchList run;
        const auto hand = [&] {
            if (owner)
                owner->Matches()->insert(owner->Matches()->end(), std::make_move_iterator(run.begin()),
                                         std::make_move_iterator(run.end()));
            run.clear();
        };
        connection.ForEachRow<RecognitionMatch>(
            [&](std::shared_ptr<RecognitionMatch> match) {
                if (!owner || owner->Id() != match->ResultId()) {
                    hand();
                    owner = resultOf.Find(match->ResultId());
                }
                if (owner) run.push_back(std::move(match));
            },
            &unreadableParts);
        hand();

        // A line for each spotting and each result, handed to the console a
        // buffer at a time: line by line, the console's locking and clock
        // would cost more than the lines themselves.
        std::string lines;
        lines.reserve(kLogBuffer);
        const auto line = [&lines](std::string_view a, std::string_view b) {
            if (!lines.empty()) lines += '\n';
            lines.append(a).append(kSeparator).append(b);
            if (lines.size() < kLogBuffer - 1024) return;
            platform::LogLine(lines);
            lines.clear();
        };
        for (const auto& spotting : spottings) {
            line(TextOf(spotting->BirdKey()), TextOf(spotting->Description()));
            if (const auto& result = spotting->Result())
                line(std::to_string(result->Id()), std::to_string(result->AnswerInt()));
        }
        if (!lines.empty()) platform::LogLine(lines);
        if (unreadableSpottings + unreadableParts > 0) TellUnreadableRows(unreadableSpottings, unreadableParts);
        loadedEverything_ = unreadableSpottings + unreadableParts == 0 && !salvaged_ && !AnyFileAside();
        return list;
    } catch (const std::exception& e) {
        loadedEverything_ = false;
        if (Damaged(e) && Salvage()) return LoadAll();
        platform::LogLine(kLoadFailedText + std::string(e.what()));
        platform::UserNotices::Instance().Post({kDamagedTitle, kLoadFailedMessage});
        return std::make_shared<SpottingList>();
    }
}

void SpottingDatabase::TellUnreadableRows(std::size_t spottings, std::size_t parts) {
    std::string message;
    if (spottings > 0) message += std::to_string(spottings) + kUnreadableSpottingsText;
    if (parts > 0) message += (message.empty() ? "" : " ") + std::to_string(parts) + kUnreadablePartsText;
    message += std::string(" ") + kUnreadableKeptText + path_.string();
    platform::LogLine(kUnreadableRowsLog + message);
    platform::UserNotices::Instance().Post({kUnreadableTitle, message});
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

bool SpottingDatabase::Save(Spotting& spotting, std::string* why) {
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
        if (Damaged(e) && Salvage()) return Save(spotting, why);
        platform::LogLine(kSaveFailedText + std::string(e.what()));
        if (why) *why = Reason(e);
        return false;
    }
}

bool SpottingDatabase::StoreUpload(const Spotting& spotting) {
    try {
        Require().UpdateMembers(spotting, {Spotting::kServerId, Spotting::kUploaded});
        return true;
    } catch (const std::exception& e) {
        platform::LogLine(kUploadFailedText + std::string(e.what()));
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
    // By SQL alone, reading no row: a row that cannot be read goes all the same.
    using table_mapping_detail::QuoteIdentifier;
    const std::string results = QuoteIdentifier(RecordMapping<RecognitionResult>::kTable);
    const std::string others = " WHERE " + QuoteIdentifier(RecognitionResult::kSpottingId) + " = ? AND " +
                               QuoteIdentifier(RecognitionResult::kId) + " <> ?";
    auto& connection = *connection_;
    connection.Execute("DELETE FROM " + QuoteIdentifier(RecordMapping<RecognitionMatch>::kTable) + " WHERE " +
                           QuoteIdentifier(RecognitionMatch::kResultId) + " IN (SELECT " +
                           QuoteIdentifier(RecognitionResult::kId) + " FROM " + results + others + ")",
                       {int64_t{spottingId}, int64_t{keptResultId}});
    connection.Execute("DELETE FROM " + results + others, {int64_t{spottingId}, int64_t{keptResultId}});
}

}  // namespace core
