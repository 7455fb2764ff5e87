// The recorder's saving: the export of the original or of the final solve into the music folder, and the
// two test writers into the data folder.
#include <string>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/MediaSaver.h"
#include "recording/Recorder.h"
#include "storage/SavWav.h"

std::string Recorder::SavedPathText(const std::string& displayPath) {
    // The path as it is written: the folder on one line, the file's name on the next.
    std::string text = displayPath;
    if (size_t slash = text.rfind('/'); slash != std::string::npos) text.insert(slash + 1, "\n");
    return text;
}

void Recorder::SaveSound(bool isOriginal) {
    const std::string stamp = DateTime::FormatLocal("yyyyMMdd-hhmmss");
    const AudioClipPtr& clip = isOriginal ? round_.original : round_.result;
    if (!clip) {
        Log::Warning(std::string("SaveSound: there is no ") + (isOriginal ? "original" : "result") +
                     " to save");
        onSaveDone.Invoke(nullptr);
        return;
    }
    const std::vector<uint8_t> bytes = SavWav::ConvertToWavBytes(*clip);
    const std::string name = std::string(isOriginal ? "O" : "S") + "_" + stamp + ".wav";
    const MediaSaveResult result = MediaSaver::SaveAudio(bytes, "Talomir", name);
    if (!result.saved) {
        // The clips stay as they are: the player can free the folder and save again.
        Log::Error("SaveSound: " + result.FailureMessage());
        onSaveDone.Invoke(&result);
        return;
    }
    Log::Info("Saved " + result.path.string());
    if (!isOriginal) savedResult_ = clip;
    onSaveDone.Invoke(&result);
}

void Recorder::SaveTest_Original() {
    if (round_.original)
        SavWav::Save("Original_" + DateTime::FormatLocal("yyyyMMdd-hhmmss"), *round_.original);
}

void Recorder::SaveTest_Solve() {
    if (round_.result) SavWav::Save("Solve_" + DateTime::FormatLocal("yyyyMMdd-hhmmss"), *round_.result);
}
