#pragma once

#include "core/storage/SQLiteConnection.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace recognition_service {

// Everything the service received, in one SQLite file (write-ahead log, so a
// crash or restart loses nothing that was answered). Safe from any thread.
// Uploaded sound is not kept, only its size: the file stays small.
class ServiceStore {
public:
    struct Recognition {
        double latitude = 0, longitude = 0;
        std::string client, session, installation, version, channel;
        int64_t upload = 0, mode = 0, audioBytes = 0;
    };
    struct SamplesRequest {
        double latitude = 0, longitude = 0;
        std::string client, installation, version, channel;
        int64_t upload = 0, mode = 0, samples = 0;
    };
    struct Report {
        std::string installation, email, context, names;
        int64_t upload = 0, plays = 0;
        bool chosen = false;
    };
    struct Spotting {
        std::string userKey, email, installation, result, description, birdKey, time;
        bool deleted = false;  // a delete request came for it; the row stays
    };
    struct Counts {
        int64_t recognitions = 0, samplesRequests = 0, reports = 0, spottings = 0;
    };

    // A live spotting is changed or deleted only by the installation that saved it.
    class NotOwner : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit ServiceStore(const std::filesystem::path& file);  // creates file and tables when missing

    // Gives the stored request's id; the answer is added once it is known.
    int64_t AddRecognition(const Recognition& request);
    void SetRecognitionAnswer(int64_t id, bool success, const std::string& bestKey, double bestMatch,
                              const std::string& answer);
    int64_t AddSamplesRequest(const SamplesRequest& request, const std::string& answer);
    int64_t AddReport(const Report& report);

    // Updates the spotting with serverId when it is stored and not deleted;
    // otherwise (empty, unknown or deleted id) stores a new one. Gives the
    // spotting's server id, which never changes and is never handed out again.
    // Throws NotOwner when the live spotting was saved by another installation.
    std::string SaveSpotting(const std::string& serverId, const Spotting& spotting);
    // Marks the spotting deleted; false when no live spotting has that id.
    // Throws NotOwner when it was saved by another installation.
    bool DeleteSpotting(const std::string& serverId, const std::string& installation);
    std::optional<Spotting> FindSpotting(const std::string& serverId);

    // Never waits for a write under way, nor scans a table.
    Counts Count() const;

private:
    static std::optional<int64_t> ParseId(const std::string& serverId);
    // Under the lock.
    void CheckOwner(int64_t id, const std::string& installation);

    std::mutex mutex_;
    core::SQLiteConnection db_;
    // Counted once when the file is opened, then kept with every write.
    std::atomic<int64_t> recognitions_{0}, samplesRequests_{0}, reports_{0}, spottings_{0};
};

}  // namespace recognition_service
