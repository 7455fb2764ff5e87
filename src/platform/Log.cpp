/*
 * Sends each line through Write, which holds one global mutex while it prints and then calls the
 * sink, so lines from different threads do not mix and the sink cannot be swapped in the middle of
 * a call. LogCapture installs itself as that sink and stores lines under a second mutex, which is
 * taken while the global one is held.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
bool g_echo = true;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    // The copy gives "%s" its terminating zero, which a string_view need not have, and gives the
    // sink a std::string.
    std::string line(text);
    std::lock_guard lock(g_mutex);
    if (g_echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.c_str());
    // The sink runs with g_mutex held, so it must not log or call SetSink itself: the mutex is not
    // recursive.
    if (g_sink) g_sink(level, line);
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void SetSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void SetEchoToStderr(bool echo) {
    std::lock_guard lock(g_mutex);
    g_echo = echo;
}

}  // namespace Log

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : impl_(std::make_unique<Impl>()) {
    // The sink keeps a plain pointer to Impl, which stays valid only until the destructor has
    // removed the sink.
    Log::SetSink([impl = impl_.get()](LogLevel level, const std::string& text) {
        std::lock_guard lock(impl->mutex);
        impl->lines.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    // SetSink waits for a Write in progress, so no thread is still inside the sink when impl_ is
    // freed. It clears whichever sink is installed, even one set after this capture began.
    Log::SetSink({});
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& line : impl_->lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& line : impl_->lines)
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (const auto& line : impl_->lines) n += line.level == level;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}
