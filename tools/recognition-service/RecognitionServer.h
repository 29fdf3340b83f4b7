#pragma once

#include "HttpServer.h"
#include "ReferenceLibrary.h"
#include "RequestFormat.h"
#include "ServiceStore.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace recognition_service {

// The service side of every request the app sends, on 127.0.0.1: the
// recognition upload, the samples request, the feedback report, the spotting
// save and delete requests and the status address. The request formats, the
// signature and the answer records are the app's own; the signing key and the
// status address come from the same Info.json as the app's. A refused request
// gets a 4xx status and a plain-text reason. Recognitions run one per core;
// every other request has workers of its own and is answered meanwhile.
class RecognitionServer {
public:
    // An upload is about 60 KB of Base64; 120 s of raw samples about 5 MB.
    static constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr double kMaxUploadSeconds = 60.0;
    static constexpr double kMaxSamplesSeconds = 130.0;
    static constexpr std::size_t kMaxCandidates = 5;
    static constexpr const char* kDefaultStatusPath = "status";
    static constexpr const char* kSavedStatus = "Saved";
    static constexpr const char* kDeletedStatus = "Deleted";
    static constexpr const char* kNotFoundStatus = "NotFound";

    // Throws std::runtime_error when the bundle has no signing key.
    RecognitionServer(const ReferenceLibrary& library, ServiceStore& store, HttpServer::Limits limits = {});
    ~RecognitionServer();
    RecognitionServer(const RecognitionServer&) = delete;
    RecognitionServer& operator=(const RecognitionServer&) = delete;

    // Binds 127.0.0.1 at `port` (0: any free port) and gives the port; throws when it cannot.
    int Bind(int port);
    // Serves until Stop (from another thread).
    void Run();
    void Stop();

    // Console lines per request (on by default).
    void SetLogging(bool on) { logging_ = on; }

private:
    void Recognise(const httplib::Request& request, httplib::Response& response);
    void RecogniseSamples(const httplib::Request& request, httplib::Response& response);
    void Report(const httplib::Request& request, httplib::Response& response);
    void SaveSpotting(const httplib::Request& request, httplib::Response& response);
    void DeleteSpotting(const httplib::Request& request, httplib::Response& response);
    void Status(const httplib::Request& request, httplib::Response& response);

    // The body: one JSON string of Base64 text, as bytes.
    static std::string BodyBytes(const httplib::Request& request);
    static void CheckSignature(const std::string& signedText, const std::string& signature);

    const ReferenceLibrary& library_;
    ServiceStore& store_;
    const RequestFormat recognition_, samples_, report_, save_, delete_;
    std::string statusPath_;
    bool logging_ = true;
    HttpServer server_;
};

}  // namespace recognition_service
