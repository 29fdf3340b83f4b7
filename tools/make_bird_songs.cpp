// Synthesizes the sample catalogue's reference songs as Ogg Vorbis files.
//   make_bird_songs <resources folder> [bird key ...]
// Reads <resources>/Birds.json and writes, for every bird (or the named ones),
// the first file named in its Sounds from the parameters in its Song member.
// Input is deterministic and the Ogg serial number fixed, so a rerun rebuilds
// identical files.
#include "tools/CatalogueFiles.h"

#include <nlohmann/json.hpp>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns a bird's song parameters into sound in three steps: Phrase expands them into notes, Render
// turns the notes into mono samples, and WriteOggVorbis encodes the result. One Random, seeded
// from the key, is shared by Phrase and Render, which take turns drawing from it phrase by phrase.
// A change in the number of values drawn therefore alters everything later in that song, but no
// other bird's.
constexpr int kSampleRate = 22050;
constexpr float kQuality = 0.0f;     // about 30 kbit/s for mono at this rate
constexpr int kOggSerial = 0x53564E44;
constexpr double kLeadIn = 0.25;     // seconds of silence around the song
constexpr double kPi = std::numbers::pi;

// Same sequence on every machine, seeded from the bird's key.
class Random {
public:
    explicit Random(const std::string& seed) {
        state_ = 1469598103934665603ULL;
        for (unsigned char c : seed) state_ = (state_ ^ c) * 1099511628211ULL;
    }
    // Returns all 64 mixed bits. Uniform keeps the top 53, which fit a double exactly, while the
    // repeat pattern takes a remainder directly.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double Uniform(double low, double high) { return low + (high - low) * (Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t state_;
};

// How Render bends a note. Sweep runs evenly from one pitch to the other, Arch reaches the second
// pitch halfway and comes back, Vibrato adds a wobble to a sweep, and Click is a burst of noise
// that dies away.
enum class Shape { Sweep, Arch, Vibrato, Click };

// The amplitude only counts relative to the other notes, since Render scales the finished song to
// a fixed peak.
struct Note {
    double from = 0, to = 0;  // Hz
    double length = 0;        // seconds
    double gapAfter = 0;
    double amplitude = 1;
    Shape shape = Shape::Sweep;
};

// Pitch and range are in Hz; note, gap, pause, final and crackle are in seconds. Decay is the
// loudness lost with each further note, and 0 for final or crackle leaves that part out.
struct Song {
    std::string pattern;
    double pitch = 3000, range = 1000, note = 0.1, gap = 0.05, pause = 0.8, tone = 0.2, noise = 0;
    double final = 0, decay = 0, crackle = 0;
    int notes = 6, phrases = 2, intro = 0;
};

// A missing member keeps the default set in Song, so those initialisers are the only place to
// change one, apart from the pattern. A member of the wrong type throws.
Song ReadSong(const json& j) {
    Song s;
    s.pattern = j.value("Pattern", "warble");
    s.pitch = j.value("Pitch", s.pitch);
    s.range = j.value("Range", s.range);
    s.notes = j.value("Notes", s.notes);
    s.note = j.value("Note", s.note);
    s.gap = j.value("Gap", s.gap);
    s.phrases = j.value("Phrases", s.phrases);
    s.pause = j.value("Pause", s.pause);
    s.tone = j.value("Tone", s.tone);
    s.noise = j.value("Noise", s.noise);
    s.final = j.value("Final", s.final);
    s.decay = j.value("Decay", s.decay);
    s.crackle = j.value("Crackle", s.crackle);
    s.intro = j.value("Intro", s.intro);
    return s;
}

// One phrase of the song as notes; every pattern has its own pitch contour and rhythm.
std::vector<Note> Phrase(const Song& s, Random& random) {
    std::vector<Note> out;
    const auto add = [&](double from, double to, double length, double gap, double amplitude = 1,
                         Shape shape = Shape::Sweep) { out.push_back({from, to, length, gap, amplitude, shape}); };
    const double high = s.pitch + s.range, low = s.pitch;

    if (s.pattern == "trill") {
        // Introductory notes lie above the trill and last three times as long. With the default
        // pitch and range they fall from 4300 to 4200 Hz, while the trill notes run from 3500 to
        // 2500.
        for (int i = 0; i < s.intro; ++i) add(high + s.range * 0.3, high + s.range * 0.2, s.note * 3, s.gap * 2);
        for (int i = 0; i < s.notes; ++i)
            add(s.pitch + s.range / 2, s.pitch - s.range / 2, s.note, s.gap, 1 - s.decay * i);
        if (s.final > 0) add(s.pitch - s.range / 2, s.pitch - s.range * 0.6, s.final, 0);
    } else if (s.pattern == "descending") {
        for (int i = 0; i < s.notes; ++i) {
            // Position in the phrase from 0 to 1; a single note would divide by zero and gets 0.
            // Six default notes step from 4000 down to 3000 Hz and shrink from 1.2 to 0.8 of the
            // note length.
            const double at = s.notes > 1 ? double(i) / (s.notes - 1) : 0;
            const double f = high - (high - low) * at;
            add(f * 1.04, f * 0.96, s.note * (1.2 - 0.4 * at), s.gap, std::max(0.2, 1 - s.decay * i));
        }
        if (s.final > 0) add(low, low + s.range * 0.7, s.final, 0, 1, Shape::Arch);
    } else if (s.pattern == "two_tone") {
        for (int i = 0; i < s.notes; ++i) {
            const bool first = i % 2 == 0;
            // The low note is longer and followed by a gap 2.5 times as wide, so the notes are
            // heard as pairs.
            add(first ? high : low * 1.02, first ? high * 0.98 : low, s.note * (first ? 1.0 : 1.3),
                first ? s.gap : s.gap * 2.5);
        }
    } else if (s.pattern == "updown") {
        for (int i = 0; i < s.notes; ++i) {
            if (i % 2 == 0) add(high, low, s.note, s.gap);
            else add(low, high, s.note, s.gap);
        }
        if (s.final > 0) add(high, high * 1.1, s.final, 0, 0.8, Shape::Vibrato);
    } else if (s.pattern == "whistle") {
        for (int i = 0; i < s.notes; ++i) {
            const double from = random.Uniform(low, high), to = random.Uniform(low, high);
            add(from, to, s.note * random.Uniform(0.7, 1.3), s.gap * random.Uniform(0.6, 1.6),
                random.Uniform(0.7, 1.0), Shape::Arch);
        }
    } else if (s.pattern == "warble") {
        for (int i = 0; i < s.notes; ++i) {
            const double f = random.Uniform(s.pitch - s.range / 2, s.pitch + s.range / 2);
            add(f, f * random.Uniform(0.7, 1.3), s.note * random.Uniform(0.6, 1.4), s.gap * random.Uniform(0.5, 1.5),
                random.Uniform(0.6, 1.0));
        }
        if (s.final > 0) add(s.pitch * 0.8, s.pitch * 1.2, s.final, 0, 0.7, Shape::Vibrato);
    } else if (s.pattern == "repeat") {
        // The motif is drawn once and then copied two or three times, so the repeats are exact.
        // Drawing inside the second loop would make each one different.
        std::vector<Note> motif;
        for (int i = 0; i < s.notes; ++i) {
            const double f = random.Uniform(low, high);
            motif.push_back({f, f * random.Uniform(0.8, 1.25), s.note * random.Uniform(0.7, 1.5), s.gap,
                             random.Uniform(0.7, 1.0), Shape::Sweep});
        }
        const int times = 2 + int(random.Next() % 2);
        for (int t = 0; t < times; ++t) {
            out.insert(out.end(), motif.begin(), motif.end());
            // Changes only the copy in out, widening the pause after each round while the motif
            // keeps its own gap.
            out.back().gapAfter = s.gap * 3;
        }
    } else if (s.pattern == "chirp") {
        for (int i = 0; i < s.notes; ++i)
            add(low, high, s.note * random.Uniform(0.85, 1.15), s.gap * random.Uniform(0.8, 1.2),
                random.Uniform(0.8, 1.0), Shape::Arch);
        if (s.final > 0)
            for (int i = 0; i < 5; ++i) add(high, low, s.final / 5, 0.01, 0.7);
    } else if (s.pattern == "coo") {
        for (int i = 0; i < s.notes; ++i) {
            // The middle note is longer and louder; with an even count it is the later of the two,
            // so number four of six.
            const bool stressed = i == s.notes / 2;
            add(low, low + s.range, s.note * (stressed ? 1.4 : 1.0), s.gap, stressed ? 1.0 : 0.7, Shape::Arch);
        }
    } else if (s.pattern == "caw") {
        for (int i = 0; i < s.notes; ++i) add(high, low, s.note, s.gap, std::max(0.2, 1 - s.decay * i));
    } else if (s.pattern == "hoot") {
        for (int i = 0; i < s.notes; ++i) {
            // The last note holds one pitch with vibrato for 2.5 note lengths. A single hoot
            // counts as last, not first.
            const bool last = i == s.notes - 1;
            add(low, low + s.range * (last ? 0 : 0.5), s.note * (last ? 2.5 : (i == 0 ? 1.2 : 0.5)), s.gap,
                last ? 1.0 : 0.8, last ? Shape::Vibrato : Shape::Arch);
        }
    } else if (s.pattern == "drum") {
        for (int i = 0; i < s.notes; ++i)
            add(low, low * 0.7, s.note, s.gap, 1.0 - 0.5 * i / std::max(1, s.notes), Shape::Click);
    } else if (s.pattern == "crescendo") {
        // Loudness climbs from 0.15 to 1 on the last note; the max guards the division when there
        // is only one. The rattle and closing note after it have fixed lengths and ignore Note and
        // Gap.
        for (int i = 0; i < s.notes; ++i)
            add(low, low * 1.03, s.note, s.gap, 0.15 + 0.85 * i / std::max(1, s.notes - 1), Shape::Arch);
        for (int i = 0; i < 12; ++i) add(high, high * 0.8, 0.035, 0.015);
        add(low * 1.5, low * 1.2, 0.4, 0, 0.9, Shape::Vibrato);
    } else {
        // Stops the run instead of writing a silent file when the data names a pattern not handled
        // above.
        throw std::runtime_error("unknown song pattern " + s.pattern);
    }
    return out;
}

std::vector<float> Render(const Song& s, Random& random) {
    std::vector<double> samples(std::size_t(kLeadIn * kSampleRate), 0.0);
    // Harmonic weights: a pure whistle at tone 0, a harsh buzz towards 1.
    double weights[6];
    double total = 0;
    // At tone 0.2 the second harmonic gets 0.2 / 1.3, about 0.15, and the higher ones fade
    // quickly. Dividing by the total afterwards keeps the sum of the sines within -1 to 1 whatever
    // the tone.
    for (int h = 0; h < 6; ++h) total += weights[h] = (h == 0 ? 1.0 : std::pow(s.tone, h) / (1 + 0.3 * h));
    for (double& w : weights) w /= total;

    const auto renderNote = [&](const Note& n) {
        const auto count = std::size_t(n.length * kSampleRate);
        double phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Runs from 0 at the first sample to 1 at the last; the max covers a note only one
            // sample long.
            const double t = double(i) / std::max<std::size_t>(1, count - 1);
            double f = n.from + (n.to - n.from) * t;
            if (n.shape == Shape::Arch) f = n.from + (n.to - n.from) * std::sin(kPi * t);
            if (n.shape == Shape::Vibrato) f *= 1 + 0.04 * std::sin(2 * kPi * 7 * i / kSampleRate);
            // Adds up the phase step by step because the pitch changes with every sample. Taking
            // the sine of pitch times time instead would distort the glide.
            phase += 2 * kPi * f / kSampleRate;
            double value = 0;
            for (int h = 0; h < 6; ++h) value += weights[h] * std::sin((h + 1) * phase);
            // Drawn for every sample, even when the song has no noise, so adjusting Noise does not
            // shift the random values used by later notes.
            const double noise = random.Uniform(-1, 1);
            double envelope;
            if (n.shape == Shape::Click) {
                envelope = std::exp(-t * 6);
                value = 0.5 * value + noise;
            } else {
                // Fades in over 8 ms and out over 20 ms to avoid clicks at the ends. A 0.1 second
                // note is at full attack from t 0.08 and starts its release at 0.8; in very short
                // notes the ramps overlap and are multiplied.
                const double attack = std::min(1.0, t * n.length / 0.008);
                const double release = std::min(1.0, (1 - t) * n.length / 0.02);
                envelope = attack * release * (0.85 + 0.15 * std::sin(kPi * t));
                // The noise is scaled by the tone's own level, so it roughens the sound and
                // vanishes wherever the wave crosses zero.
                value = value * (1 - s.noise * 0.6) + s.noise * 0.6 * noise * std::abs(value) * 2;
            }
            samples.push_back(value * envelope * n.amplitude);
        }
        samples.insert(samples.end(), std::size_t(n.gapAfter * kSampleRate), 0.0);
    };

    for (int p = 0; p < s.phrases; ++p) {
        for (const Note& n : Phrase(s, random)) renderNote(n);
        // Follows every phrase, the last one included: mostly silence, with about 4 percent of the
        // samples set to random pops.
        if (s.crackle > 0) {
            const auto count = std::size_t(s.crackle * kSampleRate);
            for (std::size_t i = 0; i < count; ++i)
                samples.push_back(random.Uniform(0, 1) < 0.04 ? random.Uniform(-0.8, 0.8) : 0.0);
        }
        if (p + 1 < s.phrases) samples.insert(samples.end(), std::size_t(s.pause * kSampleRate), 0.0);
    }
    samples.insert(samples.end(), std::size_t(kLeadIn * kSampleRate), 0.0);

    // Starts just above zero so that an entirely silent song is not divided by zero.
    double peak = 1e-9;
    for (double v : samples) peak = std::max(peak, std::abs(v));
    std::vector<float> out(samples.size());
    // Brings the loudest sample to 0.8, which leaves headroom because lossy coding can overshoot
    // the original peak.
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = float(samples[i] / peak * 0.8);
    return out;
}

// Overwrites an existing file. The library calls depend on their order: settings first, then the
// analysis state and its block, then three header packets, then audio, and finally an end marker.
void WriteOggVorbis(const fs::path& path, const std::vector<float>& pcm, const std::string& title) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path.string());
    const auto writePage = [&file](const ogg_page& page) {
        file.write(reinterpret_cast<const char*>(page.header), page.header_len);
        file.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kSampleRate, kQuality) != 0) throw std::runtime_error("vorbis setup failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kOggSerial);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing writes out pages that are not yet full, so the audio begins on a fresh page after
    // the headers, as Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) writePage(page);

    // Passes on whatever the encoder has ready, from block to packet to page. It writes only pages
    // that are full, so some data may stay behind until the final flush.
    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) writePage(page);
            }
        }
    };
    constexpr std::size_t kChunk = 1024;
    for (std::size_t at = 0; at < pcm.size(); at += kChunk) {
        // The last chunk is usually shorter, and only the samples really copied may be reported to
        // the encoder.
        const std::size_t count = std::min(kChunk, pcm.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        std::copy_n(pcm.data() + at, count, buffer[0]);
        vorbis_analysis_wrote(&dsp, int(count));
        drain();
    }
    // A count of zero tells the encoder that the input has ended. Without it the last samples
    // would stay in its buffer and the stream would lack its end mark.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) writePage(page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Write errors stay recorded in the stream, so one check here covers the pages written above.
    if (!file) throw std::runtime_error("failed writing " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: %s <resources folder> [bird key ...]\n"
                             "Rebuilds the songs named in <resources folder>/Birds.json, e.g.\n"
                             "  build/<dir>/bin/make_bird_songs resources\n", argv[0]);
        return argc < 2 ? 2 : 0;
    }
    try {
        const fs::path resources = argv[1];
        const std::set<std::string> only(argv + 2, argv + argc);
        tools::ForEachCatalogueFile(resources, only, "Sounds", [](const json& bird, const fs::path& target) {
            // A bird without song parameters is passed over, and an existing sound file for it
            // stays untouched.
            if (!bird.contains("Song")) return;
            const std::string key = bird.at("Key");
            // A new generator for each bird, so its song is the same whether it is built alone or
            // along with the others.
            Random random(key);
            const auto pcm = Render(ReadSong(bird["Song"]), random);
            WriteOggVorbis(target, pcm, bird.value("Name", key));
            // The length includes the silence at both ends. The size is read only after
            // WriteOggVorbis has returned and its stream has been closed, so it counts the whole
            // file.
            std::printf("%s  %.1f s  %ju bytes\n", target.string().c_str(), double(pcm.size()) / kSampleRate,
                        std::uintmax_t(fs::file_size(target)));
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_bird_songs: %s\n", error.what());
        return 1;
    }
    return 0;
}
