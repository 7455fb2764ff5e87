// The game's own sounds as they reach the output: a round played through the real event path with the
// output device standing in as a mixer the frames pull from (as a device's callback would, 1/60 s of
// 22050 Hz samples a frame), so that what the test inspects is the mixed stream the player would hear.
// The scorer is made to give three stars to every imitation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "e2e/GameFixture.h"
#include "platform/AudioClock.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSource.h"
#include "platform/SystemLanguage.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"
#include "ui/GameSounds.h"
#include "ui/ScoreStars.h"

namespace {

using namespace e2etest;

constexpr int kRate = 22050;
// -18 dBFS.
const float kLimit = std::pow(10.f, -18.f / 20.f);

// An output device the test drives: every voice is mixed when the frame pulls its samples.
class PulledOutput final : public AudioOutputBackend {
  public:
    PulledOutput() { mixer_.SetClockDriven(false, AudioClock::Now()); }
    int CreateVoice() override { return mixer_.CreateVoice(); }
    void DestroyVoice(int voice) override { mixer_.DestroyVoice(voice); }
    void Play(int voice, std::shared_ptr<const PlayBuffer> buffer, double startFrame, float volume) override {
        mixer_.Play(voice, std::move(buffer), startFrame, volume, AudioClock::Now());
    }
    void Stop(int voice) override { mixer_.Stop(voice); }
    void SetVolume(int voice, float volume) override { mixer_.SetVolume(voice, volume); }
    VoiceStatus Status(int voice) override { return mixer_.Status(voice, AudioClock::Now()); }
    bool HasDevice() override { return true; }

    void Pull(float seconds) {
        owed_ += double(seconds) * kRate;
        const int n = int(owed_);
        owed_ -= n;
        const size_t at = stream.size();
        stream.resize(at + size_t(n));
        mixer_.Mix(stream.data() + at, n, kRate);
    }
    std::vector<float> stream;

  private:
    AudioMixer mixer_;
    double owed_ = 0;
};

// Where the whole of `sound` lies in `stream` on its own (sample for sample), from `from` on; -1: nowhere.
long FindSound(const std::vector<float>& stream, const std::vector<float>& sound, size_t from = 0) {
    if (sound.empty() || stream.size() < sound.size()) return -1;
    for (size_t i = from; i + sound.size() <= stream.size(); ++i) {
        size_t j = 0;
        while (j < sound.size() && std::fabs(stream[i + j] - sound[j]) < 1e-6f) ++j;
        if (j == sound.size()) return long(i);
    }
    return -1;
}

float Peak(const std::vector<float>& s, size_t at, size_t n) {
    float peak = 0;
    for (size_t i = at; i < at + n && i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

class GameSoundsOutput : public GameFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (HasFatalFailure()) return;
        auto output = std::make_unique<PulledOutput>();
        out_ = output.get();
        AudioOutput::Install(std::move(output));
        afterFrame_ = [this](double) { out_->Pull(kFrame); };
        RoundScore::main->scoreSolve = [](const ImitationScore::RoundAnchors&, int index,
                                          std::span<const float>) {
            ImitationScore::SliceScore s;
            s.index = index;
            s.score = 95.f;
            s.stars = 3;
            return s;
        };
    }
    void TearDown() override {
        afterFrame_ = nullptr;
        GameFixture::TearDown();
        AudioOutput::Install(nullptr);
        // The next test starts with the sounds on, as a first run does.
        Prefs::DeleteKey("Settings_Sounds");
    }
    // Where the sound lies in what was played from `from` on, checked for its peak.
    long Heard(const AudioClipPtr& clip, size_t from, const std::string& what) {
        const std::vector<float> sound = clip->GetAll();
        const long at = FindSound(out_->stream, sound, from);
        if (at >= 0) {
            EXPECT_LE(Peak(out_->stream, size_t(at), sound.size()), kLimit) << what;
        }
        return at;
    }
    PulledOutput* out_ = nullptr;
};

TEST_P(GameSoundsOutput, ClicksStarsAndTheAssembledResultReachTheOutputOnlyWithSoundsOn) {
    const bool on = GetParam();
    Recorder* rec = game_.recorder;
    Menu* menu = game_.menu;
    GameSounds* sounds = game_.sounds;
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(Until([&] { return rec->isMicrophoneInitialized && Settled(); }, 5.f));

    // The gear: its click, the sounds being on from the start. The settings keep them on or turn them off.
    size_t mark = out_->stream.size();
    Click(menu->mBtn_Step0_Settings, "settings");
    ASSERT_TRUE(Until([&] { return Shown(menu->label_Settings); }, 3.f));
    EXPECT_GE(Heard(sounds->click, mark, "the gear's click"), 0);
    ASSERT_EQ(menu->mBtn_Settings_Sounds_CheckBox->stateCounter, 1) << "on by default";
    if (!on) Click(menu->mBtn_Settings_Sounds_CheckBox, "sounds off");
    Click(menu->label_Settings->gameObject()->FindChild("Save"), "save");
    ASSERT_TRUE(Until([&] { return menu->label_Settings->isHided && Settled(); }, 3.f));
    EXPECT_EQ(Settings::sounds, on);
    EXPECT_EQ(Prefs::GetInt("Settings_Sounds", -1), on ? 1 : 0);

    ASSERT_TRUE(game_.controller->StartRoundFromFile(phrase_.string()));
    ASSERT_TRUE(Until([&] { return SettledAt(1); })) << LogText();
    // A press of a button that plays a piece: its click mixes with the piece.
    mark = out_->stream.size();
    Click(menu->mBtn_Step1_PlaySegment, "play the piece");
    ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }));
    // The piece played whole, with the click over its start (both began in the same device buffer).
    ASSERT_NE(game_.player->clip(), nullptr);
    std::vector<float> mixed = game_.player->clip()->GetAll();
    const std::vector<float> click = sounds->click->GetAll();
    if (on)
        for (size_t i = 0; i < click.size() && i < mixed.size(); ++i) mixed[i] += click[i];
    EXPECT_GE(FindSound(out_->stream, mixed, mark), 0) << "the click mixes with the piece";

    // An imitation scored three stars: they pop in one after another, a chime each, rising.
    ScoreStars* stars = scene_.Find("Score")->GetComponent<ScoreStars>();
    std::vector<std::array<float, 3>> scales;
    afterFrame_ = [&](double) {
        out_->Pull(kFrame);
        const ScoreStars::Row& row = stars->stripRows.empty() ? stars->counterRow : stars->stripRows[0];
        if (row.root && row.root->activeInHierarchy() && row.shown == 3)
            scales.push_back({row.stars[0]->transform()->localScale.x,
                              row.stars[1]->transform()->localScale.x,
                              row.stars[2]->transform()->localScale.x});
    };
    mark = out_->stream.size();
    // While the take runs nothing of the game's sounds plays (the microphone would take it in): not the
    // record button's own click either. Its stop clicks.
    Click(menu->mBtn_Step1_RecordSolveSegment, "start the solve");
    ASSERT_TRUE(rec->recFlag);
    Seconds(1.2f);
    const std::vector<float> duringTake(out_->stream.begin() + long(mark), out_->stream.end());
    EXPECT_LT(FindSound(duringTake, click), 0) << "a click while recording";
    Click(menu->mBtn_Step1_RecordSolveSegment, "stop the solve");
    ASSERT_FALSE(rec->recFlag);
    ASSERT_TRUE(
        Until([&] { return Settled() && rec->round().solved == 1 && RoundScore::main->slices[0].scored; }));
    Seconds(1.5f);
    long previous = long(mark) - 1;
    for (int k = 0; k < 3; ++k) {
        const long at = Heard(sounds->stars[size_t(k)], mark, "star " + std::to_string(k));
        EXPECT_EQ(at >= 0, on) << "star " << k;
        if (on) {
            EXPECT_GT(at, previous) << "star " << k << " after the one before";
        }
        previous = at;
    }
    ASSERT_FALSE(scales.empty());
    // Each star grows from nothing after the one before has begun, overshoots a little, and settles at
    // its size.
    std::array<int, 3> begins{-1, -1, -1};
    bool overshot = false;
    for (size_t f = 0; f < scales.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            if (begins[size_t(k)] < 0 && scales[f][size_t(k)] > 0.01f) begins[size_t(k)] = int(f);
            overshot |= scales[f][size_t(k)] > 1.001f;
        }
    EXPECT_LT(scales.front()[2], 0.01f) << "the last star is not there at first";
    EXPECT_GE(begins[0], 0);
    EXPECT_GT(begins[1], begins[0]);
    EXPECT_GT(begins[2], begins[1]);
    EXPECT_TRUE(overshot) << "an easing pop";
    EXPECT_EQ(scales.back(), (std::array<float, 3>{1.f, 1.f, 1.f}));

    // The rest of the pieces, then put together: the assembled sound.
    afterFrame_ = [this](double) { out_->Pull(kFrame); };
    for (int k = 1; k < int(rec->round().pieces.size()); ++k) {
        ASSERT_TRUE(Until([&] { return Settled(); }));
        Click(menu->mBtn_Step1_PlaySegment, "play the piece");
        ASSERT_TRUE(Until([&] { return !rec->isPlayState && Settled(); }));
        RecordWith(menu->mBtn_Step1_RecordSolveSegment, 1.2f, "the solve");
        ASSERT_TRUE(Until([&] { return Settled() && rec->round().solved == k + 1; }));
    }
    ASSERT_TRUE(Until([&] { return SettledAt(2); }));
    mark = out_->stream.size();
    Click(menu->label_Step2_Complete->gameObject(), "put together");
    Seconds(0.7f);
    EXPECT_EQ(Heard(sounds->assembled, mark, "put together") >= 0, on);

    // Off or on, the pieces themselves played.
    EXPECT_GT(Peak(out_->stream, 0, out_->stream.size()), 0.f);
}

INSTANTIATE_TEST_SUITE_P(SoundsOnAndOff, GameSoundsOutput, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The settings' Sounds row in both languages: inside the card, and clear of every other control and caption
// of the panel.
class SoundsRow : public GameFixture, public ::testing::WithParamInterface<SystemLanguage> {
  protected:
    void SetUp() override {
        Locale::SetOverride(GetParam());
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Locale::SetOverride(std::nullopt);
    }
    struct Box {
        glm::vec2 min, max;
    };
    static Box BoxOf(GameObject* o) {
        glm::vec3 c[4];
        o->GetComponent<RectTransform>()->GetWorldCorners(c);
        return {{c[0].x, c[0].y}, {c[2].x, c[2].y}};
    }
};

TEST_P(SoundsRow, SitsInsideTheSettingsCardClearOfTheOtherRows) {
    Menu* menu = game_.menu;
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    Click(menu->mBtn_Step0_Settings, "settings");
    ASSERT_TRUE(Until([&] { return Shown(menu->label_Settings); }, 3.f));
    Shot(GetParam() == SystemLanguage::Russian ? "settings-ru" : "settings-en");
    GameObject* card = menu->label_Settings->gameObject();
    const Box panel = BoxOf(card);
    for (const char* mine : {"Sounds", "Caption_Sounds"}) {
        GameObject* o = card->FindChild(mine);
        ASSERT_NE(o, nullptr) << mine;
        ASSERT_TRUE(o->activeInHierarchy()) << mine;
        const Box b = BoxOf(o);
        EXPECT_TRUE(b.min.x >= panel.min.x && b.min.y >= panel.min.y && b.max.x <= panel.max.x &&
                    b.max.y <= panel.max.y)
            << mine << " leaves the card";
        for (int i = 0; i < card->childCount(); ++i) {
            GameObject* child = card->GetChild(i);
            const std::string name = child->name;
            if (name == "Sounds" || name == "Caption_Sounds" || !child->activeInHierarchy() ||
                !child->GetComponent<RectTransform>())
                continue;
            const Box other = BoxOf(child);
            // The card's own title and background span it; only rows beside or under this one count.
            if (other.max.x - other.min.x >= panel.max.x - panel.min.x - 1.f) continue;
            const bool apart = b.max.x <= other.min.x || other.max.x <= b.min.x || b.max.y <= other.min.y ||
                               other.max.y <= b.min.y;
            EXPECT_TRUE(apart) << mine << " overlaps " << name;
        }
    }
    const Text* caption = card->FindChild("Caption_Sounds")->GetComponent<Text>();
    EXPECT_EQ(caption->text, GetParam() == SystemLanguage::Russian ? "Звуки" : "Sounds");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SoundsRow,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian),
                         [](const auto& info) {
                             return info.param == SystemLanguage::Russian ? "ru" : "en";
                         });

// SDL's own output on its disk driver, which writes what the device plays to a file: a button's click is
// there, sample for sample.
class SdlDeviceClick : public GameFixture {
  protected:
    void TearDown() override {
        GameFixture::TearDown();
        SdlAudio::Shutdown();
        for (const char* name :
             {"SDL_AUDIODRIVER", "SDL_DISKAUDIODELAY", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"})
            unsetenv(name);
    }
};

TEST_F(SdlDeviceClick, AButtonsClickReachesTheOutputDevice) {
    const fs::path dir = testenv::FreshDir("output");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);
    ASSERT_TRUE(SdlAudio::Install());
    ASSERT_TRUE(AudioOutput::backend().HasDevice());
    ASSERT_TRUE(Until([&] { return Settled(); }, 5.f));
    Click(game_.menu->mBtn_Step0_Settings, "settings");
    ASSERT_TRUE(UntilOnTheClock([&] { return !game_.sounds->player->isPlaying(); }, 30));
    SdlAudio::Shutdown();

    std::ifstream in(dir / "out.raw", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> played(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), played.size() * sizeof(float), reinterpret_cast<char*>(played.data()));
    const std::vector<float> click = game_.sounds->click->GetAll();
    const long at = FindSound(played, click);
    ASSERT_GE(at, 0) << "the click is not in what the device played (" << played.size() << " samples)";
    EXPECT_LE(Peak(played, size_t(at), click.size()), kLimit);
}

}  // namespace
