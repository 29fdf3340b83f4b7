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
#include <vector>

namespace core {

// The user's spottings across launches: one SQLite file in the documents
// folder with a table of spottings, one of their results and one of the
// results' matches. Used from the main thread only.
class SpottingDatabase {
public:
    static constexpr const char* kFileName = "Spottings.sqlite";
    // A file that is there but is no database is renamed with this suffix and
    // a fresh database takes its place, so the user's file is never overwritten.
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    static constexpr const char* kOpenedText = "Spotting database: ";
    static constexpr const char* kCreateFailedText = "Spotting database: could not create the tables: ";
    static constexpr const char* kKeptAsideText = "Spotting database: the file is not a database; kept as ";
    static constexpr const char* kSaveFailedText = "Spotting database: could not save the spotting: ";
    static constexpr const char* kLoadFailedText = "Spotting database: could not load the spottings: ";
    static constexpr const char* kDeleteFailedText = "Spotting database: could not delete the spotting: ";
    static constexpr const char* kNoConnectionText = "the database could not be opened";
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
    // throws: without a usable database the list is empty (and logged).
    std::shared_ptr<SpottingList> LoadAll();
    // Inserts or updates the spotting, then its result, as one transaction.
    // Errors are logged; on failure the records keep the ids they had.
    void Save(Spotting& spotting);
    // Inserts or updates the result, then each of its matches. Throws.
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
    void KeepAside();
    SQLiteConnection& Require();
    void SaveResultRows(RecognitionResult& result);
    void DeleteResultRows(const RecognitionResult& result);
    void DeleteOtherResults(int32_t spottingId, int32_t keptResultId);

    std::filesystem::path path_;
    std::unique_ptr<SQLiteConnection> connection_;
};

}  // namespace core
