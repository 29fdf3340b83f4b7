/*
 * Tests the recognition service inside the test process: a RecognitionServer on a loopback port
 * with its own thread, a ServiceStore in a temporary SQLite file and a ReferenceLibrary shared by
 * the tests of a suite. Start builds store and server, binds, runs the thread and points the app's
 * launch options at the port; Stop takes server and store down again. Requests arrive through the
 * app's own classes, through hand-built signed targets, or as raw bytes on a socket, and many
 * tests then look into the store. Some accuracy tests skip HTTP and ask the library directly. A
 * changed limits_ counts from the next Restart.
 */
#include "AccuracyClips.h"
#include "AudioDecoder.h"
#include "RecognitionServer.h"
#include "ReferenceLibrary.h"
#include "ServiceStore.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/Spotting.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/Base64.h"
#include "core/support/CompositeFormat.h"
#include "core/support/HashHelper.h"
#include "core/web/ServerStatusService.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "platform/Platform.h"
#include "platform/dispatch/Wait.h"
#include "recognition/RecognitionState.h"
#include "support/AudioFiles.h"
#include "support/SongClip.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace recognition_service {
namespace {

using core::CompositeFormat;
using core::SpottingManager;
using platform::dispatch::Wait;
using recognition::RecognitionState;

// Space, '&' and '+' have a meaning of their own in a query, so a value sent without escaping
// would arrive changed and no longer fit its signature.
constexpr const char* kInstallation = "0f1e2d3c-install+id";
constexpr const char* kUserKey = "user key&1";
constexpr const char* kEmail = "amsel+test@example.org";
constexpr const char* kSession = "2024-05-01 10:00:00";
constexpr const char* kTime = "2024-05-01 10:01:00";

std::filesystem::path SongOf(const std::string& key) {
    const auto bird = core::BirdDatabase::Instance().GetBird(key);
    return platform::Files::Resource(*bird->Sounds()->front().FileName);
}

// The format with each {n} replaced by argument n, escaped as the app escapes it.
std::string Target(const std::string& format, const std::vector<std::string>& arguments) {
    std::string target = "/" + format;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string place = "{" + std::to_string(i) + "}";
        // Fills one occurrence for each argument, in rising order. A format with fewer places than
        // arguments makes replace throw, because find then gives npos.
        target.replace(target.find(place), place.size(), CompositeFormat::EscapeQueryValue(arguments[i]));
    }
    return target;
}

// The values must stand in the order of the format's places. Latitude is not part of the signed
// text, so a bad one can be sent with a signature that still fits.
std::string RecognitionTarget(const std::string& signature, const std::string& latitude = "48.2") {
    return Target(RecognitionState::kRecognitionFormat,
                  {latitude, "11.6", RecognitionState::kClientText, kSession, "3", "0", kInstallation, "1.0.0",
                   RecognitionState::kChannelText, signature});
}
// Hashes session, installation and channel joined without separators and unescaped; the same three
// values must go into RecognitionTarget.
std::string RecognitionSignature() {
    return core::HashHelper::ShortHash(std::string(kSession) + kInstallation + RecognitionState::kChannelText);
}

std::string ReportTarget(const std::string& signature, const std::string& chosen = "True") {
    return Target(std::string(RecognitionState::kReportPath) + RecognitionState::kReportQuery,
                  {kInstallation, kEmail, "", "3", "Blackbird", "2", chosen, signature});
}
// Unlike the other signed texts, this one takes the installation in its escaped form, with the
// e-mail address added as it is.
std::string ReportSignature() {
    return core::HashHelper::ShortHash(CompositeFormat::EscapeQueryValue(kInstallation) + kEmail);
}

// The empty value is the place of the server id, so this asks for a new spotting; "7" and kTime
// have to match the text hashed in SaveSignature.
std::string SaveTarget(const std::string& signature) {
    return Target(std::string(SpottingManager::kSavePath) + SpottingManager::kSaveQuery,
                  {kUserKey, kEmail, kInstallation, "7", "by the pond", "common_blackbird", "", kTime, signature});
}
std::string SaveSignature() { return core::HashHelper::ShortHash(std::string(kUserKey) + kInstallation + "7" + kTime); }

std::string DeleteTarget(const std::string& signature) {
    return Target(std::string(SpottingManager::kDeletePath) + SpottingManager::kDeleteQuery,
                  {kUserKey, kEmail, kInstallation, "1", kTime, signature});
}
// The server id "1" sent by DeleteTarget is left out of the hash, so one signature fits any id;
// ownership has to be checked apart from it.
std::string DeleteSignature() { return core::HashHelper::ShortHash(std::string(kUserKey) + kInstallation + kTime); }

// The same requests as another installation sends them, each signed right for it.
constexpr const char* kOtherInstallation = "9a8b7c6d-another-install";
// Description and bird differ from what the ownership test saves first, so a wrongly accepted save
// would show in the store.
std::string SaveTargetOf(const std::string& installation, const std::string& serverId) {
    return Target(std::string(SpottingManager::kSavePath) + SpottingManager::kSaveQuery,
                  {kUserKey, kEmail, installation, "7", "not yours", "eurasian_wren", serverId, kTime,
                   core::HashHelper::ShortHash(std::string(kUserKey) + installation + "7" + kTime)});
}
std::string DeleteTargetOf(const std::string& installation, const std::string& serverId) {
    return Target(std::string(SpottingManager::kDeletePath) + SpottingManager::kDeleteQuery,
                  {kUserKey, kEmail, installation, serverId, kTime,
                   core::HashHelper::ShortHash(std::string(kUserKey) + installation + kTime)});
}

std::string SamplesTarget() {
    return Target(std::string(RecognitionState::kSamplesPath) + RecognitionState::kSamplesQuery,
                  {"48.2", "11.6", RecognitionState::kClientText, "3", "0", kInstallation, "1.0.0",
                   RecognitionState::kChannelText});
}

// A signature made with a key other than the one in Info.json.
std::string ForeignSignature(const std::string& text) {
    // First six hex digits of an MD5 over the text and a different key, so the text is right and
    // the key alone is wrong.
    return core::HashHelper::Md5Hex(text + "not-the-signing-key").substr(0, 6);
}

std::string JsonString(const std::string& text) { return "\"" + text + "\""; }

// The service on a free port with its SQLite file in a fresh folder, and the
// app pointed at it as `--service` points it. The catalogue's fingerprints are
// made once per test program.
class RecognitionServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = new ReferenceLibrary(ReferenceLibrary::LoadCatalogue()); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    // Clears what an earlier test left in the app's singletons, then gives the app the user key,
    // e-mail and installation that the hand-built targets use, so both kinds of request come from
    // one owner.
    RecognitionServiceTest() {
        ResetApp();
        Start();
        auto& settings = core::UserSettings::Instance();
        settings.SetUserKey(kUserKey);
        settings.SetEmail(kEmail);
        settings.SetUniqueId(kInstallation);
    }
    ~RecognitionServiceTest() override {
        Stop();
        ResetApp();
        platform::LaunchOptions::SetCurrent({});
        platform::Platform::Instance().Reset();
    }

    static void ResetApp() {
        RecognitionState::ResetForTest();
        core::UserSettings::ResetForTest();
        core::SettingsStore::ResetForTest();
    }

    // Bind returns the real port for the 0 asked, so it must come before the launch options are
    // built from port_. The store opens the same file each time, which lets data outlive a
    // Restart.
    void Start() {
        store_ = std::make_unique<ServiceStore>(documents_.Path() / "service.sqlite");
        server_ = std::make_unique<RecognitionServer>(*library_, *store_, limits_);
        server_->SetLogging(false);
        port_ = server_->Bind(0);
        // The thread gets the plain pointer, so server_ may be reset only after the thread has
        // been joined.
        thread_ = std::thread([server = server_.get()] { server->Run(); });
        platform::LaunchOptions options;
        options.service = "http://127.0.0.1:" + std::to_string(port_) + "/";
        platform::LaunchOptions::SetCurrent(options);
        platform::Platform::Instance().Install(platform::Bundle::CreateDefault());
    }
    // Run has to return before join can, hence Stop comes first; the server goes before the store
    // it was built on.
    void Stop() {
        server_->Stop();
        thread_.join();
        server_.reset();
        store_.reset();
    }
    // Takes up a changed limits_ and reads the data back from disk. port_ and store_ are set anew,
    // so a test must not hold on to their old values.
    void Restart() {
        Stop();
        Start();
    }

    httplib::Result Get(const std::string& target) { return Client().Get(target.c_str()); }
    httplib::Result Post(const std::string& target, const std::string& body) {
        return Client().Post(target.c_str(), body, "application/json");
    }
    // Sanitized builds on a busy machine handle a large upload far slower than
    // the client library's 5-second default allows.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(120));
        client.set_write_timeout(std::chrono::seconds(120));
        return client;
    }

    static ReferenceLibrary* library_;
    HttpServer::Limits limits_;
    TempDocumentsFolder documents_;
    std::unique_ptr<ServiceStore> store_;
    std::unique_ptr<RecognitionServer> server_;
    std::thread thread_;
    int port_ = 0;
    // Bound before the constructor body calls ResetApp, so it relies on ResetForTest keeping the
    // same object.
    RecognitionState& state_ = RecognitionState::Instance();
};

ReferenceLibrary* RecognitionServiceTest::library_ = nullptr;

// Requests whose answers do not depend on the catalogue's songs: no fingerprints needed.
class ServiceRequestTest : public RecognitionServiceTest {
protected:
    // Hides the base's hook, as GoogleTest picks it by the fixture's class; the inherited teardown
    // deletes this empty library as it does the full one.
    static void SetUpTestSuite() { library_ = new ReferenceLibrary({}); }
};

TEST_F(RecognitionServiceTest, ACatalogueSongRecordedAsTheAppRecordsItIsRecognisedAsItsBird) {
    // From the song's start, and from the middle of a loop, as a recording slot may begin.
    const struct {
        const char* bird;
        double offset;
    } cases[] = {{"european_robin", 0.0}, {"tawny_owl", 2.7}};
    for (const auto& c : cases) {
        // RequestRecognition takes the encoded clip as Base64 text; this one lasts 12 seconds and
        // starts at the offset, in seconds, within the song.
        const std::string upload = core::Base64::Encode(SongClip::Aac(SongOf(c.bird), 12.0, c.offset));

        EXPECT_TRUE(Wait(state_.RequestRecognition(upload, 48.2, 11.6, 3, kInstallation, kSession))) << c.bird;

        const auto result = state_.Result();
        ASSERT_TRUE(result->BestMatch()) << c.bird;
        EXPECT_EQ(result->BestMatch()->BirdKey(), c.bird);
        EXPECT_TRUE(result->Success());
        EXPECT_GT(result->BestMatch()->Match(), 0.8F);
        ASSERT_GT(result->Matches()->size(), 1U);
        EXPECT_LT((*result->Matches())[1]->Match(), result->BestMatch()->Match());
    }
    EXPECT_EQ(store_->Count().recognitions, 2);
}

TEST_F(RecognitionServiceTest, SoundThatIsNoCatalogueSongIsNotRecognised) {
    const auto tone = documents_.Path() / "tone.ogg";
    AudioFiles::WriteOggTone(tone, std::chrono::seconds(12));
    // Two kinds of sound without a song: a tone, and 12 × 16000 = 192,000 zero samples, 12 seconds
    // of silence at 16 kHz.
    const std::vector<std::string> uploads = {core::Base64::Encode(SongClip::Aac(tone, 12.0)),
                                              core::Base64::Encode(SongClip::Aac(std::vector<int16_t>(12 * 16000)))};
    // The result from before the requests is kept: a recognition that finds no bird must not
    // replace it, though LastResponse does carry the answer.
    const auto before = state_.Result();
    for (const auto& upload : uploads) {
        EXPECT_FALSE(Wait(state_.RequestRecognition(upload, 48.2, 11.6, 3, kInstallation, kSession)));
        EXPECT_EQ(state_.Result(), before);
        EXPECT_NE(state_.LastResponse()->find("\"Success\":false"), std::string::npos) << *state_.LastResponse();
    }
}

TEST_F(RecognitionServiceTest, ClipsMadeFromTheCatalogueAreHeardAsTheirLoudestBirdAndNoiseAsNoBird) {
    using namespace accuracy_clips;
    const auto song = [](const char* bird, double offset) { return SongClip::Samples(SongOf(bird), 12.0, offset); };
    const struct {
        const char* name;
        std::vector<int16_t> samples;
        const char* bird;    // the answer, or none
        const char* behind;  // never the answer
    } cases[] = {
        {"a cuckoo 6 dB behind a chiffchaff", Mix(song("common_chiffchaff", 5.6), song("common_cuckoo", 3.1), 6.0),
         "common_chiffchaff", "common_cuckoo"},
        {"a wren 6 dB behind a coal tit", Mix(song("coal_tit", 2.1), song("eurasian_wren", 3.1), 6.0), "coal_tit",
         "eurasian_wren"},
        {"a crow 6 dB behind a robin", Mix(song("european_robin", 0.0), song("carrion_crow", 0.0), 6.0), "european_robin",
         "carrion_crow"},
        {"a swallow in white noise as loud", WithNoise(song("barn_swallow", 0.0), 0.0, 1), "barn_swallow", nullptr},
        {"a crow in white noise as loud", WithNoise(song("carrion_crow", 0.0), 0.0, 5), "carrion_crow", nullptr},
        {"a coal tit through 8 kHz sampling", BandLimited(song("coal_tit", 2.1)), "coal_tit", nullptr},
        {"a reed bunting through 8 kHz sampling", BandLimited(song("common_reed_bunting", 0.0)), "common_reed_bunting",
         nullptr},
        {"a song thrush, sung mostly above 4 kHz, through 8 kHz sampling", BandLimited(song("song_thrush", 0.0)),
         "song_thrush", nullptr},
        {"a house martin through 8 kHz sampling, which broad calls match as well", BandLimited(song("house_martin", 5.0)),
         "house_martin", nullptr},
        {"a wren, loudest above 4 kHz, through 8 kHz sampling", BandLimited(song("eurasian_wren", 1.0)), "eurasian_wren",
         nullptr},
        {"white noise", Noise(12.0, 1), nullptr, nullptr},
        {"silence", std::vector<int16_t>(12 * kSampleRate), nullptr, nullptr},
        {"a 1 kHz tone", Tone(12.0, 1000.0), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Encodes to AAC and decodes again before asking, so the losses of the upload format are
        // part of the test, without HTTP.
        const auto heard = library_->Identify(AudioDecoder::Decode(SongClip::Aac(c.samples), 60.0));
        ASSERT_FALSE(heard.candidates.empty()) << c.name;
        const auto& first = heard.candidates.front();
        // Candidates are listed even when nothing fits well enough; success tells whether the
        // first counts as an answer, so it is what decides for noise, tone and silence.
        if (!c.bird) {
            EXPECT_FALSE(heard.success) << c.name << ": " << first.key;
            continue;
        }
        EXPECT_EQ(first.key, c.bird) << c.name;
        // For a mix the louder bird must lead, but success is not required, just that the bird
        // behind is not given as the answer. Where no second bird sings, success is required too.
        if (c.behind) EXPECT_FALSE(heard.success && first.key == c.behind) << c.name;
        else EXPECT_TRUE(heard.success) << c.name << ": " << first.match;
    }
}

// A phone playing a recording into a room: the song faster or slower, at
// another tempo or pitch, echoing, through a small speaker; and a bird singing
// in front of another that matches its own song better than the louder one does.
TEST_F(RecognitionServiceTest, ChangedSongsAndBirdsInFrontOfBetterMatchedOnesAreRecognised) {
    using namespace accuracy_clips;
    // Speed and tempo cases ask for 13 seconds: played 4 % faster, they last 13 / 1.04 = 12.5 s,
    // enough to cut to 12. Starting from 12 s, 11.5 s would remain and resize would fill the end
    // with silence.
    const auto song = [](const char* bird, double offset, double seconds = 12.0) {
        return SongClip::Samples(SongOf(bird), seconds, offset);
    };
    const auto cut = [](std::vector<int16_t> samples) {
        samples.resize(std::size_t(12 * kSampleRate));
        return samples;
    };
    const struct {
        const char* name;
        std::vector<int16_t> samples;
        const char* bird;
    } cases[] = {
        {"a robin played 4 % faster", cut(Speed(song("european_robin", 0.3, 13.0), 1.04)), "european_robin"},
        {"a blackbird played 4 % slower", cut(Speed(song("common_blackbird", 1.2, 13.0), 0.96)), "common_blackbird"},
        {"a chaffinch at 4 % quicker tempo", cut(Tempo(song("common_chaffinch", 2.1, 13.0), 1.04)), "common_chaffinch"},
        {"a wren at 4 % slower tempo", cut(Tempo(song("eurasian_wren", 0.7, 13.0), 0.96)), "eurasian_wren"},
        {"a song thrush 4 % higher", Pitch(song("song_thrush", 0.0), 1.04), "song_thrush"},
        {"a great tit 4 % lower", Pitch(song("great_tit", 1.5), 0.96), "great_tit"},
        {"a robin in a room", Reverberated(song("european_robin", 0.0)), "european_robin"},
        {"a chiffchaff through a small speaker", SmallSpeaker(song("common_chiffchaff", 0.0)), "common_chiffchaff"},
        {"a robin with a swift 6 dB behind it", Mix(song("european_robin", 0.3), song("common_swift", 7.3), 6.0),
         "european_robin"},
        {"a long-tailed tit with a swift 6 dB behind it", Mix(song("long_tailed_tit", 1.2), song("common_swift", 7.3), 6.0),
         "long_tailed_tit"},
    };
    for (const auto& c : cases) {
        const auto heard = library_->Identify(AudioDecoder::Decode(SongClip::Aac(c.samples), 60.0));
        ASSERT_FALSE(heard.candidates.empty()) << c.name;
        EXPECT_EQ(heard.candidates.front().key, c.bird) << c.name;
        EXPECT_TRUE(heard.success) << c.name << ": " << heard.candidates.front().match;
    }
}

TEST_F(RecognitionServiceTest, SongsTheLibraryDoesNotHoldAreNoBird) {
    const std::set<std::string> left = {"western_jackdaw", "common_chiffchaff"};
    // The filter keeps the keys for which it returns true. The two birds' songs can still be read
    // from the catalogue but are unknown to this second library, while library_ stays whole.
    const auto without = ReferenceLibrary::LoadCatalogue(0, [&](const std::string& key) { return !left.contains(key); });
    for (const auto& bird : left) {
        const auto heard = without.Identify(AudioDecoder::Decode(SongClip::Aac(SongOf(bird), 12.0), 60.0));
        EXPECT_FALSE(heard.success) << bird << " taken for " << heard.candidates.front().key << " "
                                    << heard.candidates.front().match;
    }
}

TEST_F(RecognitionServiceTest, RawSamplesOfASongNameItsBirdAndSilenceNamesNone) {
    const auto samples = SongClip::Samples(SongOf("common_chaffinch"), 8.0, 0.5);
    EXPECT_TRUE(Wait(state_.RequestRecognitionFromSamples(samples, 48.2, 11.6, 1, kInstallation)));
    ASSERT_FALSE(state_.Result()->Matches()->empty());
    EXPECT_EQ(state_.Result()->Matches()->front()->BirdKey(), "common_chaffinch");

    // 128,000 zero samples, 8 seconds at 16 kHz. The request names no bird yet is counted, so the
    // store shows two.
    EXPECT_FALSE(Wait(state_.RequestRecognitionFromSamples(std::vector<int16_t>(8 * 16000), 48.2, 11.6, 2, kInstallation)));
    EXPECT_EQ(store_->Count().samplesRequests, 2);
}

TEST_F(ServiceRequestTest, AReportIsAcceptedAndTheStatusAddressAnswers) {
    EXPECT_TRUE(Wait(state_.SendReport(kInstallation, "Song Thrush, Amsel ä & co", 2, true)));
    EXPECT_TRUE(state_.ReportSent());
    EXPECT_EQ(store_->Count().reports, 1);

    const auto status = Wait(core::ServerStatusService::Instance().FetchText());
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Running"), std::string::npos);
}

TEST_F(ServiceRequestTest, ASpottingKeepsItsServerIdAcrossSavesAndRestartsUntilDeleted) {
    auto spotting = std::make_shared<core::Spotting>("name", "by the pond & the oak", "common_blackbird", std::nullopt);
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    ASSERT_TRUE(spotting->ServerId());
    const std::string id = *spotting->ServerId();
    EXPECT_TRUE(spotting->Uploaded());

    auto other = std::make_shared<core::Spotting>("name", "another", "eurasian_wren", std::nullopt);
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(other)));
    EXPECT_NE(other->ServerId(), spotting->ServerId());

    // From here on the row can come only from the SQLite file, as the first store and server are
    // gone.
    Restart();
    spotting->SetDescription("by the pond");
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    EXPECT_EQ(spotting->ServerId(), id);
    ASSERT_TRUE(store_->FindSpotting(id));
    EXPECT_EQ(store_->FindSpotting(id)->description, "by the pond");
    EXPECT_EQ(store_->FindSpotting(id)->userKey, kUserKey);

    ASSERT_TRUE(Wait(SpottingManager::SendDeleteRequestAsync(spotting)));
    EXPECT_FALSE(spotting->Uploaded());
    Restart();
    // A deletion marks the row and keeps it, so FindSpotting still finds it after the restart.
    EXPECT_TRUE(store_->FindSpotting(id)->deleted);
    EXPECT_FALSE(store_->FindSpotting(*other->ServerId())->deleted);

    // A deleted id is never handed out again: saving the spotting anew gives it a new one.
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    EXPECT_NE(spotting->ServerId(), id);
    EXPECT_NE(spotting->ServerId(), other->ServerId());
}

TEST_F(ServiceRequestTest, ASpottingIsChangedOrDeletedOnlyByTheInstallationThatSavedIt) {
    auto spotting = std::make_shared<core::Spotting>("name", "by the pond", "common_blackbird", std::nullopt);
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    // An empty id would turn the foreign save below into a new spotting, so the check for 403
    // fails too if none was given.
    const std::string id = spotting->ServerId().value_or("");

    // Both requests carry a valid signature. As a wrong signature also gives 403, the words in the
    // body are what tells the two refusals apart.
    for (const auto& target : {SaveTargetOf(kOtherInstallation, id), DeleteTargetOf(kOtherInstallation, id)}) {
        const auto refused = Get(target);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403) << target;
        EXPECT_NE(refused->body.find("another installation"), std::string::npos) << refused->body;
    }
    const auto kept = store_->FindSpotting(id);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->deleted);
    EXPECT_EQ(kept->description, "by the pond");
    EXPECT_EQ(kept->installation, kInstallation);

    // Its owner still changes and deletes it; another installation's new spotting is its own.
    spotting->SetDescription("by the oak");
    ASSERT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    EXPECT_EQ(store_->FindSpotting(id)->description, "by the oak");
    // With no server id the same foreign installation may create a spotting, so the refusals above
    // hang on the spotting's owner and not on the sender as such.
    const auto fresh = Get(SaveTargetOf(kOtherInstallation, ""));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    ASSERT_TRUE(Wait(SpottingManager::SendDeleteRequestAsync(spotting)));
    EXPECT_TRUE(store_->FindSpotting(id)->deleted);
}

TEST_F(ServiceRequestTest, ARequestSignedWithAnotherKeyIsRefused) {
    // good and bad differ in the signature alone: the wrong one is hashed over the same text as
    // the right one.
    const struct {
        const char* name;
        std::string good, bad;
        bool post;
    } cases[] = {
        {"recognition", RecognitionTarget(RecognitionSignature()),
         RecognitionTarget(ForeignSignature(std::string(kSession) + kInstallation + RecognitionState::kChannelText)),
         true},
        {"report", ReportTarget(ReportSignature()),
         ReportTarget(ForeignSignature(CompositeFormat::EscapeQueryValue(kInstallation) + kEmail)), false},
        {"save", SaveTarget(SaveSignature()),
         SaveTarget(ForeignSignature(std::string(kUserKey) + kInstallation + "7" + kTime)), false},
        {"delete", DeleteTarget(DeleteSignature()),
         DeleteTarget(ForeignSignature(std::string(kUserKey) + kInstallation + kTime)), false},
    };
    // Valid JSON and Base64 that is no sound, so a correctly signed recognition gets as far as
    // decoding and ends in 422.
    const std::string notAudio = JsonString(core::Base64::Encode("not a sound"));
    for (const auto& c : cases) {
        const auto refused = c.post ? Post(c.bad, notAudio) : Get(c.bad);
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->status, 403) << c.name;
        // Signed right, the same request gets past the check (a recognition then fails on its sound).
        const auto passed = c.post ? Post(c.good, notAudio) : Get(c.good);
        ASSERT_TRUE(passed) << c.name;
        EXPECT_EQ(passed->status, c.post ? 422 : 200) << c.name;
    }
    // One report went in with the right signature and one with the wrong; a count of 2 would mean
    // the refused one was stored.
    EXPECT_EQ(store_->Count().reports, 1);
}

TEST_F(ServiceRequestTest, BadRequestsGetAClientErrorThatSaysWhy) {
    const std::string clip = SongClip::Aac(SongOf("blue_tit"), 6.0);
    const std::string signedTarget = RecognitionTarget(RecognitionSignature());
    std::string withoutSession = signedTarget;
    // Cuts from "&session=" to the next '&', for example a=1&session=x&b=2 to a=1&b=2; the search
    // starts at session + 1 to pass over the parameter's own '&'.
    const auto session = withoutSession.find("&session=");
    withoutSession.erase(session, withoutSession.find('&', session + 1) - session);
    // Two cases sit just past a bound: the body is one byte over kMaxBodyBytes, and the samples
    // are two more than kMaxSamplesSeconds × 16,000, at two bytes a sample. The three bytes of
    // "abc" are no whole number of samples.
    const struct {
        const char* name;
        std::string target;
        std::string body;  // POST when given
        int status;
        const char* reason;
    } cases[] = {
        {"missing member", withoutSession, JsonString("QUJD"), 400, "session"},
        {"latitude not a number", RecognitionTarget(RecognitionSignature(), "north"), JsonString("QUJD"), 400, "north"},
        {"body not JSON", signedTarget, "QUJD", 400, "JSON"},
        {"body not a JSON string", signedTarget, R"({"audio": "QUJD"})", 400, "string"},
        {"bad Base64", signedTarget, JsonString("QUJ!"), 400, "Base64"},
        {"Base64 cut short", signedTarget, JsonString("QUJ"), 400, "Base64"},
        {"not a sound", signedTarget, JsonString(core::Base64::Encode("RIFF but not really")), 422, "decoded"},
        {"sound cut in half", signedTarget, JsonString(core::Base64::Encode(clip.substr(0, clip.size() / 2))), 422,
         "decoded"},
        {"body too large", signedTarget, std::string(RecognitionServer::kMaxBodyBytes + 1, 'A'), 413, "large"},
        {"flag not True or False", ReportTarget(ReportSignature(), "yes"), "", 400, "True or False"},
        {"odd sample bytes", SamplesTarget(), JsonString(core::Base64::Encode("abc")), 400, "16-bit"},
        {"too many samples", SamplesTarget(),
         JsonString(core::Base64::Encode(std::string(std::size_t(RecognitionServer::kMaxSamplesSeconds * 16000 + 2) * 2, '\0'))),
         413, "samples"},
        {"unknown address", "/identify/now", "", 404, "no such"},
    };
    for (const auto& c : cases) {
        const auto answer = c.body.empty() ? Get(c.target) : Post(c.target, c.body);
        ASSERT_TRUE(answer) << c.name << ": " << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, c.status) << c.name;
        EXPECT_NE(answer->body.find(c.reason), std::string::npos) << c.name << ": " << answer->body;
    }
    // Still serving, and nothing refused was stored.
    const auto status = Get("/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(store_->Count().recognitions, 0);
}

}  // namespace
}  // namespace recognition_service

namespace recognition_service {
namespace {

// A client that writes whatever bytes it likes, when it likes.
class RawConnection {
public:
    // ASSERT macros cannot be used in a constructor, as they return from the function; ADD_FAILURE
    // marks the test failed and goes on.
    explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "cannot connect";
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // MSG_NOSIGNAL turns writing to a connection the service has closed into a false result, where
    // SIGPIPE would end the test program. A partial send counts as failure too; an empty text
    // counts as sent.
    bool Send(std::string_view bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // What has come back within the wait, and whether the service closed the connection.
    std::string Received(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
        // Waits at most once: after the first bytes the wait drops to zero and the loop takes what
        // is already there. The result is the text gathered since the connection was opened, not
        // this call's part alone.
        for (pollfd ready{fd_, POLLIN, 0}; poll(&ready, 1, int(wait.count())) > 0;) {
            char buffer[4096];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            // 0 is an orderly close by the service, a negative value an error such as a reset;
            // both end the reading.
            if (got <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buffer, std::size_t(got));
            wait = std::chrono::milliseconds(0);
        }
        return received_;
    }
    bool Closed() const { return closed_; }

private:
    int fd_;
    std::string received_;
    bool closed_ = false;
};

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// A memory figure of this process from /proc (VmRSS, VmHWM: the peak since ResetPeakMemory).
std::size_t MemoryBytes(const std::string& field) {
    // Looks for the line beginning with the field, as in "VmRSS:   2048 kB"; stoul skips the
    // blanks and stops at the unit, and 2048 × 1024 gives 2,097,152 bytes. The result is 0 when
    // the field is missing.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1)) * 1024;
    return 0;
}
// Writing 5 to clear_refs sets the peak back to the memory in use now; the temporary stream
// flushes at the end of the statement.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST_F(ServiceRequestTest, EveryRequestBodyIsBoundedHoweverItIsSent) {
    const std::size_t limit = RecognitionServer::kMaxBodyBytes;
    const std::string post = "POST " + RecognitionTarget(RecognitionSignature()) + " HTTP/1.1\r\nHost: x\r\n";
    const std::string chunk(1024 * 1024, 'A');
    char size[32];
    // Chunk sizes are written in hex: 1024 × 1024 bytes give "100000".
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    // FFFFFFFFFF announces 2^40 - 1 bytes, about a terabyte, so the service cannot wait for that
    // chunk to end. The gzip case sends nothing after its head, which holds just 3 of the 20 bytes
    // announced, so it has to be refused without the rest.
    const struct {
        const char* name;
        std::string head;
        std::string repeated;  // sent again and again after the head, up to three times the limit
        const char* status;
    } cases[] = {
        {"chunked, past the limit", post + "Transfer-Encoding: chunked\r\n\r\n", size + chunk + "\r\n", "413"},
        {"one chunk larger than the limit", post + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", chunk, "413"},
        {"a length past the limit", post + "Content-Length: 1000000000\r\n\r\n", chunk, "413"},
        {"gzip", post + "Content-Encoding: gzip\r\nContent-Length: 20\r\n\r\n\x1f\x8b\x08", "", "415"},
        {"deflate, chunked", post + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n", size + chunk + "\r\n",
         "415"},
        {"chunked to an unknown address", "POST /nowhere HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         size + chunk + "\r\n", "404"},
    };
    for (const auto& c : cases) {
        RawConnection connection(port_);
        ASSERT_TRUE(connection.Send(c.head)) << c.name;
        // Bytes still in socket buffers count as sent, so the check below allows twice the limit
        // rather than the limit itself.
        std::size_t sent = 0;
        // Goes on until an answer has come, sending fails or three times the limit is sent.
        // Received() without a wait merely looks, so an early refusal stops the sending.
        while (!c.repeated.empty() && sent < 3 * limit && connection.Received().empty() && connection.Send(c.repeated))
            sent += c.repeated.size();
        const std::string answer = connection.Received(std::chrono::seconds(30));
        EXPECT_NE(StatusLine(answer).find(c.status), std::string::npos) << c.name << ": " << answer;
        // Refused before the body was taken in.
        EXPECT_LT(sent, 2 * limit) << c.name;
    }

    // A chunked body within the limit is taken: this one reaches the sound check.
    RawConnection chunked(port_);
    const std::string body = JsonString(core::Base64::Encode("not a sound"));
    // Splits the body after 5 bytes, so the service must join two chunks; a wrong join would break
    // the JSON or Base64 and give 400 where 422 is expected.
    ASSERT_TRUE(chunked.Send(post + "Transfer-Encoding: chunked\r\n\r\n5\r\n" + body.substr(0, 5) + "\r\n"));
    char rest[32];
    std::snprintf(rest, sizeof rest, "%zx\r\n", body.size() - 5);
    ASSERT_TRUE(chunked.Send(rest + body.substr(5) + "\r\n0\r\n\r\n"));
    EXPECT_NE(StatusLine(chunked.Received(std::chrono::seconds(30))).find("422"), std::string::npos);
}

TEST_F(ServiceRequestTest, ABodyThatIsNotOneJsonStringIsRefusedWithoutBeingBuiltUp) {
    // Nested as deep as the size bound lets it.
    const std::size_t depth = RecognitionServer::kMaxBodyBytes / 2;
    // Half opening and half closing brackets, so the whole text just fits within the size bound
    // and is refused for its form, not for its length.
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    // Each turn adds 5 characters while the text is shorter than the limit less 8, so it ends at
    // least 4 bytes under the bound, with no brace closed.
    const std::string deepObject = [&] {
        std::string text;
        for (std::size_t i = 0; text.size() < RecognitionServer::kMaxBodyBytes - 8; ++i) text += "{\"a\":";
        return text;
    }();
    const struct {
        const char* name;
        std::string target;
        const std::string& body;
        const char* reason;
    } cases[] = {
        {"samples, nested arrays", SamplesTarget(), nested, "string"},
        {"recognition, nested arrays", RecognitionTarget(RecognitionSignature()), nested, "string"},
        {"samples, an object left open", SamplesTarget(), deepObject, "string"},
    };
    for (const auto& c : cases) {
        // The server runs in this process, so its memory is in these figures. The text to send is
        // already counted in before; peak less before is what the request itself adds, and it must
        // stay under 96 MiB.
        const std::size_t before = MemoryBytes("VmRSS");
        ResetPeakMemory();
        const auto answer = Post(c.target, c.body);
        const std::size_t peak = MemoryBytes("VmHWM");
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, 400) << c.name;
        EXPECT_NE(answer->body.find(c.reason), std::string::npos) << c.name << ": " << answer->body;
        // The body and a few copies of it, not a tree of it.
        EXPECT_LT(peak, before + 96 * 1024 * 1024) << c.name;
    }
}

TEST_F(ServiceRequestTest, BodiesInFlightShareOneBoundAndGetItBackWhenGone) {
    // Twice as many largest bodies announced at once as the service holds: the rest are refused at once.
    const std::string head = "POST " + SamplesTarget() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(RecognitionServer::kMaxBodyBytes) + "\r\n\r\n\"";
    // Each sender announces a full-sized body but sends its opening quote alone, so room has to be
    // refused on the announced length, not on bytes received.
    const int announced = 16;
    std::vector<std::unique_ptr<RawConnection>> senders;
    for (int i = 0; i < announced; ++i) {
        senders.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(senders.back()->Send(head));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int refused = 0;
    // An accepted sender has no answer yet: its Received runs out after 100 ms with an empty text
    // and adds 0.
    for (auto& sender : senders)
        refused += StatusLine(sender->Received(std::chrono::milliseconds(100))).find("503") != std::string::npos;
    // Of 16 senders at least 8 must be refused and at least one let in; refusing the lot would
    // also pass the first check.
    EXPECT_GE(refused, announced / 2);
    EXPECT_LT(refused, announced);

    // Senders that leave give their share back.
    senders.clear();
    const std::string samples = JsonString(core::Base64::Encode(std::string(16000 * 2, '\0')));
    // The service notices the closed connections in its own time, so a refusal is borne for up to
    // 50 tries 100 ms apart, about 5 seconds.
    for (int i = 0; i < 50; ++i) {
        const auto answer = Post(SamplesTarget(), samples);
        ASSERT_TRUE(answer);
        if (answer->status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Asked once more, so the final check has an answer of its own even when the tries ran out.
    const auto answer = Post(SamplesTarget(), samples);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
}

TEST_F(ServiceRequestTest, AtCapacityANewClientTakesThePlaceOfOneThatWaits) {
    limits_.maxConnections = 40;
    Restart();
    // More connections than the service keeps, each with one byte of a request.
    std::vector<std::unique_ptr<RawConnection>> waiting;
    // 60 connections against 40 places. The single byte makes each an unfinished request and not
    // an idle connection.
    for (int i = 0; i < 60; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(waiting.back()->Send("G"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int round = 0; round < 3; ++round) {
        httplib::Client client("127.0.0.1", port_);
        // A short timeout, so a place must be made promptly for the new client; the three rounds
        // show that this works repeatedly.
        client.set_connection_timeout(std::chrono::seconds(1));
        client.set_read_timeout(std::chrono::seconds(1));
        const auto status = client.Get("/status");
        ASSERT_TRUE(status) << "round " << round << ": " << httplib::to_string(status.error());
        EXPECT_EQ(status->status, 200);
    }
}

TEST_F(ServiceRequestTest, ConnectionsThatTrickleOrIdleHoldNoWorkerAndSlowRequestsAreCutOff) {
    // Time a request may take to arrive; the loop below runs for 2.5 seconds so that it has passed
    // before the answers are read.
    limits_.arrival = std::chrono::milliseconds(1500);
    Restart();
    const std::string head = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char* name;
        std::string first;  // sent at once; then one byte of `head` every 100 ms
        bool trickles;
        const char* lastStatus;  // of the last answer on the connection once the arrival time is over
    } cases[] = {
        {"a head one byte at a time", "", true, "408"},
        {"a body that never comes",
         "POST " + RecognitionTarget(RecognitionSignature()) + " HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{", false, "408"},
        {"kept alive after an answer", head, false, "200"},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 16; ++i) {
            slow.push_back(std::make_unique<RawConnection>(port_));
            ASSERT_TRUE(slow.back()->Send(c.first)) << c.name;
        }
        const auto start = std::chrono::steady_clock::now();
        // The head has 33 bytes, so at one every 100 ms it would need 3.3 seconds: it is still
        // incomplete when 1.5 seconds are over. A limit on the gaps between bytes would not catch
        // this sender.
        for (std::size_t byte = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500); ++byte) {
            if (c.trickles)
                for (auto& connection : slow) connection->Send(head.substr(byte % head.size(), 1));
            // About 300 ms in, the 16 connections are still within their time. With a timeout of 1
            // second the answer must come by about 1.3 seconds, before the 1.5 are over, so it
            // cannot be owed to the slow ones being cut off.
            if (byte == 3) {
                // Others are answered meanwhile.
                httplib::Client client("127.0.0.1", port_);
                client.set_read_timeout(std::chrono::seconds(1));
                const auto status = client.Get("/status");
                ASSERT_TRUE(status) << c.name;
                EXPECT_EQ(status->status, 200) << c.name;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto& connection : slow) {
            const std::string answer = connection->Received(std::chrono::seconds(5));
            // The last status line counts, because a connection may carry more than one answer;
            // the three digits follow the 9 characters of "HTTP/1.1 ". A kept-alive connection
            // must end on its 200, so idling brings no 408.
            const auto last = answer.rfind("HTTP/1.1 ");
            ASSERT_NE(last, std::string::npos) << c.name;
            EXPECT_EQ(answer.substr(last + 9, 3), c.lastStatus) << c.name << ": " << answer;
        }
    }
}

}  // namespace
}  // namespace recognition_service
