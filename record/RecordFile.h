#pragma once
// A file that is written in whole records. What is handed over collects in memory until Commit
// marks the end of a record; Write sends whole records out. If the disk fills up (or any write
// fails) the file is cut back to the end of the last record that went out whole, so that a
// reader never meets half a line or a time that runs backwards, and nothing more is written.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class CRecordFile {
public:
    // Creates or empties the file. On failure returns null and sets `error` to one line
    // naming the file and the reason.
    static std::unique_ptr<CRecordFile> Create(const std::string& path, std::string& error);
    ~CRecordFile();

    CRecordFile(const CRecordFile&) = delete;
    CRecordFile& operator=(const CRecordFile&) = delete;

    void Append(std::string_view text)
    {
        if (!Failed())
            m_pending.append(text);
    }
    // The text appended so far ends a record.
    void Commit() { m_committed = m_pending.size(); }
    // Sends the committed records out now; or, with `whenLarge`, once they fill a buffer.
    void Write(bool whenLarge = false);
    // Writes the committed records and closes the file; what was not committed is dropped.
    void Close();

    const std::string& Path() const { return m_path; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::uint64_t BytesWritten() const { return m_written; }

private:
    CRecordFile(std::string path, std::FILE* file);
    void Fail(const char* what, int error);

    static constexpr std::size_t kBufferBytes = 1 << 16;

    std::string m_path;
    std::FILE* m_file;
    std::string m_pending;        // records not yet written, then the record being made
    std::size_t m_committed = 0;  // how much of m_pending is whole records
    std::uint64_t m_written = 0;  // bytes in the file, all of them whole records
    std::string m_error;
};
