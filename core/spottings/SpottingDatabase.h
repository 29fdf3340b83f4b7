#pragma once

#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingList.h"
#include "core/storage/RecordMapping.h"
#include "core/storage/SQLiteConnection.h"
#include "core/storage/SQLiteExtensions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace core {

// The user's spottings across launches: one SQLite file in the documents
// folder with a table of spottings, one of their results and one of the
// results' matches. Used from the main thread only.
class SpottingDatabase {
public:
    static constexpr const char* kFileName = "Spottings.sqlite";
    // A file that is there but is no database, or holds tables that are not
    // ours as we make them, is renamed with this suffix and a fresh database
    // takes its place, so that file is never changed or overwritten.
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    static constexpr const char* kOpenedText = "Spotting database: ";
    static constexpr const char* kCreateFailedText = "Spotting database: could not create the tables: ";
    static constexpr const char* kKeptAsideText = "Spotting database: the file is not a database; kept as ";
    static constexpr const char* kOtherTablesText = "Spotting database: the file holds other tables; kept as ";
    static constexpr const char* kSalvagedText =
        "Spotting database: the file is damaged; what could be read is in a new file, the damaged one kept as ";
    static constexpr const char* kSalvageFailedText = "Spotting database: the file is damaged and could not be copied: ";
    // The new file is made under this suffix, then takes the damaged one's place.
    static constexpr const char* kSalvageSuffix = ".salvage";
    static constexpr const char* kSaveFailedText = "Spotting database: could not save the spotting: ";
    static constexpr const char* kLoadFailedText = "Spotting database: could not load the spottings: ";
    static constexpr const char* kUploadFailedText = "Spotting database: could not store the service's answer: ";
    static constexpr const char* kDeleteFailedText = "Spotting database: could not delete the spotting: ";
    static constexpr const char* kNoConnectionText = "the database could not be opened";
    // Why a save failed, as the user is told.
    static constexpr const char* kFullReason = "The device's storage is full.";
    static constexpr const char* kReadOnlyReason = "The spottings file or its folder is read-only.";
    static constexpr const char* kNotOpenReason = "The spottings file could not be opened.";
    static constexpr const char* kOtherReason = "The spottings file could not be written: ";
    static constexpr const char* kUnreadableRowsLog = "Spotting database: rows left out: ";
    // What the user is told (platform::UserNotices).
    static constexpr const char* kUnreadableTitle = "Some spottings could not be read";
    static constexpr const char* kDamagedTitle = "The spottings could not be read";
    // Followed by the kept file's path.
    static constexpr const char* kKeptAsideMessage =
        "The spottings file is damaged or is not one of this app's. A new one has been started; the old file is "
        "kept as ";
    static constexpr const char* kSalvagedTitle = "The spottings file was damaged";
    // Followed by the damaged file's path.
    static constexpr const char* kSalvagedMessage =
        "The spottings file is damaged. The spottings that could be read have been moved to a new file, where new "
        "ones are saved too. The damaged file is kept as ";
    // The reason, in the store's own words, goes to the console only.
    static constexpr const char* kLoadFailedMessage =
        "Your spottings could not be read, so they cannot be shown. The file is left as it is.";
    // After a number.
    static constexpr const char* kUnreadableSpottingsText = " stored spottings could not be read and are not shown.";
    static constexpr const char* kUnreadablePartsText =
        " stored recognitions or candidates could not be read and are left out.";
    // Followed by the file's path.
    static constexpr const char* kUnreadableKeptText = "What could not be read stays unchanged in ";
    static constexpr const char* kSeparator = " | ";

    static SpottingDatabase& Instance();
    // Test only: closes the connection; the next Instance() opens the file afresh.
    static void ResetForTest();

    SpottingDatabase(const SpottingDatabase&) = delete;
    SpottingDatabase& operator=(const SpottingDatabase&) = delete;

    // None when the file could not be opened.
    SQLiteConnection* Connection() { return connection_.get(); }
    const std::filesystem::path& Path() const { return path_; }

    // Every stored spotting with its result and matches, in table order. Never
    // throws: without a usable database the list is empty (and logged). A
    // file found damaged is replaced by one that holds what could be read of
    // it, and kept aside.
    std::shared_ptr<SpottingList> LoadAll();
    // Whether the last LoadAll gave every spotting ever stored: it read every
    // row, and no file of earlier spottings was set aside as damaged or foreign.
    bool LoadedEverything() const { return loadedEverything_; }
    // Inserts or updates the spotting, then its result, as one transaction.
    // False after a failure, which is logged; the records are then as they were,
    // and `why` (when given) says the cause in the user's terms.
    bool Save(Spotting& spotting, std::string* why = nullptr);
    // Writes the service's answer to a save request (ServerId and Uploaded)
    // into the stored spotting's row and nothing else of it: changes the user
    // has not saved stay unsaved. False after a failure, which is logged.
    bool StoreUpload(const Spotting& spotting);
    // Inserts or updates the result, then each of its matches; a match stored
    // for another result is stored anew for this one (see SaveResultRows). Throws.
    void SaveResult(RecognitionResult& result);
    // The spotting's result with its matches, or none. Throws.
    std::shared_ptr<RecognitionResult> GetResult(int32_t spottingId);
    // Throws.
    RecognitionResult::MatchList GetMatches(int32_t resultId);
    // Removes the spotting's rows and its result's. Errors are logged.
    void Delete(const Spotting& spotting);
    // The result's matches, then the result itself; nothing for none. Throws.
    void DeleteResult(const std::shared_ptr<RecognitionResult>& result);

    void CreateMissingTables();
    // Makes the spotting table alone, when it is missing.
    void CreateTables();

    template <class T>
    static bool TableExists(SQLiteConnection& connection) {
        return SQLiteExtensions::TableExists<T>(connection);
    }

private:
    SpottingDatabase();

    void Open();
    // Why the open file cannot be used (a log text), or none.
    const char* Mismatch();
    static bool Damaged(const std::exception& error);
    // A free name for a file set aside.
    std::filesystem::path AsidePath() const;
    bool AnyFileAside() const;
    void KeepAside(const char* why);
    // Copies every row that can still be read into a new file, which takes the
    // damaged one's place; the damaged one is set aside. Once per process;
    // false when nothing was replaced.
    bool Salvage();
    template <class T>
    bool TableUsable() {
        return SQLiteExtensions::TableUsable<T>(*connection_);
    }
    SQLiteConnection& Require();
    // A failed save's cause in the user's terms.
    std::string Reason(const std::exception& error) const;
    void SaveResultRows(RecognitionResult& result);
    void DeleteResultRows(const RecognitionResult& result);
    void DeleteOtherResults(int32_t spottingId, int32_t keptResultId);
    // Logs and tells the user how many rows LoadAll left out.
    void TellUnreadableRows(std::size_t spottings, std::size_t parts);

    std::filesystem::path path_;
    std::unique_ptr<SQLiteConnection> connection_;
    bool salvaged_ = false;
    bool loadedEverything_ = false;
};

}  // namespace core
