/*
 * Answers a bird recognition app over HTTP: uploaded sound is matched against a reference library,
 * and reports and saved or deleted spottings go to a store. The constructor reads settings, then
 * ties each address to a handler through a wrapper that turns a RequestError into a status and a
 * plain-text reason. A handler reads its arguments by position, checks the signature if the
 * request carries one, does its work and sets the answer. Handlers run on several workers at once,
 * so they keep what belongs to a request in locals and share the library, the store and the
 * request formats.
 */
#include "RecognitionServer.h"

#include "AudioDecoder.h"
#include "Base64Decoder.h"
#include "RequestError.h"

#include "core/results/RecognitionResult.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/CompositeFormat.h"
#include "core/support/HashHelper.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "recognition/RecognitionState.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace recognition_service {

namespace {

using core::CompositeFormat;
using core::SpottingManager;
using recognition::RecognitionState;

// The numbered arguments of each request, in the order the app fills them in.
enum RecognitionArgument { kLatitude, kLongitude, kClient, kSession, kUpload, kMode, kInstallation, kVersion, kChannel, kSignature };
// These values are positions, so they belong to one request's query and can't be swapped between
// requests. With no session here, the upload number is argument 3, while in the recognition
// request it is argument 4. Inserting or reordering a name shifts every later argument.
enum SamplesArgument { kSLatitude, kSLongitude, kSClient, kSUpload, kSMode, kSInstallation, kSVersion, kSChannel };
enum ReportArgument { kRInstallation, kREmail, kRContext, kRUpload, kRNames, kRPlays, kRChosen, kRSignature };
enum SaveArgument { kVUser, kVEmail, kVInstallation, kVResult, kVDescription, kVBird, kVServerId, kVTime, kVSignature };
enum DeleteArgument { kDUser, kDEmail, kDInstallation, kDServerId, kDTime, kDSignature };

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";

// The line is passed as an argument and not as the format, so a percent sign in a request path or
// a reported name prints as itself. One call writes the whole line, prefix and newline included,
// because several workers may log at once.
void Log(const std::string& line) { std::fprintf(stderr, "recognition-service: %s\n", line.c_str()); }

// Three decimals are plenty for a match value, and keep the answer short.
float Rounded(double match) { return float(std::round(match * 1000.0) / 1000.0); }

// Text for the log lines, such as "0.988" for 0.98765. The answers carry numbers instead, rounded
// separately. The output is cut to fit the buffer if it would ever be longer than 15 characters.
std::string FormatMatch(double match) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", match);
    return text;
}

// Translates the decoder's exceptions into RequestError, the one type the route wrapper turns into
// an answer. Handlers are tried in order, so the too-long case comes before the general one and
// keeps its own status.
std::vector<float> DecodeUpload(const std::string& bytes, double maxSeconds) {
    try {
        return AudioDecoder::Decode(bytes, maxSeconds);
    } catch (const AudioDecoder::TooLong& error) {
        throw RequestError(RequestError::kPayloadTooLarge, error.what());
    } catch (const AudioDecoder::Error& error) {
        throw RequestError(RequestError::kUnprocessable, std::string("the audio cannot be decoded: ") + error.what());
    }
}

// Reads a body that should be one JSON string, and stops at the first thing
// that is not: no value is built, however deep an array or object would go.
struct OneString : nlohmann::json_sax<nlohmann::json> {
    // Stays unset until a string is seen, which keeps a body that is the empty string "" apart
    // from a body that holds no string at all.
    std::optional<std::string> text;
    bool malformed = false;

    // Returning true lets the parser go on to the end of the body, so anything after the string is
    // still noticed: "QUJD" alone succeeds, while "QUJD" followed by x ends in parse_error with
    // the text already set.
    bool string(string_t& value) override {
        text = std::move(value);
        return true;
    }
    // Marks broken syntax, as opposed to valid JSON of the wrong kind. The callbacks below return
    // false without setting the flag, so BodyBytes can give a different reason for each.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        malformed = true;
        return false;
    }
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    // The interface requires this and end_array, but parsing has already stopped at the opening
    // bracket by the time either could be reached.
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
};

// Replaces the caller's body limit with this service's own and keeps the other limits. It works on
// a copy and returns it, so it can be used in the constructor's initialiser list, where the server
// is built.
HttpServer::Limits Bounded(HttpServer::Limits limits) {
    limits.maxBodyBytes = RecognitionServer::kMaxBodyBytes;
    return limits;
}

}  // namespace

// Each request format is built from a path and a query template joined together, and its path is
// later used for the route. The handlers registered here capture this object's address, so it must
// stay in place for as long as the server can call them.
RecognitionServer::RecognitionServer(const ReferenceLibrary& library, ServiceStore& store, HttpServer::Limits limits)
    : library_(library), store_(store), recognition_(RecognitionState::kRecognitionFormat),
      samples_(std::string(RecognitionState::kSamplesPath) + RecognitionState::kSamplesQuery),
      report_(std::string(RecognitionState::kReportPath) + RecognitionState::kReportQuery),
      save_(std::string(SpottingManager::kSavePath) + SpottingManager::kSaveQuery),
      delete_(std::string(SpottingManager::kDeletePath) + SpottingManager::kDeleteQuery),
      server_(Bounded(limits)) {
    const auto bundle = platform::Platform::Instance().Get<platform::Bundle>();
    const auto key = bundle->Text(core::HashHelper::kSigningKeySetting);
    // Without a signing key, construction fails before any route exists, so a wrong setup shows at
    // start-up and not request by request.
    if (!key || key->empty())
        throw std::runtime_error(std::string("Info.json has no ") + core::HashHelper::kSigningKeySetting +
                                 ": no request could be checked");
    // The status address is the app's, under its base address.
    const std::string base = bundle->Text(platform::Bundle::kServiceBaseAddressKey).value_or("");
    const std::string status = bundle->Text(platform::Bundle::kServiceStatusAddressKey).value_or("");
    statusPath_ = kDefaultStatusPath;
    // Takes the status path only when the address begins with the base and has something after it;
    // otherwise the default path stays. With a base of "host/" and an address of "host/state?v=1",
    // the rest is "state?v=1" and the path becomes "state". Without a question mark the whole rest
    // is kept. The route adds the leading slash itself, so the base is expected to end in one.
    if (!base.empty() && status.size() > base.size() && status.rfind(base, 0) == 0) {
        const std::string path = status.substr(base.size());
        statusPath_ = path.substr(0, path.find('?'));
    }

    // Makes a route handler from a member function. The member pointer is captured by value, since
    // the returned function is called long after this parameter is gone. Only RequestError is
    // handled here; any other exception passes on to the server.
    const auto guarded = [this](void (RecognitionServer::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            try {
                (this->*handler)(request, response);
            } catch (const RequestError& error) {
                response.status = error.Status();
                response.set_content(std::string(error.what()) + "\n", kText);
                if (logging_) Log(request.method + " " + request.path + " " + std::to_string(error.Status()) + ": " + error.what());
            }
        };
    };
    using Lane = HttpServer::Lane;
    // The two routes that identify sound go in the heavy lane. The rest only read or write small
    // records and stay in the light one, so a status query need not wait behind queued
    // recognitions.
    server_.Route("POST", "/" + recognition_.Path(), Lane::kHeavy, guarded(&RecognitionServer::Recognise));
    server_.Route("POST", "/" + samples_.Path(), Lane::kHeavy, guarded(&RecognitionServer::RecogniseSamples));
    server_.Route("GET", "/" + report_.Path(), Lane::kLight, guarded(&RecognitionServer::Report));
    server_.Route("GET", "/" + save_.Path(), Lane::kLight, guarded(&RecognitionServer::SaveSpotting));
    server_.Route("GET", "/" + delete_.Path(), Lane::kLight, guarded(&RecognitionServer::DeleteSpotting));
    server_.Route("GET", "/" + statusPath_, Lane::kLight, guarded(&RecognitionServer::Status));

    // Statuses the server sets itself get a reason too.
    server_.SetErrorHandler([this](const httplib::Request& request, httplib::Response& response) {
        // A body that is already there is kept, so a more exact reason isn't overwritten by a
        // general one.
        if (response.body.empty()) {
            std::string reason = "request refused";
            switch (response.status) {
            case 404: reason = "no such service address: " + request.path; break;
            case 408: reason = "the request did not arrive in time"; break;
            case RequestError::kPayloadTooLarge: reason = "the request body is too large for this service"; break;
            case 415: reason = "compressed request bodies are not accepted"; break;
            case 431: reason = "the request head is too large"; break;
            case 501: reason = "only chunked transfer coding is understood"; break;
            case 503: reason = "the service holds as many request bodies as it can; try again shortly"; break;
            default: break;
            }
            response.set_content(reason + "\n", kText);
        }
        if (logging_)
            Log(request.method + " " + request.path + " " + std::to_string(response.status) + ": " +
                response.body.substr(0, response.body.find('\n')));
    });
}

RecognitionServer::~RecognitionServer() = default;

int RecognitionServer::Bind(int port) { return server_.Bind(port); }

void RecognitionServer::Run() { server_.Run(); }

void RecognitionServer::Stop() { server_.Stop(); }

// Compares the short hash of the joined fields with the signature sent. The fields are joined
// without separators, so each caller must pass them in exactly the order the app signs them:
// session "S", installation "I" and channel "C" are checked as "SIC".
void RecognitionServer::CheckSignature(const std::string& signedText, const std::string& signature) {
    if (core::HashHelper::ShortHash(signedText) != signature)
        throw RequestError(RequestError::kForbidden, "wrong signature");
}

// Unwraps the body in two layers, JSON string and then Base64, and throws a bad-request error at
// the first layer that fails. The result is never empty, so callers need no check for that.
std::string RecognitionServer::BodyBytes(const httplib::Request& request) {
    OneString body;
    nlohmann::json::sax_parse(request.body, &body);
    // Tested before the text, because a string followed by stray characters leaves both set and
    // must still be refused.
    if (body.malformed) throw RequestError(RequestError::kBadRequest, "the body is not JSON");
    if (!body.text) throw RequestError(RequestError::kBadRequest, "the body is not one JSON string");
    auto bytes = Base64Decoder::Decode(*body.text);
    if (!bytes) throw RequestError(RequestError::kBadRequest, "the body is not Base64 text");
    if (bytes->empty()) throw RequestError(RequestError::kBadRequest, "the body holds no sound");
    // The bytes sit inside the optional, so without the explicit move the whole upload would be
    // copied on return.
    return std::move(*bytes);
}

// Stores the request first and its answer afterwards, because the answer has to contain the id
// that the store hands out. Nothing is stored until the signature, the body and the audio have all
// been accepted.
void RecognitionServer::Recognise(const httplib::Request& request, httplib::Response& response) {
    const auto& f = recognition_;
    ServiceStore::Recognition received;
    received.latitude = f.Number(request, kLatitude);
    received.longitude = f.Number(request, kLongitude);
    received.client = f.Text(request, kClient);
    received.session = f.Text(request, kSession);
    received.upload = f.Integer(request, kUpload);
    received.mode = f.Integer(request, kMode);
    received.installation = f.Text(request, kInstallation);
    received.version = f.Text(request, kVersion);
    received.channel = f.Text(request, kChannel);
    // Checked before the body is touched, so a request with a wrong signature costs no decoding or
    // matching.
    CheckSignature(received.session + received.installation + received.channel, f.Text(request, kSignature));

    // A steady clock isn't affected by changes to the system time. The span covers unpacking,
    // decoding and identification, but not the store.
    const auto start = std::chrono::steady_clock::now();
    const std::string bytes = BodyBytes(request);
    received.audioBytes = int64_t(bytes.size());
    const auto identification = library_.Identify(DecodeUpload(bytes, kMaxUploadSeconds));
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    const int64_t id = store_.AddRecognition(received);
    core::RecognitionResult result;
    result.SetSuccess(identification.success);
    // Names the stored recognition; a spotting saved from it sends it back.
    result.SetAnswerText(std::to_string(id));
    core::RecognitionResult::MatchList matches;
    for (const auto& candidate : identification.candidates) {
        // Leaves the loop at the first match of zero or less instead of skipping it, which relies
        // on the candidates being ordered best first.
        if (matches.size() == kMaxCandidates || candidate.match <= 0) break;
        auto match = std::make_shared<core::RecognitionMatch>();
        match->SetBirdKey(candidate.key);
        match->SetMatch(Rounded(candidate.match));
        matches.push_back(std::move(match));
    }
    result.SetMatches(std::move(matches));
    // Serialised once, so the text kept in the store is exactly the text sent to the app.
    const std::string answer = nlohmann::json(result).dump();

    // With no candidates this is a default one, whose empty key is logged as "nothing". The
    // conditional yields a temporary in either case, and binding it to a const reference keeps it
    // alive to the end of the function.
    const auto& best = identification.candidates.empty() ? ReferenceLibrary::Candidate{} : identification.candidates[0];
    store_.SetRecognitionAnswer(id, identification.success, best.key, best.match, answer);
    response.set_content(answer, kJson);
    if (logging_)
        Log("recognition " + std::to_string(id) + " (upload " + std::to_string(received.upload) + "): " +
            (best.key.empty() ? "nothing" : best.key + " " + FormatMatch(best.match)) +
            (identification.success ? ", recognised" : ", not recognised") + " in " + std::to_string(milliseconds) +
            " ms");
}

// Takes raw samples where Recognise takes an encoded file, so it checks the length itself and
// skips the audio decoder. The answer doesn't contain the record's id, so a single store call,
// made once the answer is ready, is enough.
void RecognitionServer::RecogniseSamples(const httplib::Request& request, httplib::Response& response) {
    const auto& f = samples_;
    ServiceStore::SamplesRequest received;
    received.latitude = f.Number(request, kSLatitude);
    received.longitude = f.Number(request, kSLongitude);
    received.client = f.Text(request, kSClient);
    received.upload = f.Integer(request, kSUpload);
    received.mode = f.Integer(request, kSMode);
    received.installation = f.Text(request, kSInstallation);
    received.version = f.Text(request, kSVersion);
    received.channel = f.Text(request, kSChannel);
    // This request carries no signature.

    const std::string bytes = BodyBytes(request);
    if (bytes.size() % 2 != 0)
        throw RequestError(RequestError::kBadRequest, "the samples are not whole 16-bit values");
    // Two bytes make one sample, so 32,000 bytes are 16,000 samples, or one second. The length is
    // checked before the sample buffer is allocated.
    const std::size_t count = bytes.size() / 2;
    // Raw samples come at the app's sample recorder's rate, 16 kHz.
    if (double(count) > kMaxSamplesSeconds * AudioDecoder::kSampleRate)
        throw RequestError(RequestError::kPayloadTooLarge,
                           "more than " + std::to_string(int(kMaxSamplesSeconds)) + " s of samples");
    received.samples = int64_t(count);
    std::vector<float> sound(count);
    int level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Joins two bytes, low byte first: 0x34 0x12 gives 0x1234, or 4660, and 0xFF 0xFF gives
        // -1. The casts to uint8_t matter where char is signed, as a low byte of 0x80 or more
        // would otherwise extend its sign over the high byte.
        const auto value = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
        // Scales to the range from -1 up to just under 1, since the lowest 16-bit value is -32768
        // and the highest is 32767.
        sound[i] = float(value) / 32768.0F;
        // Keeps the loudest absolute value. It is computed as int because the magnitude of -32768
        // is 32768, which doesn't fit in 16 bits.
        level = std::max(level, std::abs(int(value)));
    }
    const auto identification = library_.Identify(sound);

    // Scored candidates when the sound was recognised; otherwise one item
    // marked as background sound, which the app reads as nothing recognised.
    nlohmann::json items = nlohmann::json::array();
    // Every item carries the same peak level, as that belongs to the whole sound. The score is a
    // percentage with one decimal: a match of 0.98765 arrives as 98.765 and is sent as 98.8.
    const auto item = [&](const std::string& label, const std::string& key, double score) {
        items.push_back({{RecognitionState::kSampleLabelMember, label},
                         {RecognitionState::kSampleKeyMember, key},
                         {RecognitionState::kSampleScoreMember, std::round(score * 10.0) / 10.0},
                         {RecognitionState::kSampleLevelMember, level}});
    };
    if (identification.success) {
        for (std::size_t i = 0; i < identification.candidates.size() && i < kMaxCandidates; ++i) {
            const auto& candidate = identification.candidates[i];
            if (candidate.match <= 0) break;
            item(candidate.name, candidate.key, candidate.match * 100.0);
        }
    } else {
        item(RecognitionState::kSampleBackgroundMarker, "", 0.0);
    }
    const std::string answer = items.dump();
    const int64_t id = store_.AddSamplesRequest(received, answer);
    response.set_content(answer, kJson);
    if (logging_) {
        const auto& best = identification.candidates.empty() ? ReferenceLibrary::Candidate{} : identification.candidates[0];
        Log("samples request " + std::to_string(id) + ": " + (best.key.empty() ? "nothing" : best.key + " " + FormatMatch(best.match)) +
            (identification.success ? ", recognised" : ", not recognised"));
    }
}

// Reads and checks the report, stores it and answers with a fixed text. The record's id appears
// only in the log.
void RecognitionServer::Report(const httplib::Request& request, httplib::Response& response) {
    const auto& f = report_;
    ServiceStore::Report received;
    received.installation = f.Text(request, kRInstallation);
    received.email = f.Text(request, kREmail);
    received.context = f.Text(request, kRContext);
    received.upload = f.Integer(request, kRUpload);
    received.names = f.Text(request, kRNames);
    received.plays = f.Integer(request, kRPlays);
    received.chosen = f.Flag(request, kRChosen);
    // The app signs the installation id as it escapes it into the URL.
    CheckSignature(CompositeFormat::EscapeQueryValue(received.installation) + received.email + received.context,
                   f.Text(request, kRSignature));
    const int64_t id = store_.AddReport(received);
    response.set_content(RecognitionState::kReportAcceptedText, kText);
    if (logging_) Log("report " + std::to_string(id) + " accepted: " + received.names);
}

// The id sent by the app goes to the store separately from the spotting's own fields. The answer
// returns the id the store gives back, which is the one the app needs for later changes or
// deletion.
void RecognitionServer::SaveSpotting(const httplib::Request& request, httplib::Response& response) {
    const auto& f = save_;
    ServiceStore::Spotting spotting;
    spotting.userKey = f.Text(request, kVUser);
    spotting.email = f.Text(request, kVEmail);
    spotting.installation = f.Text(request, kVInstallation);
    spotting.result = f.Text(request, kVResult);
    spotting.description = f.Text(request, kVDescription);
    spotting.birdKey = f.Text(request, kVBird);
    spotting.time = f.Text(request, kVTime);
    const std::string serverId = f.Text(request, kVServerId);
    CheckSignature(spotting.userKey + spotting.installation + spotting.result + spotting.time,
                   f.Text(request, kVSignature));
    std::string id;
    // Only the ownership refusal becomes a forbidden answer; other store exceptions go on through
    // the route wrapper.
    try {
        id = store_.SaveSpotting(serverId, spotting);
    } catch (const ServiceStore::NotOwner& error) {
        throw RequestError(RequestError::kForbidden, std::string(error.what()) + ": only that installation may change it");
    }
    response.set_content(
        nlohmann::json{{SpottingManager::kAnswerIdKey, id}, {SpottingManager::kAnswerStatusKey, kSavedStatus}}.dump(),
        kJson);
    if (logging_) Log("spotting " + id + " saved: " + (spotting.birdKey.empty() ? "no bird" : spotting.birdKey));
}

// Signs fewer fields than saving does: user, installation and time, in that order. The
// installation is also what the store is given to decide whether the spotting may be deleted.
void RecognitionServer::DeleteSpotting(const httplib::Request& request, httplib::Response& response) {
    const auto& f = delete_;
    const std::string user = f.Text(request, kDUser);
    f.Text(request, kDEmail);
    const std::string installation = f.Text(request, kDInstallation);
    const std::string serverId = f.Text(request, kDServerId);
    const std::string time = f.Text(request, kDTime);
    CheckSignature(user + installation + time, f.Text(request, kDSignature));
    bool deleted = false;
    try {
        deleted = store_.DeleteSpotting(serverId, installation);
    } catch (const ServiceStore::NotOwner& error) {
        throw RequestError(RequestError::kForbidden, std::string(error.what()) + ": only that installation may delete it");
    }
    // A spotting that isn't found is still a normal answer with its own status text, not an HTTP
    // error, so the app can tell it from a refused request.
    response.set_content(
        nlohmann::json{{SpottingManager::kAnswerStatusKey, deleted ? kDeletedStatus : kNotFoundStatus}}.dump(), kJson);
    if (logging_) Log("spotting " + (serverId.empty() ? "(never saved)" : serverId) + (deleted ? " deleted" : " not found"));
}

// Needs no arguments or signature. All three totals come from one call to the store, and the
// number of birds comes from the library.
void RecognitionServer::Status(const httplib::Request&, httplib::Response& response) {
    const auto counts = store_.Count();
    response.set_content(nlohmann::json{{"Status", "Running"},
                                        {"Birds", library_.Size()},
                                        {"Recognitions", counts.recognitions},
                                        {"Spottings", counts.spottings},
                                        {"Reports", counts.reports}}
                             .dump(),
                         kJson);
}

}  // namespace recognition_service
