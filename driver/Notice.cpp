/*
 * Sends notices to one shared sink that scoped objects swap in and put back, so they must end in
 * reverse order of creation.
 */
#include "Notice.h"

#include <cstdio>
#include <utility>

namespace {

NoticeSink& Sink()
{
    // Built on first use, so even a notice during static initialisation finds a constructed sink.
    static NoticeSink sink;
    return sink;
}

}  // namespace

void Notice(const std::string& text)
{
    if (Sink())
        Sink()(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

CScopedNoticeSink::CScopedNoticeSink(NoticeSink sink) : m_previous(std::exchange(Sink(), std::move(sink))) {}

CScopedNoticeSink::~CScopedNoticeSink() { Sink() = std::move(m_previous); }
