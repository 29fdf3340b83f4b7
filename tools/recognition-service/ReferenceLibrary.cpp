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

ReferenceLibrary ReferenceLibrary::LoadCatalogue(unsigned threads, const std::function<bool(const std::string& key)>& wanted) {
    struct Job {
        std::string key, name;
        std::filesystem::path path;
    };
    std::vector<Job> jobs;
    for (const auto& bird : core::BirdDatabase::Instance().Collection.Birds()) {
        if (!bird || !bird->Key() || !bird->Sounds() || bird->Sounds()->empty()) continue;
        const auto& file = bird->Sounds()->front().FileName;
        if (!file || (wanted && !wanted(*bird->Key()))) continue;
        jobs.push_back({*bird->Key(), bird->Name().value_or(*bird->Key()), platform::Files::Resource(*file)});
    }

    std::vector<Reference> made(jobs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            try {
                const auto samples = AudioDecoder::DecodeFile(jobs[i].path, kMaxReferenceSeconds);
                made[i] = {jobs[i].key, jobs[i].name,
                           std::make_unique<SoundFingerprint>(samples, SoundFingerprint::Bandwidth::AsHeardAndNarrowed)};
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
    const Fft fft(SoundFingerprint::ComparisonSize(
        longestFrames_, SoundFingerprint::FramesOf(std::size_t(kPreparedSeconds * SoundFingerprint::kSampleRate))));
    for (const auto& reference : references_) {
        reference.fingerprint->PrepareFor(fft);
        reference.fingerprint->Freeze();
    }
}

ReferenceLibrary::Identification ReferenceLibrary::Identify(std::span<const float> samples) const {
    const auto compared = std::min(samples.size(), std::size_t(kMaxComparedSeconds * SoundFingerprint::kSampleRate));
    const SoundFingerprint sound(samples.first(compared));
    const Fft fft(SoundFingerprint::ComparisonSize(longestFrames_, sound.Frames()));

    Identification identification;
    auto& all = identification.candidates;
    all.reserve(references_.size());
    std::vector<const SoundFingerprint*> prints(references_.size());
    std::vector<int> shifts(references_.size());
    for (std::size_t i = 0; i < references_.size(); ++i) {
        const auto& reference = *references_[i].fingerprint;
        prints[i] = sound.Narrow() ? &reference.Narrowed() : &reference;
        const auto comparison = SoundFingerprint::Compare(*prints[i], sound, fft);
        shifts[i] = comparison.shift;
        all.push_back({references_[i].key, references_[i].name, std::clamp(comparison.similarity, 0.0, 1.0)});
    }
    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return all[a].match > all[b].match; });
    if (all.size() < 2) return identification;

    std::vector<const SoundFingerprint*> heard;
    std::vector<int> heardShifts;
    for (std::size_t rank = 0; rank < order.size() && all[order[rank]].match >= kHeardMatch; ++rank) {
        heard.push_back(prints[order[rank]]);
        heardShifts.push_back(shifts[order[rank]]);
    }
    const auto explained = SoundFingerprint::Explained(heard, heardShifts, sound);
    std::size_t first = 0;
    for (std::size_t rank = 0; rank < explained.size(); ++rank) {
        all[order[rank]].explained = explained[rank];
        if (explained[rank] > explained[first]) first = rank;
    }

    const double answer = all[order[first]].match;
    double sum = 0, squares = 0, explainedRunnerUp = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        if (rank == first) continue;
        sum += all[order[rank]].match;
        squares += all[order[rank]].match * all[order[rank]].match;
        if (rank < explained.size()) explainedRunnerUp = std::max(explainedRunnerUp, explained[rank]);
    }
    const double others = double(order.size() - 1);
    const double spread = std::sqrt(std::max(squares / others - (sum / others) * (sum / others), 1e-12));
    const bool ahead = first == 0 ? answer - all[order[1]].match >= kMinLead
                                  : explained[first] >= kExplainedLead * explainedRunnerUp;
    identification.success = (answer - sum / others) / spread >= kMinStandOut && answer >= kMinMatch && ahead;
    std::rotate(order.begin(), order.begin() + std::ptrdiff_t(first), order.begin() + std::ptrdiff_t(first) + 1);
    std::vector<Candidate> sorted;
    sorted.reserve(all.size());
    for (const std::size_t i : order) sorted.push_back(std::move(all[i]));
    all = std::move(sorted);
    return identification;
}

}  // namespace recognition_service
