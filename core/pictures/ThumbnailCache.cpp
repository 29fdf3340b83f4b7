/*
 * Keeps a list of thumbnails in one binary file: a 64-byte header, an index with one entry per
 * source, then the pixel blocks. Write builds the index in memory, hashes header, index and pixels
 * in file order and renames the finished file into place. Read goes the same way back: header,
 * checksum, then each index entry against the sources and the stamps taken by the constructor, and
 * one mismatch gives up the whole file. Read loads no pixels for the images but hands each a
 * function that fetches its block. Both sides depend on the same field order and on sections
 * padded to kAlign.
 */
#include "core/pictures/ThumbnailCache.h"

#include "platform/FileReader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace core {

namespace {

namespace fs = std::filesystem;
using platform::graphics::Image;

constexpr std::array<char, 8> kMagic{'S', 'V', 'T', 'H', 'U', 'M', 'B', '\n'};
constexpr std::uint32_t kVersion = 1;
// Read back differently on a machine of the other byte order: a foreign file.
constexpr std::uint32_t kByteOrder = 0x01020304;
// Every section starts and ends on this, so the checksum reads whole blocks.
constexpr std::size_t kAlign = 32;
// The checksum reads the file a part at a time, so that checking it does not
// hold all of it in memory.
constexpr std::size_t kCheckedAtOnce = 256 * 1024;

// Goes to the file as it lies in memory, so the order and sizes of the fields are the format: 8 +
// 6 * 4 + 2 * 8 + 16 = 64 bytes, with no gaps between them.
struct Header {
    std::array<char, 8> magic;
    std::uint32_t version;
    std::uint32_t byteOrder;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t count;
    std::uint32_t indexLength;
    std::uint64_t fileLength;
    std::uint64_t checksum;
    std::array<std::uint8_t, 16> unused;
};
static_assert(sizeof(Header) == 64 && sizeof(Header) % kAlign == 0);

// Rounds up to a multiple of kAlign: 70 gives 101 / 32 * 32 = 96, while 64 stays 64 and 0 stays 0.
constexpr std::size_t Padded(std::size_t length) { return (length + kAlign - 1) / kAlign * kAlign; }

// Damage, not tampering, is what it looks for: four independent lanes of a
// multiply-xorshift over 64-bit words.
class Checksum {
public:
    // `length` a multiple of kAlign.
    void Add(const std::uint8_t* bytes, std::size_t length) {
        // The lanes carry the state from call to call, so the sum does not depend on how the bytes
        // are split, as long as each cut falls on a multiple of kAlign. Write adds section by
        // section and Read in parts of 256 KiB, yet both reach the same value.
        for (std::size_t at = 0; at < length; at += kAlign) {
            for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
                std::uint64_t word;
                std::memcpy(&word, bytes + at + lane * sizeof word, sizeof word);
                lanes_[lane] = (lanes_[lane] ^ word) * 0xFF51AFD7ED558CCDull;
                lanes_[lane] ^= lanes_[lane] >> 29;
            }
        }
    }
    // As the file holds it: zeros up to the next multiple of kAlign.
    void AddPadded(const std::uint8_t* bytes, std::size_t length) {
        const std::size_t whole = length / kAlign * kAlign;
        Add(bytes, whole);
        if (whole == length) return;
        // Of 70 bytes, 64 are added directly and the last 6 go in with 26 zeros behind them.
        std::array<std::uint8_t, kAlign> last{};
        std::memcpy(last.data(), bytes + whole, length - whole);
        Add(last.data(), last.size());
    }
    std::uint64_t Value() const {
        std::uint64_t value = 0;
        for (std::uint64_t lane : lanes_) value = (value ^ lane) * 0x9E3779B97F4A7C15ull;
        return value;
    }

private:
    // The starting values differ so that the same words running through two lanes cannot leave
    // them equal.
    std::array<std::uint64_t, 4> lanes_{1, 2, 3, 4};
};

class IndexWriter {
public:
    template <typename T>
    void Put(T value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
    }
    // An absent text takes one byte and an empty one five (flag and length), so the two stay
    // distinct when read back.
    void Put(const std::optional<std::string>& text) {
        Put<std::uint8_t>(text.has_value());
        if (!text) return;
        Put<std::uint32_t>(static_cast<std::uint32_t>(text->size()));
        bytes_.insert(bytes_.end(), text->begin(), text->end());
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Every read is checked against the end: a damaged length reads as a failure.
class IndexReader {
public:
    explicit IndexReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    template <typename T>
    bool Get(T& value) {
        // at_ never passes the end, so this subtraction cannot wrap.
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Get(std::optional<std::string>& text) {
        std::uint8_t present = 0;
        if (!Get(present) || present > 1) return false;
        if (!present) {
            text.reset();
            return true;
        }
        std::uint32_t length = 0;
        // The length is compared with what is left before any text is built, so a damaged length
        // near 4 billion fails here instead of asking for that much memory.
        if (!Get(length) || bytes_.size() - at_ < length) return false;
        text.emplace(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Filled field by field in the order Write puts them, never copied as a block, so the struct's own
// padding does not matter.
struct PixelsEntry {
    std::int32_t width, height, bytesPerLine;
    std::uint32_t layout;
    std::uint64_t offset;
};

Header MakeHeader(std::size_t count) {
    Header header{};
    header.magic = kMagic;
    header.version = kVersion;
    header.byteOrder = kByteOrder;
    header.width = static_cast<std::uint32_t>(BirdThumbnail::kWidth);
    header.height = static_cast<std::uint32_t>(BirdThumbnail::kHeight);
    header.count = static_cast<std::uint32_t>(count);
    return header;
}

// The header as the checksum sees it: without the checksum itself.
void AddHeader(Checksum& checksum, Header header) {
    // `header` is a copy, so the caller's checksum survives. With zero in its place, Write can
    // hash the header before the sum is known and Read gets the same result afterwards.
    header.checksum = 0;
    checksum.Add(reinterpret_cast<const std::uint8_t*>(&header), sizeof header);
}

}  // namespace

ThumbnailCache::ThumbnailCache(fs::path file, std::vector<ThumbnailBatch::Source> sources)
    : file_(std::move(file)), sources_(std::move(sources)) {
    stamps_.reserve(sources_.size());
    for (const ThumbnailBatch::Source& source : sources_) {
        // A source without a picture, or one whose length or time cannot be read, keeps the
        // default stamp, so stamps_ and sources_ stay in step by index.
        Stamp stamp;
        std::error_code error;
        if (source.pictureFileName) {
            const auto length = fs::file_size(*source.pictureFileName, error);
            // The time is asked for only after the length succeeded, because a second call that
            // succeeds would clear the first one's error.
            const auto modified = error ? fs::file_time_type{} : fs::last_write_time(*source.pictureFileName, error);
            if (!error) {
                stamp.length = static_cast<std::int64_t>(length);
                stamp.modified = modified.time_since_epoch().count();
            }
        }
        stamps_.push_back(stamp);
    }
}

std::optional<std::vector<BirdThumbnail>> ThumbnailCache::Read() const {
    // Read, never mapped: another process may cut the file short or rewrite
    // it while a thumbnail still to be drawn refers to it, and a mapping would
    // then crash the app where a read only comes up short.
    const auto file = platform::FileReader::Open(file_);
    if (!file) return std::nullopt;
    const std::uint64_t size = file->Size();
    Header header;
    if (size < sizeof header || size % kAlign != 0 ||
        !file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(&header), sizeof header}))
        return std::nullopt;
    const Header expected = MakeHeader(sources_.size());
    // The size is known to cover a header by now, so size - sizeof header cannot wrap.
    if (header.magic != expected.magic || header.version != expected.version ||
        header.byteOrder != expected.byteOrder || header.width != expected.width ||
        header.height != expected.height || header.count != expected.count || header.fileLength != size ||
        header.indexLength % kAlign != 0 || header.indexLength > size - sizeof header)
        return std::nullopt;

    Checksum checksum;
    AddHeader(checksum, header);
    std::vector<std::uint8_t> part(static_cast<std::size_t>(std::min<std::uint64_t>(kCheckedAtOnce, size)));
    std::vector<std::uint8_t> indexBytes;
    // The file size, the header and kCheckedAtOnce are all multiples of kAlign, so even a shorter
    // last part is one, as Checksum::Add requires.
    for (std::uint64_t at = sizeof header; at < size; at += kCheckedAtOnce) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kCheckedAtOnce, size - at));
        if (!file->ReadAt(at, {part.data(), length})) return std::nullopt;
        checksum.Add(part.data(), length);
        // The index is read with the first parts: it lies right after the header.
        const std::uint64_t indexEnd = sizeof header + header.indexLength;
        // An index longer than one part is gathered over several: of 300000 bytes, the first part
        // gives 262144 and the second the other 37856.
        if (at < indexEnd)
            indexBytes.insert(indexBytes.end(), part.begin(),
                              part.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(length, indexEnd - at)));
    }
    if (checksum.Value() != header.checksum) return std::nullopt;
    const std::span<const std::uint8_t> bytes(indexBytes);

    const std::size_t pixelsStart = sizeof header + header.indexLength;
    IndexReader index(bytes);
    std::vector<BirdThumbnail> thumbnails;
    thumbnails.reserve(sources_.size());
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        std::optional<std::string> key, picture;
        Stamp stamp;
        std::uint8_t hasImage = 0;
        if (!index.Get(key) || !index.Get(picture) || !index.Get(stamp.length) || !index.Get(stamp.modified) ||
            !index.Get(hasImage) || hasImage > 1)
            return std::nullopt;
        // The stamps compared are those from construction, not the pictures' state at this moment.
        if (key != sources_[i].key || picture != sources_[i].pictureFileName || stamp != stamps_[i])
            return std::nullopt;
        platform::graphics::ImagePtr image;
        if (hasImage) {
            PixelsEntry entry{};
            if (!index.Get(entry.width) || !index.Get(entry.height) || !index.Get(entry.bytesPerLine) ||
                !index.Get(entry.layout) || !index.Get(entry.offset))
                return std::nullopt;
            // Negative sizes count as 0, and the product of two 31-bit numbers fits in 64 bits.
            const std::uint64_t length = static_cast<std::uint64_t>(std::max(entry.height, 0)) *
                                         static_cast<std::uint64_t>(std::max(entry.bytesPerLine, 0));
            // The offset is held against size before it is subtracted, which would otherwise wrap.
            // In a file of 960 bytes, a block at 640 may have at most 320.
            if (entry.offset < pixelsStart || entry.offset % kAlign != 0 || entry.offset > size ||
                length > size - entry.offset)
                return std::nullopt;
            // Only the shape of the picture is passed, with no pixels. The function keeps its own
            // copies of `file` and the offset because it can run after Read has returned.
            image = Image::FromRawPixelsWhenUsed(
                {entry.width, entry.height, entry.bytesPerLine, entry.layout, nullptr},
                [file, offset = entry.offset](std::uint8_t* pixels, std::size_t length) {
                    return file->ReadAt(offset, {pixels, length});
                });
            if (!image) return std::nullopt;
        }
        thumbnails.push_back(BirdThumbnail::Made(std::move(key), std::move(image)));
    }
    return thumbnails;
}

bool ThumbnailCache::Write(const std::vector<BirdThumbnail>& thumbnails) const {
    // Thumbnails, sources and stamps are paired by index below, so a differing count stops here
    // before any file is made.
    if (thumbnails.size() != sources_.size()) return false;
    static std::atomic<unsigned> written{0};
    // The process id and the running number keep writers from sharing a temporary: the second
    // write of process 4711 ends in ".4711-1.part". It lies beside the target because a rename
    // does not cross file systems.
    const fs::path temporary =
        file_.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(written++) + ".part";
    try {
        // The pixels go after the index, whose length depends on the texts in it.
        std::vector<Image::Pixels> pixels;
        std::size_t pixelsLength = 0;
        for (const BirdThumbnail& thumbnail : thumbnails) {
            if (!thumbnail.Image()) continue;
            pixels.push_back(thumbnail.Image()->RawPixels());
            pixelsLength += Padded(static_cast<std::size_t>(pixels.back().bytesPerLine) * pixels.back().height);
        }
        IndexWriter index;
        std::size_t indexLength = 0;
        // Offsets take 8 bytes whatever their value, so both passes give an index of the same
        // length and only the offsets change. If the first measures 70 bytes, padded to 96, the
        // second places the first pixels at 64 + 96 = 160.
        for (int pass = 0; pass < 2; ++pass) {  // the first pass measures the index
            index.Bytes().clear();
            std::uint64_t offset = sizeof(Header) + indexLength;
            // `shown` moves on only for thumbnails with an image, matching how `pixels` was
            // filled.
            for (std::size_t i = 0, shown = 0; i < thumbnails.size(); ++i) {
                index.Put(thumbnails[i].Key());
                index.Put(sources_[i].pictureFileName);
                index.Put(stamps_[i].length);
                index.Put(stamps_[i].modified);
                index.Put<std::uint8_t>(thumbnails[i].Image() != nullptr);
                if (!thumbnails[i].Image()) continue;
                const Image::Pixels& p = pixels[shown++];
                index.Put<std::int32_t>(p.width);
                index.Put<std::int32_t>(p.height);
                index.Put<std::int32_t>(p.bytesPerLine);
                index.Put(p.layout);
                index.Put(offset);
                offset += Padded(static_cast<std::size_t>(p.bytesPerLine) * p.height);
            }
            indexLength = Padded(index.Bytes().size());
        }
        // The added bytes are zeros and bring the index up to where the offsets expect the pixels
        // to start.
        index.Bytes().resize(indexLength);

        Header header = MakeHeader(thumbnails.size());
        header.indexLength = static_cast<std::uint32_t>(indexLength);
        header.fileLength = sizeof header + indexLength + pixelsLength;
        Checksum checksum;
        // Both lengths must be set before this, since they are part of what is hashed.
        AddHeader(checksum, header);
        checksum.Add(index.Bytes().data(), indexLength);
        for (const Image::Pixels& p : pixels)
            checksum.AddPadded(p.bytes, static_cast<std::size_t>(p.bytesPerLine) * p.height);
        header.checksum = checksum.Value();

        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(&header), sizeof header);
            out.write(reinterpret_cast<const char*>(index.Bytes().data()), static_cast<std::streamsize>(indexLength));
            static constexpr std::array<char, kAlign> kZeros{};
            for (const Image::Pixels& p : pixels) {
                const std::size_t length = static_cast<std::size_t>(p.bytesPerLine) * p.height;
                out.write(reinterpret_cast<const char*>(p.bytes), static_cast<std::streamsize>(length));
                out.write(kZeros.data(), static_cast<std::streamsize>(Padded(length) - length));
            }
            // Closing flushes what is still buffered, so a disk that fills up at the end is
            // noticed by the test below and the old file stays in place.
            out.close();
            if (!out) throw std::runtime_error("cannot write the thumbnail cache");
        }
        // A launch reading the file meanwhile keeps the one it opened.
        fs::rename(temporary, file_);
        return true;
    } catch (const std::exception&) {
        // The temporary may not exist yet, and the error code keeps its removal from throwing out
        // of the handler.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
}

}  // namespace core
