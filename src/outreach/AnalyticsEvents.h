// Analytics events: each event is one JSON line appended to events.jsonl in the game's data folder
// ($XDG_DATA_HOME/talomir/, else ~/.local/share/talomir/). Nothing leaves the machine.
//
//   {"time":"2026-03-15T02:05:09.120Z","name":"RateThisApp","values":{"grade":3,"rateLater":false,...}}
//
// The values keep the order of each operation's list; integers stay integers, booleans booleans.
//
// In a development build (CMake option TALOMIR_DEVELOPMENT) or with TALOMIR_DEVELOPMENT=1 in the
// environment nothing is written: the event is shown as an information line of the log instead. Tests run
// that way unless they check the file itself.
//
// Failures (a folder or file that cannot be written, or a FIFO or device in the file's place, which is
// never opened) give one warning line and lose only the event; no other line comes until an event has
// been written again.
// The folder is made private (0700) and the file 0600.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/Scene.h"

class AnalyticsEvents : public Component {
  public:
    static void SendRateThisApp(int grade, bool rateLater, bool rateNever);
    static void SendLevelFinished(int levelID, int levelDuration, int nodeRotations);
    static void SendBuyNoAds(int purchaseID);
    static void SendExitApp(int sessionLength, int sessionLevelsCount, int lastLevelDuration,
                            int lastLevelNodeRotations, int levelProgress, int currentLevelID);
    static void SendCompleteRewardedVideo(int currentLevelTime, int currentLevelNodeRotations);
    static void SendClickRewardedVideo(int currentLevelTime, int currentLevelNodeRotations);

    // True in a development build or with TALOMIR_DEVELOPMENT=1.
    static bool IsDevelopment();
    // The file the events go to, from the environment as it is now.
    static std::filesystem::path FilePath();

  private:
    static void Send(const std::string& name, const nlohmann::ordered_json& values);
};
