#pragma once

#include "SoundFingerprint.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace recognition_service {

// The reference sound of every catalogue bird, fingerprinted once, and the
// comparison of a recording with all of them.
class ReferenceLibrary {
public:
    // Every song matched at least kHeardMatch is weighed against the others by
    // how much of the sound it accounts for (SoundFingerprint::Explained), and
    // the one that accounts for most comes first, so that a bird singing
    // behind another is not taken for the one in front.
    static constexpr double kHeardMatch = 0.15;
    // The answer is a success only when its match stands out from all the
    // others (kMinStandOut standard deviations above their mean) and reaches
    // kMinMatch, and it is clearly ahead: it matched best by kMinLead, or,
    // when another song matched better, it accounts for kExplainedLead times
    // as much of the sound as any other. Noise lowers every match alike; it
    // does not make one stand out.
    static constexpr double kMinStandOut = 3.0;
    static constexpr double kMinMatch = 0.25;
    static constexpr double kMinLead = 0.02;
    static constexpr double kExplainedLead = 2.0;
    // Songs that matched better than the answer but account for less of the
    // sound are birds heard behind it, not the level songs match by chance:
    // they are left out of the others it must stand out from. Such an answer
    // is a success also when it accounts for kMinExplainedInFront of the sound
    // and stands out kMinStandOutInFront with a match of kMinMatchInFront, as
    // long as the song that matched best stands out as an answer would.
    static constexpr double kMinExplainedInFront = 0.15;
    static constexpr double kMinStandOutInFront = 2.0;
    static constexpr double kMinMatchInFront = 0.2;
    // Only the first stretch of a long recording is compared.
    static constexpr double kMaxComparedSeconds = 30.0;
    // Comparisons with uploads of this length (the app's recorder slots record
    // 12 s) are prepared when the library is made; others make theirs as they come.
    static constexpr double kPreparedSeconds = 12.0;

    struct Reference {
        std::string key;
        std::string name;
        std::unique_ptr<SoundFingerprint> fingerprint;
    };
    struct Candidate {
        std::string key;
        std::string name;
        double match = 0;  // 0 to 1
        double explained = 0;  // share of the sound's energy it accounts for, once it matched kHeardMatch
    };
    struct Identification {
        std::vector<Candidate> candidates;  // every reference, best first
        bool success = false;
    };

    // The first sound of every bird of the app's catalogue (resources folder),
    // or of those `wanted` keeps, decoded and fingerprinted on `threads`
    // threads (0: one per core). A sound that cannot be read is reported on
    // stderr and left out.
    static ReferenceLibrary LoadCatalogue(unsigned threads = 0,
                                          const std::function<bool(const std::string& key)>& wanted = {});

    explicit ReferenceLibrary(std::vector<Reference> references);

    std::size_t Size() const { return references_.size(); }
    const std::vector<Reference>& References() const { return references_; }

    // 16 kHz mono samples against every reference.
    Identification Identify(std::span<const float> samples) const;

private:
    std::vector<Reference> references_;
    int longestFrames_ = 0;
};

}  // namespace recognition_service
