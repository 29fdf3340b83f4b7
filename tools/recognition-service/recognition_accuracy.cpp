// Accuracy of the local recognition service over the whole catalogue.
//   recognition-accuracy [--resources DIR] [--seconds N]
// Every bird's reference song is played as the microphone of the app's own
// recorder (16 kHz mono AAC in MPEG-4, as a recorder slot records it), all
// birds at once in real time, and each recording is recognised as the service
// recognises an upload. Prints one row per bird and a summary.
#include "AudioDecoder.h"
#include "ReferenceLibrary.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"
#include "platform/LaunchOptions.h"
#include "platform/audio/AudioDevices.h"
#include "recognition/SoundRecorder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace recognition_service;
using Clock = std::chrono::steady_clock;

// Converts to a floating-point count, so fractions survive: 1,500 microseconds gives 1.5, where an
// integer millisecond cast would give 1.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Reads in binary mode, byte for byte, so the recording reaches the decoder unchanged. A file that
// cannot be opened yields an empty string, not an exception.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 12.0;
    platform::LaunchOptions options;
    // An option given last without its value matches neither branch and ends in the usage text
    // with exit code 2, as an unknown option does.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--resources" && i + 1 < argc) {
            options.resources = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::stod(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--resources DIR] [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    // Must come before the catalogue is loaded and the songs are looked up, or --resources would
    // come too late for them.
    platform::LaunchOptions::SetCurrent(options);

    try {
        const auto loadStart = Clock::now();
        const auto library = ReferenceLibrary::LoadCatalogue();
        std::printf("%zu reference songs fingerprinted in %.0f ms\n", library.Size(),
                    Milliseconds(Clock::now() - loadStart));

        // The process id in the name keeps runs going on at the same time out of each other's
        // recordings.
        const fs::path folder = fs::temp_directory_path() / ("recognition-accuracy-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        platform::audio::AudioRecorderSettings settings;
        settings.format = platform::audio::AudioRecorderSettings::Format::Mpeg4Aac;
        // Rate and channels come from the app recorder's own constants, so a change there carries
        // over to this measurement.
        settings.sampleRate = recognition::SoundRecorder::kSampleRate;
        settings.channels = recognition::SoundRecorder::kChannels;
        settings.quality = platform::audio::AudioRecorderSettings::Quality::High;

        // Runs parallel to library.References(): each pass adds one recorder or throws, so index i
        // means the same bird in both when the results are scored.
        std::vector<std::shared_ptr<platform::audio::AudioRecorder>> recorders;
        for (const auto& reference : library.References()) {
            const auto& bird = *core::BirdDatabase::Instance().GetBird(reference.key);
            const auto song = platform::Files::Resource(*bird.Sounds()->front().FileName);
            std::string error;
            // Each bird gets its own device set, with its song file as the microphone, so the
            // recordings can overlap without mixing.
            const auto devices = platform::audio::AudioDevices::Load(platform::audio::Microphone::FromFile(song.string()),
                                                                     platform::audio::AudioDevices::Output::Silent);
            auto recorder = devices->CreateRecorder((folder / (reference.key + ".m4a")).string(), settings, error);
            if (!recorder || !recorder->Prepare()) throw std::runtime_error("cannot record " + reference.key + ": " + error);
            recorders.push_back(std::move(recorder));
        }
        std::printf("recording %zu songs for %.0f s through the app's AAC recorder...\n", recorders.size(), seconds);
        // Everything was prepared above, so this loop only starts the recorders. One shared wait
        // then serves them all: 50 songs at 12 s take about 12 s, not 600.
        for (auto& recorder : recorders) recorder->Record();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        for (auto& recorder : recorders) recorder->Stop();

        std::printf("\n%-28s %-28s %6s %-28s %6s %5s %7s %8s\n", "bird", "recognised as", "match", "runner-up",
                    "match", "lead", "Success", "time ms");
        int right = 0, wrong = 0, unsure = 0;
        double totalMs = 0;
        for (std::size_t i = 0; i < recorders.size(); ++i) {
            const std::string& key = library.References()[i].key;
            const std::string bytes = ReadAll(recorders[i]->Path());
            // The clock starts after the file is read, so the time covers decoding and matching
            // but not disk access.
            const auto start = Clock::now();
            const auto samples = AudioDecoder::Decode(bytes, 60.0);
            const auto identification = library.Identify(samples);
            const double ms = Milliseconds(Clock::now() - start);
            totalMs += ms;
            // The first two candidates are taken as best match and runner-up, so the library must
            // return at least two.
            const auto& best = identification.candidates.at(0);
            const auto& second = identification.candidates.at(1);
            const bool correct = best.key == key;
            // Success is tested first: a correct best match without it still counts as not
            // recognised. The row's "wrong bird" mark looks only at the key, so a marked row need
            // not add to the wrong count.
            if (!identification.success) ++unsure;
            else if (correct) ++right;
            else ++wrong;
            std::printf("%-28s %-28s %6.3f %-28s %6.3f %5.2f %7s %8.1f%s\n", key.c_str(), best.key.c_str(), best.match,
                        second.key.c_str(), second.match, best.match - second.match,
                        identification.success ? "yes" : "no", ms, correct ? "" : "  <- wrong bird");
        }
        const auto n = double(recorders.size());
        // The percentage is of all songs, unrecognised ones included: 36 right, 1 wrong and 3
        // unsure out of 40 print 90.0 %.
        std::printf("\n%zu songs, %.1f s each: recognised right %d (%.1f %%), wrong %d, not recognised %d; "
                    "mean decode + match %.1f ms per upload\n",
                    recorders.size(), seconds, right, 100.0 * right / n, wrong, unsure, totalMs / n);
        fs::remove_all(folder);
        // Only a confident wrong answer fails the run; unrecognised songs leave the exit code at
        // 0. Exceptions also exit with 1, but print a message on stderr.
        return wrong == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "recognition-accuracy: %s\n", error.what());
        return 1;
    }
}
