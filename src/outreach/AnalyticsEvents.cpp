#include "outreach/AnalyticsEvents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/UserDirs.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

bool g_failureLogged = false;

std::string UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    int millis = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

void Failed(const std::string& why) {
    if (g_failureLogged) return;
    g_failureLogged = true;
    Log::Warning("Analytics events cannot be written (" + why + "); they are dropped for this run");
}

// One write of the whole line, appended: lines of two processes never mix.
void AppendLine(const fs::path& file, const std::string& line) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        Failed(file.parent_path().string() + ": " + ec.message());
        return;
    }
    ::chmod(file.parent_path().c_str(), 0700);
    // Only a regular file: the open of a FIFO in its place would wait for a reader, and the game with it.
    const RegularFileOpen opened = OpenRegularFile(file, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (!opened.ok()) {
        Failed(file.string() + ": " +
               (opened.status == RegularFileStatus::NotRegular ? std::string("not a regular file")
                                                               : std::string(std::strerror(opened.error))));
        return;
    }
    const int fd = opened.fd;
    ssize_t written = ::write(fd, line.data(), line.size());
    int err = errno;
    ::close(fd);
    if (written != ssize_t(line.size()))
        Failed(file.string() + ": " + (written < 0 ? std::strerror(err) : "short write"));
    else
        g_failureLogged = false;  // Written again: a new failure is told again.
}

}  // namespace

bool AnalyticsEvents::IsDevelopment() {
#ifdef TALOMIR_DEVELOPMENT
    return true;
#else
    const char* value = std::getenv("TALOMIR_DEVELOPMENT");
    return value && std::strcmp(value, "1") == 0;
#endif
}

fs::path AnalyticsEvents::FilePath() { return UserDirs::DataHome() / "talomir" / "events.jsonl"; }

void AnalyticsEvents::Send(const std::string& name, const ordered_json& values) {
    ordered_json event;
    event["time"] = UtcNow();
    event["name"] = name;
    event["values"] = values;
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (IsDevelopment()) {
        Log::Info("Analytics event (not stored in a development run): " + line);
        return;
    }
    AppendLine(FilePath(), line + "\n");
}

void AnalyticsEvents::SendRateThisApp(int grade, bool rateLater, bool rateNever) {
    ordered_json v;
    v["grade"] = grade;
    v["rateLater"] = rateLater;
    v["rateNever"] = rateNever;
    Send("RateThisApp", v);
}

void AnalyticsEvents::SendLevelFinished(int levelID, int levelDuration, int nodeRotations) {
    ordered_json v;
    v["level_ID"] = levelID;
    v["levelDuration"] = levelDuration;
    v["nodeRotations"] = nodeRotations;
    Send("LevelFinished", v);
}

void AnalyticsEvents::SendBuyNoAds(int purchaseID) {
    ordered_json v;
    v["purchase_ID"] = purchaseID;
    Send("BuyNoAds", v);
}

void AnalyticsEvents::SendExitApp(int sessionLength, int sessionLevelsCount, int lastLevelDuration,
                                  int lastLevelNodeRotations, int levelProgress, int currentLevelID) {
    ordered_json v;
    v["sessionLength"] = sessionLength;
    v["sessionLevelsCount"] = sessionLevelsCount;
    v["lastLevelDuration"] = lastLevelDuration;
    v["lastLevelNodeRotations"] = lastLevelNodeRotations;
    v["levelProgress"] = levelProgress;
    v["currentLevelID"] = currentLevelID;
    Send("ExitApp", v);
}

void AnalyticsEvents::SendCompleteRewardedVideo(int currentLevelTime, int currentLevelNodeRotations) {
    ordered_json v;
    v["currentLevelTime"] = currentLevelTime;
    v["currentLevelNodeRotations"] = currentLevelNodeRotations;
    // No level id reaches this operation; the value carries the rotations, as it always has.
    v["currentLevelID"] = currentLevelNodeRotations;
    Send("CompleteRewardedVideo", v);
}

void AnalyticsEvents::SendClickRewardedVideo(int currentLevelTime, int currentLevelNodeRotations) {
    ordered_json v;
    v["currentLevelTime"] = currentLevelTime;
    v["currentLevelNodeRotations"] = currentLevelNodeRotations;
    v["currentLevelID"] = currentLevelNodeRotations;
    Send("ClickRewardedVideo", v);
}
