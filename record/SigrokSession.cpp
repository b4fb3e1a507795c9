// A capture as a sigrok session file (.sr, "srzip" version 2), written with libzip.
//
// The samples go to chunk files beside the session as they come (memory stays flat however
// long the capture runs); Finish puts the version, the metadata and the chunks into the zip in
// one pass and removes the chunks.
#include "CaptureFile.h"

#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

// Upper size of one chunk file: Put writes the buffer out as soon as another unit would not fit.
constexpr std::size_t kChunkBytes = 4 << 20;  // as sigrok's own chunks, a few MiB

// Turns samples and gaps into units of a fixed size, one bit per recorded pin and one more for
// `gap`. Samples and Gap both feed Put, which fills m_chunk; WriteChunk moves the buffer to the
// next numbered file in m_parts, and Finish packs those files through WriteZip. The object owns
// the m_parts directory and deletes it in Finish. m_error doubles as the failure flag: once it is
// set, no further chunk and no zip is written.
class CSigrokSession final : public CCaptureFile {
public:
    CSigrokSession(std::string path, std::filesystem::path parts, const CaptureHeader& header)
        : m_path(std::move(path)), m_parts(std::move(parts)), m_header(header)
    {
        // Pins take bits 0 to n - 1 and `gap` takes bit n, so a unit needs n + 1 bits rounded up
        // to bytes: 7 pins fit in 1 byte, 8 pins need 2, 16 pins need 3.
        m_gapBit = static_cast<int>(header.pins.size());
        m_unitSize = static_cast<std::size_t>(m_gapBit / 8 + 1);
        m_chunk.reserve(kChunkBytes);
        // A fraction, since a batch's ticks need not divide evenly by its samples; batchSamples
        // must not be 0.
        m_averageTicks = static_cast<double>(header.plan.BatchTicks()) / header.plan.batchSamples;
    }
    ~CSigrokSession() override { Finish(); }

    void Samples(const std::uint16_t* samples, std::size_t count) override
    {
        for (std::size_t k = 0; k < count && !m_finished; ++k) {
            std::uint32_t unit = 0;
            // Pins are packed in the header's order: with pins {3, 5}, a sample of 0x20 gives unit
            // 2.
            for (std::size_t p = 0; p < m_header.pins.size(); ++p)
                unit |= ((samples[k] >> m_header.pins[p]) & 1u) << p;
            // Kept without the gap bit for Gap to repeat; before the first sample it is 0, all
            // pins low.
            m_last = unit;
            Put(unit);
        }
    }

    void Gap(std::uint64_t ticks) override
    {
        // At one rate, a gap is as many samples as it lasted, of the last level with `gap` high.
        const auto units = static_cast<std::uint64_t>(std::llround(static_cast<double>(ticks) / m_averageTicks));
        // The count is rounded to the nearest sample: at 60 ticks each, 150 ticks become 3 units
        // and 29 become none.
        for (std::uint64_t k = 0; k < units && !m_finished; ++k)
            Put(m_last | (1u << m_gapBit));
    }

    void Finish() override
    {
        if (m_finished)
            return;
        // Set before the work, so that the destructor's call after an explicit Finish returns at
        // once; Samples and Gap stop on it too.
        m_finished = true;
        if (Failed()) {
            RemoveParts();
            return;
        }
        // The rest of the buffer becomes the last chunk. A capture without samples still writes
        // one empty chunk, so that the zip has a logic-1-1.
        if (!m_chunk.empty() || m_chunks == 0)
            WriteChunk();
        if (!Failed())
            WriteZip();
        // Must come after WriteZip: libzip reads the chunk files during zip_close, not when they
        // are added.
        RemoveParts();
    }
    bool Failed() const override { return !m_error.empty(); }
    const std::string& Error() const override { return m_error; }

private:
    void Put(std::uint32_t unit)
    {
        // Low byte first: 0x010005 in 3 bytes goes out as 05 00 01.
        for (std::size_t b = 0; b < m_unitSize; ++b)
            m_chunk.push_back(static_cast<std::uint8_t>(unit >> (8 * b)));
        // A unit is never split between chunks: with 3-byte units a chunk goes out at 4194303
        // bytes, 1398101 units.
        if (m_chunk.size() + m_unitSize > kChunkBytes)
            WriteChunk();
    }

    std::filesystem::path ChunkPath(std::size_t n) const { return m_parts / ("logic-1-" + std::to_string(n)); }

    void WriteChunk()
    {
        if (Failed())
            return;
        // Counted up before use, so names start at logic-1-1, where the loop in WriteZip starts as
        // well.
        const std::filesystem::path part = ChunkPath(++m_chunks);
        std::FILE* file = std::fopen(part.string().c_str(), "wb");
        if (file == nullptr) {
            Fail("writing", part.string(), errno);
            return;
        }
        const bool written = std::fwrite(m_chunk.data(), 1, m_chunk.size(), file) == m_chunk.size();
        // Saved because fclose may change errno; the later value is used only when the write
        // itself went well.
        const int error = errno;
        if (std::fclose(file) != 0 || !written)
            Fail("writing", part.string(), written ? errno : error);
        m_chunk.clear();
    }

    std::string Metadata() const
    {
        std::string m = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
        // `gap` counts as a probe, and probe numbers start at 1, so unit bit p is probe p + 1. Two
        // pins give 3 probes, `gap` as probe3 and a unitsize of 1. The header needs a name for
        // each pin.
        m += "total probes=" + std::to_string(m_header.pins.size() + 1) + "\n";
        m += "samplerate=" + std::to_string(std::llround(m_header.plan.RateHz())) + " Hz\n";
        m += "total analog=0\n";
        for (std::size_t p = 0; p < m_header.pins.size(); ++p)
            m += "probe" + std::to_string(p + 1) + "=" + m_header.names[p] + "\n";
        m += "probe" + std::to_string(m_header.pins.size() + 1) + "=gap\n";
        m += "unitsize=" + std::to_string(m_unitSize) + "\n";
        return m;
    }

    void WriteZip()
    {
        int code = 0;
        zip_t* archive = zip_open(m_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (archive == nullptr) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            m_error = "cannot create " + m_path + ": " + zip_error_strerror(&error);
            zip_error_fini(&error);
            return;
        }
        static const char kVersion[] = "2";
        // zip_source_buffer keeps a pointer and does not copy, so this string and kVersion must
        // live until zip_close has returned.
        const std::string metadata = Metadata();
        bool ok = Add(archive, "version", zip_source_buffer(archive, kVersion, 1, 0)) &&
                  Add(archive, "metadata", zip_source_buffer(archive, metadata.data(), metadata.size(), 0));
        for (std::size_t n = 1; ok && n <= m_chunks; ++n)
            ok = Add(archive, ("logic-1-" + std::to_string(n)).c_str(),
                     zip_source_file(archive, ChunkPath(n).string().c_str(), 0, -1));
        if (!ok) {
            // The message is taken first, because zip_discard frees the archive that holds it.
            m_error = "writing " + m_path + ": " + zip_strerror(archive);
            zip_discard(archive);
            return;
        }
        // The zip is really written here, so a full disk shows up now. A failed close leaves the
        // archive open, and it still has to be discarded.
        if (zip_close(archive) != 0) {
            m_error = "writing " + m_path + ": " + zip_strerror(archive);
            zip_discard(archive);
        }
    }

    static bool Add(zip_t* archive, const char* name, zip_source_t* source)
    {
        if (source == nullptr)
            return false;
        // On success the archive owns the source; on failure it stays with the caller and must be
        // freed here.
        if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    }

    void RemoveParts()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_parts, ignored);
    }

    void Fail(const char* what, const std::string& path, int error)
    {
        // The first error is kept, as later ones tend to follow from it.
        if (m_error.empty())
            m_error = std::string(what) + " " + path + ": " + std::strerror(error);
    }

    std::string m_path;
    std::filesystem::path m_parts;
    CaptureHeader m_header;
    int m_gapBit = 16;
    std::size_t m_unitSize = 3;
    double m_averageTicks = 60;
    std::vector<std::uint8_t> m_chunk;
    std::size_t m_chunks = 0;
    std::uint32_t m_last = 0;
    bool m_finished = false;
    std::string m_error;
};

}  // namespace

bool CCaptureFile::WritesSigrokSessions() { return true; }

std::unique_ptr<CCaptureFile> CreateSigrokSession(const std::string& path, const CaptureHeader& header, std::string& error)
{
    // The file is made now, so that a name that cannot be written is said before the capture.
    if (std::FILE* probe = std::fopen(path.c_str(), "wb"); probe != nullptr) {
        std::fclose(probe);
    } else {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::random_device random;
    const std::filesystem::path parts = path + ".parts-" + std::to_string(random() % 1'000'000);
    std::error_code made;
    // create_directory returns false without an error code when the directory already exists, so
    // two captures never share one.
    if (!std::filesystem::create_directory(parts, made)) {
        error = "cannot create " + parts.string() + ": " + (made ? made.message() : "it exists");
        return nullptr;
    }
    return std::make_unique<CSigrokSession>(path, parts, header);
}
