#include "RecordFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::unique_ptr<CRecordFile> CRecordFile::Create(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Unbuffered: a record that was written is in the file, and how much went out is known.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<CRecordFile>(new CRecordFile(path, file));
}

CRecordFile::CRecordFile(std::string path, std::FILE* file) : m_path(std::move(path)), m_file(file)
{
    m_pending.reserve(kBufferBytes);
}

CRecordFile::~CRecordFile() { Close(); }

void CRecordFile::Write(bool whenLarge)
{
    if (m_file == nullptr || Failed() || m_committed == 0 || (whenLarge && m_committed < kBufferBytes))
        return;
    errno = 0;
    const std::size_t written = std::fwrite(m_pending.data(), 1, m_committed, m_file);
    if (written != m_committed) {
        Fail("writing", errno != 0 ? errno : EIO);
        // Part of the last records may have gone out: cut back to the whole ones before them.
        std::fclose(m_file);
        m_file = nullptr;
        std::error_code ignored;  // a device such as /dev/full cannot be cut
        std::filesystem::resize_file(m_path, m_written, ignored);
        return;
    }
    m_written += written;
    m_pending.erase(0, m_committed);
    m_committed = 0;
}

void CRecordFile::Close()
{
    if (m_file == nullptr)
        return;
    Write();
    if (m_file == nullptr)
        return;
    if (std::fclose(m_file) != 0 && !Failed())
        Fail("closing", errno);
    m_file = nullptr;
}

void CRecordFile::Fail(const char* what, int error)
{
    m_error = std::string(what) + " " + m_path + ": " + std::strerror(error);
    m_pending.clear();
    m_committed = 0;
}
