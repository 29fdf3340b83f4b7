#include "ReferenceLibrary.h"

#include "AudioDecoder.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace recognition_service {

namespace {

// A reference sound longer than this is not a catalogue song.
constexpr double kMaxReferenceSeconds = 120.0;

}  // namespace

ReferenceLibrary ReferenceLibrary::LoadCatalogue(unsigned threads) {
    struct Job {
        std::string key, name;
        std::filesystem::path path;
    };
    std::vector<Job> jobs;
    for (const auto& bird : core::BirdDatabase::Instance().Collection.Birds()) {
        if (!bird || !bird->Key() || !bird->Sounds() || bird->Sounds()->empty()) continue;
        const auto& file = bird->Sounds()->front().FileName;
        if (!file) continue;
        jobs.push_back({*bird->Key(), bird->Name().value_or(*bird->Key()), platform::Files::Resource(*file)});
    }

    std::vector<Reference> made(jobs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            try {
                const auto samples = AudioDecoder::DecodeFile(jobs[i].path, kMaxReferenceSeconds);
                made[i] = {jobs[i].key, jobs[i].name, std::make_unique<SoundFingerprint>(samples)};
            } catch (const std::exception& error) {
                std::fprintf(stderr, "recognition-service: %s left out: %s: %s\n", jobs[i].key.c_str(),
                             jobs[i].path.c_str(), error.what());
            }
        }
    };
    if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, unsigned(std::max<std::size_t>(1, jobs.size())));
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    pool.emplace_back(AudioDecoder::Preload);
    work();
    pool.clear();

    std::erase_if(made, [](const Reference& reference) { return !reference.fingerprint; });
    return ReferenceLibrary(std::move(made));
}

ReferenceLibrary::ReferenceLibrary(std::vector<Reference> references) : references_(std::move(references)) {
    for (const auto& reference : references_)
        longestFrames_ = std::max(longestFrames_, reference.fingerprint->Frames());
    const auto frames = [](double seconds) { return int(seconds * SoundFingerprint::kSampleRate / SoundFingerprint::kHop); };
    const std::size_t smallest = SoundFingerprint::ComparisonSize(longestFrames_, frames(kPreparedShortestSeconds));
    const std::size_t largest = SoundFingerprint::ComparisonSize(longestFrames_, frames(kPreparedLongestSeconds));
    for (std::size_t size = smallest; size <= largest; size *= 2) {
        const Fft fft(size);
        for (const auto& reference : references_) reference.fingerprint->PrepareFor(fft);
    }
}

ReferenceLibrary::Identification ReferenceLibrary::Identify(std::span<const float> samples) const {
    const auto compared = std::min(samples.size(), std::size_t(kMaxComparedSeconds * SoundFingerprint::kSampleRate));
    const SoundFingerprint sound(samples.first(compared));
    const Fft fft(SoundFingerprint::ComparisonSize(longestFrames_, sound.Frames()));

    Identification identification;
    identification.candidates.reserve(references_.size());
    for (const auto& reference : references_) {
        const double match = SoundFingerprint::Similarity(*reference.fingerprint, sound, fft);
        identification.candidates.push_back({reference.key, reference.name, std::clamp(match, 0.0, 1.0)});
    }
    std::stable_sort(identification.candidates.begin(), identification.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.match > b.match; });
    const auto& all = identification.candidates;
    if (!all.empty()) {
        const double runnerUp = all.size() > 1 ? all[1].match : 0.0;
        identification.success = all[0].match >= kMinMatch && all[0].match - runnerUp >= kMinLead;
    }
    return identification;
}

}  // namespace recognition_service
