// The whole game on SDL's pulseaudio driver against a PulseAudio server of the test's own
// (scripts/pulse-server.sh): the path a player's sound takes on a desktop. Speech is played into the
// server's microphone with pacat and what the game plays is recorded from its speakers with parec, so the
// capture, the output and the device events are SDL's and the server's own, not stand-ins.
//
// The game (see e2e/GameFixture.h) is driven by real SDL events; its frames are paced to wall time here,
// since the server delivers and takes samples in real time. Waits are on conditions with generous bounds.
// Each case starts its own server; the cases hold a resource lock ("pulse") so they never run at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "e2e/GameFixture.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/CaptureBuffer.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/ui/Text.h"
#include "pulse/PulseServer.h"
#include "scene/DeviceMessages.h"
#include "ui/ToastMessage.h"

namespace {

using namespace e2etest;
using namespace pulsetest;

constexpr int kRate = 22050;
// The server's microphone as SDL names it (the source's description).
constexpr const char* kMicName = "Microphone";
// Read at 150 words a minute: about 7 s, cut into four or five slices, with a pause between sentences.
constexpr const char* kSpeech =
    "the quick brown fox jumps over the lazy dog. then it runs far away, into the dark forest, and sleeps.";

std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// What the game shows the player, through the real event path, on real devices.
class SoundGame : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        built_ = true;
        // Game seconds never run ahead of wall time: the devices deliver and take samples in real time.
        paceStart_ = std::chrono::steady_clock::now();
        afterFrame_ = [this](double) {
            ++pacedFrames_;
            const auto due = paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(pacedFrames_ * double(kFrame)));
            const auto now = std::chrono::steady_clock::now();
            if (now < due)
                std::this_thread::sleep_until(due);
            else if (now - due > std::chrono::milliseconds(100))
                paceStart_ = now - (due - paceStart_);  // a slow stretch is not made up by racing after it
        };
        // The recorder starts its capture before the first frame: SDL's devices are there before it.
        Microphone::UseFileForThisRun("");
    }
    void TearDown() override {
        if (built_) GameFixture::TearDown();
        SdlAudio::Shutdown();
        HeadlessMicrophone::Install();
        unsetenv("SDL_AUDIODRIVER");
        Locale::SetOverride(std::nullopt);
    }

    bool Toasted(const std::string& text) {
        for (const auto& root : scene_.roots())
            for (ToastMessage* toast : root->GetComponentsInChildren<ToastMessage>(false))
                if (toast->txt_Message && toast->txt_Message->text == text) return true;
        return false;
    }
    bool Toasted(const DeviceMessages::Text& t) { return Toasted(ru_ ? t.ru : t.en); }

    bool built_ = false;
    bool ru_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    long pacedFrames_ = 0;
};

class SoundServer : public SoundGame {
  protected:
    void SetUp() override {
        if (!PulseInstalled())
            GTEST_SKIP()
                << "pulseaudio is not installed (Debian: pulseaudio pulseaudio-utils); the sound-server "
                   "tests need it";
        SoundGame::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(server_.Start(testenv::FreshDir("pulse"), error)) << error;
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        ASSERT_TRUE(SdlAudio::Install()) << LogText();

        speech_ = testenv::FreshDir("speech") / "speech.wav";
        ASSERT_EQ(testenv::Shell("espeak-ng -s 150 -w " + Q(speech_) + " '" + kSpeech + "'"), 0);
        std::string readError;
        ASSERT_TRUE(ReadAudioFileMono(speech_.string(), kRate, speechSamples_, readError)) << readError;
    }
    void TearDown() override {
        SoundGame::TearDown();
        server_.Stop();
    }

    // How far the capture had come at a moment of wall time.
    struct CaptureMark {
        uint64_t written = 0;
        std::chrono::steady_clock::time_point at;
    };
    CaptureMark MarkCapture() {
        auto* capture = dynamic_cast<CaptureBuffer*>(&game_.recorder->clip_Rec->storage());
        return {capture ? capture->TotalWritten() : 0, std::chrono::steady_clock::now()};
    }
    // Waits until the capture has delivered every sample up to now since the mark: on a busy machine it
    // may trail real time by seconds, and a press of stop takes only what has arrived.
    void WaitForCaptureToCatchUp(const CaptureMark& mark) {
        const double due = std::chrono::duration<double>(std::chrono::steady_clock::now() - mark.at).count();
        auto* capture = dynamic_cast<CaptureBuffer*>(&game_.recorder->clip_Rec->storage());
        ASSERT_NE(capture, nullptr);
        // Less a device buffer or two it may still hold.
        const double need = std::max(0.0, due - 0.1) * kRate;
        EXPECT_TRUE(Until([&] { return double(capture->TotalWritten() - mark.written) >= need; }, 60.f))
            << "the capture did not catch up with real time";
    }

    void WaitForMicrophone() {
        ASSERT_TRUE(Until([&] { return game_.recorder->isMicrophoneInitialized && Settled(); }, 20.f))
            << LogText();
    }
    // Presses record, plays the speech into the server's microphone with pacat, lets `tail` seconds of
    // silence follow, and presses record again; returns the take as the recorder holds it.
    std::vector<float> RecordOriginalThroughTheServer(float tail = 0.6f) {
        Recorder* rec = game_.recorder;
        // Keeps a clip of the take as it stops.
        rec->debug = true;
        const CaptureMark mark = MarkCapture();
        Click(game_.menu->mBtn_Step0_Record, "record the original");
        EXPECT_TRUE(rec->recFlag);
        Seconds(0.3f);
        Child pacat;
        EXPECT_TRUE(pacat.Spawn(PlayIntoMicrophone(speech_)));
        EXPECT_TRUE(Until([&] { return !pacat.Running(); }, 60.f)) << "pacat did not finish";
        EXPECT_EQ(pacat.Wait(), 0);
        Seconds(tail);
        WaitForCaptureToCatchUp(mark);
        Click(game_.menu->mBtn_Step0_Record, "stop the original");
        EXPECT_FALSE(rec->recFlag);
        // The take as it was taken out of the capture (its copy is freed at the stop).
        EXPECT_TRUE(rec->debugClipOriginal);
        std::vector<float> take =
            rec->debugClipOriginal ? rec->debugClipOriginal->GetAll() : std::vector<float>{};
        return take;
    }
    // Plays the current piece to its end (the solve's record button waits for it).
    void PlayPiece() {
        ASSERT_TRUE(Until([&] { return Settled(); }, 10.f));
        Click(game_.menu->mBtn_Step1_PlaySegment, "play the piece");
        ASSERT_TRUE(Until([&] { return !game_.recorder->isPlayState && Settled(); }, 30.f));
    }

    PulseServer server_;
    fs::path speech_;
    std::vector<float> speechSamples_;
};

// A slice's extent in samples of the recording it was cut from.
struct Extent {
    long from = 0, to = 0;
};
// The slices index the trimmed original in reverse; `trimmedStart` is where the trimmed original starts
// in the recording and `trimmedLength` its length.
Extent InRecording(long trimmedStart, long trimmedLength, long sliceFrom, long sliceTo) {
    return {trimmedStart + trimmedLength - sliceTo, trimmedStart + trimmedLength - sliceFrom};
}

TEST_F(SoundServer, SpeechIntoTheMicrophoneIsSlicedAsTheToolSlicesTheSameSpeech) {
    Recorder* rec = game_.recorder;
    WaitForMicrophone();
    if (HasFatalFailure()) return;
    // The server's microphone by its name; the sinks' monitors are no microphones.
    EXPECT_EQ(Microphone::devices(), std::vector<std::string>{kMicName});
    EXPECT_EQ(rec->captureDevice(), kMicName);

    const std::vector<float> take = RecordOriginalThroughTheServer();
    ASSERT_TRUE(Until([&] { return SettledAt(1); }, 30.f)) << LogText();
    Shot("sliced");

    // The speech came through whole: where it lies in the take.
    const Match speech = BestMatch(take, speechSamples_);
    std::cout << "speech in the take at " << speech.lag << " samples, correlation " << speech.correlation
              << "\n";
    ASSERT_GT(speech.correlation, 0.999);
    const long tail = long(take.size()) - speech.lag - long(speechSamples_.size());
    ASSERT_GE(speech.lag, 0);
    ASSERT_GE(tail, 0);

    // The tool on the same speech, with the same silence around it as the game heard: the slices are
    // cut on a grid of envelope windows counted from the recording's end, so only a file of the take's
    // length with the speech at the take's place gives the tool the game's grid.
    const fs::path placed = speech_.parent_path() / "placed.wav";
    ASSERT_EQ(testenv::Shell("sox " + Q(speech_) + " " + Q(placed) + " pad " + std::to_string(speech.lag) +
                             "s " + std::to_string(tail) + "s"),
              0);
    const fs::path json = speech_.parent_path() / "analysis.json";
    ASSERT_EQ(testenv::Shell(Q(testenv::BinaryDir() / "talomir-cli") + " analyze " + Q(placed) +
                             " --json > " + Q(json)),
              0);
    const nlohmann::json tool = nlohmann::json::parse(std::ifstream(json));
    ASSERT_TRUE(tool["error"].is_null()) << tool.dump();
    const long toolLength = tool["originalSamples"].get<long>();
    const long toolStart =
        tool["recordedSamples"].get<long>() - tool["trim"]["startSample"].get<long>() - toolLength;

    // The game's trimmed original in its take.
    ASSERT_NE(rec->round().original, nullptr);
    std::vector<float> original(size_t(rec->round().original->samples()));
    ASSERT_TRUE(rec->round().original->GetData(original, 0, false));
    const Match trimmed = BestMatch(take, original);
    ASSERT_GT(trimmed.correlation, 0.99);
    const long gameLength = long(original.size());

    const auto& slices = tool["slices"];
    ASSERT_EQ(rec->round().pieces.size(), slices.size());
    std::cout << rec->round().pieces.size() << " slices; boundary errors (ms):";
    for (size_t i = 0; i < slices.size(); ++i) {
        const TrimInfo& t = rec->round().pieces[i];
        const Extent game = InRecording(trimmed.lag, gameLength, t.sliceFrom, t.sliceTo);
        const Extent file = InRecording(toolStart, toolLength, slices[i]["sliceFrom"].get<long>(),
                                        slices[i]["sliceTo"].get<long>());
        const double fromMs = 1000.0 * double(game.from - file.from) / kRate;
        const double toMs = 1000.0 * double(game.to - file.to) / kRate;
        std::cout << " " << fromMs << "/" << toMs;
        EXPECT_LE(std::abs(fromMs), 20.0) << "slice " << i << " starts elsewhere than the tool's";
        EXPECT_LE(std::abs(toMs), 20.0) << "slice " << i << " ends elsewhere than the tool's";
    }
    std::cout << "\n";

    // For the record: the bare file, on a grid of its own, may be cut otherwise.
    ASSERT_EQ(testenv::Shell(Q(testenv::BinaryDir() / "talomir-cli") + " analyze " + Q(speech_) +
                             " --json > " + Q(json)),
              0);
    std::cout << "the tool on the bare file: " << nlohmann::json::parse(std::ifstream(json))["slices"].size()
              << " slices\n";
}

TEST_F(SoundServer, APiecePlayedByTheGameReachesTheSpeakers) {
    Recorder* rec = game_.recorder;
    WaitForMicrophone();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AudioOutput::backend().HasDevice()) << LogText();
    ASSERT_TRUE(game_.controller->StartRoundFromFile(speech_.string()));
    ASSERT_TRUE(Until([&] { return SettledAt(1); }, 30.f)) << LogText();

    const fs::path heardFile = testenv::FreshDir("speakers") / "heard.raw";
    Child parec;
    // At the speakers' own 44.1 kHz: the server's conversion of the game's 22.05 kHz up to it and of the
    // monitor back down would put a fractional delay on what is heard, different from run to run.
    ASSERT_TRUE(parec.Spawn(RecordSpeakers(2 * kRate), heardFile));
    // The monitor gives silence as long as nothing plays: the recording runs once the file grows.
    ASSERT_TRUE(Until([&] { return fs::exists(heardFile) && fs::file_size(heardFile) > 0; }, 30.f))
        << "parec records nothing";

    Click(game_.menu->mBtn_Step1_PlaySegment, "play the piece");
    ASSERT_TRUE(game_.player->isPlaying());
    const AudioClipPtr clip = game_.player->clip();
    ASSERT_NE(clip, nullptr);
    std::vector<float> piece(size_t(clip->samples()));
    ASSERT_TRUE(clip->GetData(piece, 0, false));
    ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }, 30.f));
    Seconds(0.5f);  // what the server still holds
    parec.Interrupt();

    // Back at the game's rate, in the phase of the two that lines up with the piece's samples.
    const std::vector<float> recorded = ReadRawFloats(heardFile);
    std::vector<float> heard;
    Match m;
    for (size_t phase : {0, 1}) {
        std::vector<float> candidate = EverySecond(recorded, phase);
        const Match c = BestMatch(candidate, piece);
        if (heard.empty() || c.correlation > m.correlation) {
            heard = std::move(candidate);
            m = c;
        }
    }
    std::cout << "piece of " << piece.size() << " samples heard at " << m.lag << " of " << heard.size()
              << ", correlation " << m.correlation << " as a whole\n";
    // Part by part: every part heard, in order, nothing repeated. A machine busy enough to keep SDL's
    // device thread from its buffer for a moment lets the server play silence there, and the rest of the
    // piece comes that much later; such gaps are allowed, a tenth of a second in all.
    constexpr size_t kPart = 4096;
    const std::vector<PartMatch> parts = MatchInParts(heard, piece, kPart);
    ASSERT_GE(parts.size(), piece.size() / kPart / 2) << "the piece is mostly quiet";
    long gaps = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartMatch& p = parts[i];
        // A gap inside a part leaves only its larger share matching.
        EXPECT_GT(p.correlation, 0.8) << "the part at sample " << p.from << " was not heard";
        if (i == 0) continue;
        const long shift = p.offset - parts[i - 1].offset;
        EXPECT_GE(shift, -2) << "the part at sample " << p.from << " was heard before the one ahead of it ended";
        if (shift > 2) {
            std::cout << "a gap of " << shift << " samples before the part at " << p.from << "\n";
            gaps += shift;
        }
    }
    EXPECT_LE(gaps, kRate / 10) << "the piece was heard with gaps";
    EXPECT_GE(parts.front().offset, 0) << "the piece's start was not heard";
    EXPECT_LE(parts.back().offset + long(piece.size()), long(heard.size())) << "the piece's end was not heard";
}

TEST_F(SoundServer, TheMicrophoneUnloadedMidTakeIsToldLoadedAgainRecordsAndTheRoundStaysWhole) {
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    WaitForMicrophone();
    if (HasFatalFailure()) return;
    RecordOriginalThroughTheServer();
    ASSERT_TRUE(Until([&] { return SettledAt(1); }, 30.f)) << LogText();
    const size_t slices = rec->round().pieces.size();
    ASSERT_GE(slices, 2u);
    const int originalSamples = rec->round().original->samples();

    // A solve with speech coming in, the microphone's module unloaded a second into it.
    PlayPiece();
    Click(menu->mBtn_Step1_RecordSolveSegment, "record the solve");
    ASSERT_TRUE(rec->recFlag);
    Child pacat;
    ASSERT_TRUE(pacat.Spawn(PlayIntoMicrophone(speech_)));
    Seconds(1.f);
    ASSERT_TRUE(server_.MicOff());
    ASSERT_TRUE(Until([&] { return !rec->recFlag && !rec->isMicrophoneInitialized; }, 20.f)) << LogText();
    ASSERT_TRUE(Until([&] { return Toasted(DeviceMessages::kMicrophoneLostKept); }, 5.f)) << LogText();
    Shot("unloaded");
    EXPECT_EQ(rec->round().solved, 1) << "the take so far is the slice's solve";
    ASSERT_NE(rec->round().solves[0], nullptr);
    const AudioClipPtr firstSolve = rec->round().solves[0];
    pacat.Wait();

    // Loaded again: the game says so and captures from it.
    ASSERT_TRUE(server_.MicOn());
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized; }, 20.f)) << LogText();
    ASSERT_TRUE(Until([&] { return Toasted(DeviceMessages::kMicrophoneBack); }, 5.f)) << LogText();
    // SDL may still list the unloaded source for a while (on a busy machine its removal comes late): the
    // source loaded again is then "Microphone (2)", the same device under SDL's name for a second entry.
    EXPECT_EQ(rec->captureDevice().rfind(kMicName, 0), 0u) << rec->captureDevice();
    Shot("loaded-again");

    // The next solve records the speech.
    PlayPiece();
    const CaptureMark mark = MarkCapture();
    Click(menu->mBtn_Step1_RecordSolveSegment, "record the next solve");
    ASSERT_TRUE(rec->recFlag);
    ASSERT_TRUE(pacat.Spawn(PlayIntoMicrophone(speech_)));
    Seconds(2.f);
    WaitForCaptureToCatchUp(mark);
    Click(menu->mBtn_Step1_RecordSolveSegment, "stop the next solve");
    pacat.Interrupt();
    ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == 2; }, 20.f)) << LogText();
    ASSERT_NE(rec->round().solves[1], nullptr);
    std::vector<float> solve(size_t(rec->round().solves[1]->samples()));
    ASSERT_TRUE(rec->round().solves[1]->GetData(solve, 0, false));
    float peak = 0;
    for (float s : solve) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "the solve after the reload holds no speech";

    // Nothing of the round went.
    EXPECT_EQ(rec->round().pieces.size(), slices);
    EXPECT_EQ(rec->round().original->samples(), originalSamples);
    EXPECT_EQ(rec->round().solves[0], firstSolve);
}

// No server at all (PULSE_SERVER names a socket nobody listens on): the game runs and says there is no
// microphone and no sound, in the player's language.
class NoSoundServer : public SoundGame, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        ru_ = GetParam() == SystemLanguage::Russian;
        SoundGame::SetUp();
        if (HasFatalFailure()) return;
        const fs::path dir = testenv::FreshDir("nopulse");
        { std::ofstream(dir / "client.conf") << "autospawn = no\n"; }
        setenv("PULSE_SERVER", ("unix:" + (dir / "nothing").string()).c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", (dir / "client.conf").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        EXPECT_FALSE(SdlAudio::Install()) << "SDL's pulseaudio driver started without a server";
    }
    void TearDown() override {
        SoundGame::TearDown();
        unsetenv("PULSE_SERVER");
        unsetenv("PULSE_CLIENTCONFIG");
    }
};

TEST_P(NoSoundServer, TheGameSaysThereIsNoMicrophoneAndNoSound) {
    ASSERT_TRUE(Until(
        [&] { return Shown(game_.controller->label_NoMicrophone) && Toasted(DeviceMessages::kNoSound); },
        10.f))
        << LogText();
    Shot(ru_ ? "no-server-ru" : "no-server-en");
    EXPECT_FALSE(game_.recorder->isMicrophoneInitialized);
    EXPECT_FALSE(AudioOutput::backend().HasDevice());
}

INSTANTIATE_TEST_SUITE_P(Languages, NoSoundServer,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? std::string("Russian")
                                                                          : std::string("English");
                         });

}  // namespace
