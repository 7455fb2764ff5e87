// Log lines at three levels (information, warning, error), written to standard error.
// Tests install a sink to read the lines back. Main thread, or any thread: writing is serialised.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Log {

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// A sink receives every line after it is written to standard error. One sink at a time; an empty function
// removes it. Called on the thread that logs.
using Sink = std::function<void(LogLevel, const std::string&)>;
void SetSink(Sink sink);

// When false, lines go only to the sink (tests that expect many lines keep their output short).
void SetEchoToStderr(bool echo);

}  // namespace Log

// Collects the log lines written while it lives; for tests.
class LogCapture {
  public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // True when some line of the level contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
