/*
 * Keeps a log of requests and the saved spottings in one SQLite database, with running totals
 * beside it. Writes and spotting lookups take one mutex, which also keeps an insert together with
 * the reading of its row id. The totals are counted from the tables at start and then adjusted
 * after each insert or deletion, so Count needs no query. A recognition is written in two steps,
 * first the request and later its answer, joined by the id. Deleting a spotting only marks its
 * row, and saving and deleting check first which installation owns it.
 */
#include "ServiceStore.h"

#include <charconv>
#include <ctime>

namespace recognition_service {

namespace {

using core::SQLiteValue;

// When a request arrived: UTC, ISO 8601.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills a local struct, where gmtime would share a static one between request
    // threads.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// NULL and values of other types read as an empty string, so a column never written needs no
// special case.
std::string Text(const SQLiteValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

// Takes an optional because a scalar query may give no row; that, NULL and non-integers all count
// as 0.
int64_t Integer(const std::optional<SQLiteValue>& value) {
    if (value)
        if (const auto* number = std::get_if<int64_t>(&*value)) return *number;
    return 0;
}

}  // namespace

ServiceStore::ServiceStore(const std::filesystem::path& file) : db_(file) {
    db_.ExecuteScalar("PRAGMA journal_mode=WAL");
    db_.Execute("PRAGMA synchronous=NORMAL");
    db_.ExecuteScalar("PRAGMA busy_timeout=5000");
    // An existing table is left as it is, so a column added to this text does not reach a database
    // made earlier.
    db_.Execute(
        "CREATE TABLE IF NOT EXISTS Recognitions (Id INTEGER PRIMARY KEY AUTOINCREMENT, Received TEXT, "
        "Latitude REAL, Longitude REAL, Client TEXT, Session TEXT, Upload INTEGER, Mode INTEGER, "
        "Installation TEXT, Version TEXT, Channel TEXT, AudioBytes INTEGER, Success INTEGER, BestKey TEXT, "
        "BestMatch REAL, Answer TEXT)");
    db_.Execute(
        "CREATE TABLE IF NOT EXISTS SamplesRequests (Id INTEGER PRIMARY KEY AUTOINCREMENT, Received TEXT, "
        "Latitude REAL, Longitude REAL, Client TEXT, Upload INTEGER, Mode INTEGER, Installation TEXT, "
        "Version TEXT, Channel TEXT, Samples INTEGER, Answer TEXT)");
    db_.Execute(
        "CREATE TABLE IF NOT EXISTS Reports (Id INTEGER PRIMARY KEY AUTOINCREMENT, Received TEXT, "
        "Installation TEXT, Email TEXT, Context TEXT, Upload INTEGER, Names TEXT, Plays INTEGER, Chosen INTEGER)");
    // AUTOINCREMENT keeps SQLite from giving out an id twice. Clients hold on to ServerId, so a
    // reused one could point at another spotting.
    db_.Execute(
        "CREATE TABLE IF NOT EXISTS Spottings (ServerId INTEGER PRIMARY KEY AUTOINCREMENT, Saved TEXT, "
        "UserKey TEXT, Email TEXT, Installation TEXT, Result TEXT, Description TEXT, BirdKey TEXT, Time TEXT, "
        "Deleted TEXT)");
    recognitions_ = Integer(db_.ExecuteScalar("SELECT COUNT(*) FROM Recognitions"));
    samplesRequests_ = Integer(db_.ExecuteScalar("SELECT COUNT(*) FROM SamplesRequests"));
    reports_ = Integer(db_.ExecuteScalar("SELECT COUNT(*) FROM Reports"));
    // Deleted rows stay in the table, so they are filtered out here to agree with the count
    // DeleteSpotting lowers.
    spottings_ = Integer(db_.ExecuteScalar("SELECT COUNT(*) FROM Spottings WHERE Deleted IS NULL"));
}

// Success, BestKey, BestMatch and Answer stay NULL until SetRecognitionAnswer is called with the
// id returned here.
int64_t ServiceStore::AddRecognition(const Recognition& r) {
    std::lock_guard lock(mutex_);
    db_.Execute(
        "INSERT INTO Recognitions (Received, Latitude, Longitude, Client, Session, Upload, Mode, Installation, "
        "Version, Channel, AudioBytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Now(), r.latitude, r.longitude, r.client, r.session, r.upload, r.mode, r.installation, r.version, r.channel,
         r.audioBytes});
    ++recognitions_;
    // Read under the same lock as the insert; otherwise another thread's insert could come between
    // and its id be returned.
    return db_.LastInsertRowId();
}

void ServiceStore::SetRecognitionAnswer(int64_t id, bool success, const std::string& bestKey, double bestMatch,
                                        const std::string& answer) {
    std::lock_guard lock(mutex_);
    // An id without a row changes nothing and raises no error.
    db_.Execute("UPDATE Recognitions SET Success = ?, BestKey = ?, BestMatch = ?, Answer = ? WHERE Id = ?",
                {int64_t{success}, bestKey, bestMatch, answer, id});
}

int64_t ServiceStore::AddSamplesRequest(const SamplesRequest& r, const std::string& answer) {
    std::lock_guard lock(mutex_);
    db_.Execute(
        "INSERT INTO SamplesRequests (Received, Latitude, Longitude, Client, Upload, Mode, Installation, Version, "
        "Channel, Samples, Answer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Now(), r.latitude, r.longitude, r.client, r.upload, r.mode, r.installation, r.version, r.channel, r.samples,
         answer});
    ++samplesRequests_;
    return db_.LastInsertRowId();
}

int64_t ServiceStore::AddReport(const Report& r) {
    std::lock_guard lock(mutex_);
    db_.Execute(
        "INSERT INTO Reports (Received, Installation, Email, Context, Upload, Names, Plays, Chosen) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Now(), r.installation, r.email, r.context, r.upload, r.names, r.plays, int64_t{r.chosen}});
    ++reports_;
    return db_.LastInsertRowId();
}

// Accepts only a whole positive decimal number: "12" gives 12, while "", "12a", "0", "-3" and a
// number beyond int64_t give nothing.
std::optional<int64_t> ServiceStore::ParseId(const std::string& serverId) {
    int64_t id = 0;
    const auto [end, ec] = std::from_chars(serverId.data(), serverId.data() + serverId.size(), id);
    if (ec != std::errc() || end != serverId.data() + serverId.size() || id <= 0) return std::nullopt;
    return id;
}

// The caller must hold mutex_, so that the owner cannot change between this check and the update
// after it. A missing or deleted spotting passes, and the caller's own UPDATE then finds no row.
void ServiceStore::CheckOwner(int64_t id, const std::string& installation) {
    auto statement = db_.Prepare("SELECT Installation FROM Spottings WHERE ServerId = ? AND Deleted IS NULL");
    statement.Bind(1, id);
    if (statement.Step() && Text(statement.Column(0)) != installation)
        throw NotOwner("spotting " + std::to_string(id) + " was saved by another installation");
}

std::string ServiceStore::SaveSpotting(const std::string& serverId, const Spotting& s) {
    std::lock_guard lock(mutex_);
    if (const auto id = ParseId(serverId)) {
        CheckOwner(*id, s.installation);
        const int changed = db_.Execute(
            "UPDATE Spottings SET Saved = ?, UserKey = ?, Email = ?, Installation = ?, Result = ?, Description = ?, "
            "BirdKey = ?, Time = ? WHERE ServerId = ? AND Deleted IS NULL",
            {Now(), s.userKey, s.email, s.installation, s.result, s.description, s.birdKey, s.time, *id});
        // No row changed means the id is unknown or its spotting was deleted, so the spotting is
        // stored as new below. Saving under "7" after 7 was deleted therefore returns a different
        // id, which the client must use from then on. An update leaves the total alone.
        if (changed == 1) return std::to_string(*id);
    }
    db_.Execute(
        "INSERT INTO Spottings (Saved, UserKey, Email, Installation, Result, Description, BirdKey, Time) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Now(), s.userKey, s.email, s.installation, s.result, s.description, s.birdKey, s.time});
    ++spottings_;
    return std::to_string(db_.LastInsertRowId());
}

bool ServiceStore::DeleteSpotting(const std::string& serverId, const std::string& installation) {
    const auto id = ParseId(serverId);
    if (!id) return false;
    std::lock_guard lock(mutex_);
    CheckOwner(*id, installation);
    // The test for NULL makes a repeated delete change no row: it returns false, keeps the first
    // deletion time and does not lower the total twice.
    const bool deleted =
        db_.Execute("UPDATE Spottings SET Deleted = ? WHERE ServerId = ? AND Deleted IS NULL", {Now(), *id}) == 1;
    if (deleted) --spottings_;
    return deleted;
}

// Finds deleted spottings too, with deleted set, and does not check the owner.
std::optional<ServiceStore::Spotting> ServiceStore::FindSpotting(const std::string& serverId) {
    const auto id = ParseId(serverId);
    if (!id) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto statement = db_.Prepare(
        "SELECT UserKey, Email, Installation, Result, Description, BirdKey, Time, Deleted IS NOT NULL "
        "FROM Spottings WHERE ServerId = ?");
    // Parameters are numbered from 1 but columns from 0, and the columns below follow the order of
    // the SELECT list.
    statement.Bind(1, *id);
    if (!statement.Step()) return std::nullopt;
    Spotting s;
    s.userKey = Text(statement.Column(0));
    s.email = Text(statement.Column(1));
    s.installation = Text(statement.Column(2));
    s.result = Text(statement.Column(3));
    s.description = Text(statement.Column(4));
    s.birdKey = Text(statement.Column(5));
    s.time = Text(statement.Column(6));
    s.deleted = Integer(statement.Column(7)) != 0;
    return s;
}

ServiceStore::Counts ServiceStore::Count() const {
    // Takes no lock, so it does not wait for a write in progress. Each total is read by itself,
    // and the four may come from slightly different moments.
    return {recognitions_.load(), samplesRequests_.load(), reports_.load(), spottings_.load()};
}

}  // namespace recognition_service
