#include "ReferenceLibrary.h"

#include "AudioDecoder.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>

namespace recognition_service {

namespace {

// A reference sound longer than this is not a catalogue song.
constexpr double kMaxReferenceSeconds = 120.0;

// The ways a sound is undone besides as it is heard: a recording played up
// to 4 % faster or slower (speed: tempo and pitch alike), or a song sung at
// another tempo or pitch.
constexpr std::array kChangeFactors = {0.98, 1.02, 0.96, 1.04};
// How many of the best-matching songs try them, and how much closer one must
// come for the sound to be taken as changed: a match higher by
// kChangeLead, and what it lacked of a full match down to kChangeMismatch of it.
constexpr std::size_t kChangeCandidates = 4;
constexpr double kChangeLead = 0.03;
constexpr double kChangeMismatch = 0.7;
// The song is looked for within this many frames of where it lay unchanged.
constexpr int kChangeReach = 24;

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
    const auto kept = samples.first(compared);
    auto sound = std::make_unique<const SoundFingerprint>(kept);
    const Fft fft(SoundFingerprint::ComparisonSize(longestFrames_, sound->Frames()));

    std::vector<const SoundFingerprint*> prints(references_.size());
    for (std::size_t i = 0; i < references_.size(); ++i) {
        const auto& reference = *references_[i].fingerprint;
        prints[i] = sound->Narrow() ? &reference.Narrowed() : &reference;
    }
    std::vector<SoundFingerprint::Comparison> comparisons(references_.size());
    for (std::size_t i = 0; i < references_.size(); ++i) comparisons[i] = SoundFingerprint::Compare(*prints[i], *sound, fft);

    // A song played at another speed, tempo or pitch matches itself less the
    // further it is changed. The songs that matched best are compared with the
    // sound as it would be unchanged in each of a few ways; the sound is one
    // recording, so when one way brings a song clearly closer, every song is
    // compared with the sound heard that way.
    if (references_.size() > 1) {
        std::vector<std::size_t> best(references_.size());
        for (std::size_t i = 0; i < best.size(); ++i) best[i] = i;
        const auto top = std::min(best.size(), kChangeCandidates);
        std::partial_sort(best.begin(), best.begin() + std::ptrdiff_t(top), best.end(),
                          [&](std::size_t a, std::size_t b) { return comparisons[a].similarity > comparisons[b].similarity; });
        // Chance lifts some match a little in one of the ways; a song truly
        // heard changed gets back a good part of what it lacked of a full match.
        const double unchanged = comparisons[best[0]].similarity;
        double closest = std::max(unchanged + kChangeLead, 1.0 - kChangeMismatch * (1.0 - unchanged));
        std::unique_ptr<const SoundFingerprint> changed;
        const auto tryChange = [&](const SoundFingerprint::Spectrogram& spectrogram, double tempo, double pitch) {
            auto candidate = std::make_unique<const SoundFingerprint>(spectrogram, pitch);
            if (candidate->Narrow() != sound->Narrow()) return;
            double similarity = 0;
            for (std::size_t rank = 0; rank < top; ++rank) {
                // Near where the song lay unchanged, its middle kept in place.
                const int shift = comparisons[best[rank]].shift;
                const int middle = (std::max(0, shift) + std::min(sound->Frames(), prints[best[rank]]->Frames() + shift)) / 2;
                const int around = shift + int(std::lround(middle * (tempo - 1.0)));
                similarity = std::max(
                    similarity, SoundFingerprint::CompareNear(*prints[best[rank]], *candidate, around, kChangeReach).similarity);
            }
            if (similarity > closest) {
                closest = similarity;
                changed = std::move(candidate);
            }
        };
        {
            const SoundFingerprint::Spectrogram asHeard(kept, 1.0);
            for (const double pitch : kChangeFactors) tryChange(asHeard, 1.0, pitch);
        }
        for (const double tempo : kChangeFactors) {
            // Never more frames than the sound unchanged, so that comparisons keep their prepared size.
            const double hop = double(SoundFingerprint::kHop) / tempo;
            const auto length = std::min(kept.size(), std::size_t(double(std::max(0, sound->Frames() - 1)) * hop) +
                                                          SoundFingerprint::kFrameSize);
            const SoundFingerprint::Spectrogram spectrogram(kept.first(length), tempo);
            tryChange(spectrogram, tempo, 1.0);
            tryChange(spectrogram, tempo, tempo);
        }
        if (changed) {
            sound = std::move(changed);
            for (std::size_t i = 0; i < references_.size(); ++i) comparisons[i] = SoundFingerprint::Compare(*prints[i], *sound, fft);
        }
    }

    Identification identification;
    auto& all = identification.candidates;
    all.reserve(references_.size());
    std::vector<int> shifts(references_.size());
    for (std::size_t i = 0; i < references_.size(); ++i) {
        shifts[i] = comparisons[i].shift;
        all.push_back({references_[i].key, references_[i].name, std::clamp(comparisons[i].similarity, 0.0, 1.0)});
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
    const auto explained = SoundFingerprint::Explained(heard, heardShifts, *sound);
    std::size_t first = 0;
    for (std::size_t rank = 0; rank < explained.size(); ++rank) {
        all[order[rank]].explained = explained[rank];
        if (explained[rank] > explained[first]) first = rank;
    }

    const double answer = all[order[first]].match;
    double sum = 0, squares = 0, explainedRunnerUp = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        if (rank < explained.size() && rank != first) explainedRunnerUp = std::max(explainedRunnerUp, explained[rank]);
        // The songs that matched better but account for less are birds heard
        // behind the answer, not the level a song matches by chance.
        if (rank <= first) continue;
        sum += all[order[rank]].match;
        squares += all[order[rank]].match * all[order[rank]].match;
    }
    const double others = double(order.size() - 1 - first);
    const double spread = std::sqrt(std::max(squares / others - (sum / others) * (sum / others), 1e-12));
    const bool ahead = first == 0 ? answer - all[order[1]].match >= kMinLead
                                  : explained[first] >= kExplainedLead * explainedRunnerUp;
    const double standOut = (answer - sum / others) / spread;
    // A song that accounts for much of the sound need not stand out as far
    // when the song that matched best, found behind it, is clearly heard.
    const double behind = all[order[0]].match;
    const bool heardInFront = first > 0 && explained[first] >= kMinExplainedInFront && standOut >= kMinStandOutInFront &&
                              answer >= kMinMatchInFront && behind >= kMinMatch &&
                              (behind - sum / others) / spread >= kMinStandOut;
    identification.success = ahead && ((standOut >= kMinStandOut && answer >= kMinMatch) || heardInFront);
    std::rotate(order.begin(), order.begin() + std::ptrdiff_t(first), order.begin() + std::ptrdiff_t(first) + 1);
    std::vector<Candidate> sorted;
    sorted.reserve(all.size());
    for (const std::size_t i : order) sorted.push_back(std::move(all[i]));
    all = std::move(sorted);
    return identification;
}

}  // namespace recognition_service
