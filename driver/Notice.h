#pragma once
// What a backend has to tell the user beside a failure, such as how to get access to a device:
// one message of one or more lines. The program shows it the way it shows its other messages,
// after its own name; until a program installs its way (and in tools and tests) it goes to
// stderr as it stands.
#include <functional>
#include <string>

using NoticeSink = std::function<void(const std::string& text)>;

// Tells the user, through the installed sink.
void Notice(const std::string& text);

// Installs a sink for as long as it lives; the one before comes back after it.
class CScopedNoticeSink {
public:
    explicit CScopedNoticeSink(NoticeSink sink);
    ~CScopedNoticeSink();
    CScopedNoticeSink(const CScopedNoticeSink&) = delete;
    CScopedNoticeSink& operator=(const CScopedNoticeSink&) = delete;

private:
    NoticeSink m_previous;
};
