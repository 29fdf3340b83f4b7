#pragma once

#include "SoundFingerprint.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace recognition_service {

// The reference sound of every catalogue bird, fingerprinted once, and the
// comparison of a recording with all of them.
class ReferenceLibrary {
public:
    // A recognition counts only when the best match reaches kMinMatch and leads
    // the runner-up by kMinLead: a clear winner, not the least bad of many.
    static constexpr double kMinMatch = 0.5;
    static constexpr double kMinLead = 0.15;
    // Only the first stretch of a long recording is compared.
    static constexpr double kMaxComparedSeconds = 30.0;
    // Comparisons with uploads of these lengths (the app sends 4 to 12 s) are
    // prepared when the library is made.
    static constexpr double kPreparedShortestSeconds = 3.0;
    static constexpr double kPreparedLongestSeconds = 16.0;

    struct Reference {
        std::string key;
        std::string name;
        std::unique_ptr<SoundFingerprint> fingerprint;
    };
    struct Candidate {
        std::string key;
        std::string name;
        double match = 0;  // 0 to 1
    };
    struct Identification {
        std::vector<Candidate> candidates;  // every reference, best first
        bool success = false;
    };

    // The first sound of every bird of the app's catalogue (resources folder),
    // decoded and fingerprinted on `threads` threads (0: one per core). A sound
    // that cannot be read is reported on stderr and left out.
    static ReferenceLibrary LoadCatalogue(unsigned threads = 0);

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
