#include "ui/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/AudioSource.h"
#include "recording/Recorder.h"
#include "util/Settings.h"
#include "ui/MenuButton.h"

namespace {

// One partial of a note: a sine at `ratio` times the note's frequency, at `gain` of the first.
struct Partial {
    float ratio;
    float gain;
};

// Adds a note into `out` from sample `at`: its partials under a short linear attack and an exponential
// decay of time constant `decay` seconds. The sines run as rotating phasors (no sin per sample), so a
// note of a few thousand samples costs a few microseconds.
void AddNote(std::vector<float>& out, int at, int rate, float frequency, float attack, float decay,
             std::initializer_list<Partial> partials) {
    const int attackSamples = std::max(1, int(attack * float(rate)));
    const double fall = std::exp(-1.0 / (double(decay) * double(rate)));
    for (const Partial& p : partials) {
        const double w = 2.0 * std::numbers::pi * double(frequency) * double(p.ratio) / double(rate);
        if (w >= std::numbers::pi) continue;  // above half the rate: would fold back
        const double cw = std::cos(w), sw = std::sin(w);
        double re = 1.0, im = 0.0, envelope = double(p.gain);
        for (size_t i = size_t(std::max(0, at)); i < out.size(); ++i) {
            const int n = int(i) - at;
            const double rise = n < attackSamples ? double(n) / double(attackSamples) : 1.0;
            out[i] += float(im * envelope * rise);
            const double r = re * cw - im * sw;
            im = re * sw + im * cw;
            re = r;
            envelope *= fall;
        }
    }
}

// Scales the samples to peak at GameSounds::kPeak and lets the last millisecond fade to silence (the
// sound ends without a step).
std::vector<float> Finish(std::vector<float> s, int rate) {
    float peak = 0.f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    const float gain = peak > 0.f ? GameSounds::kPeak / peak : 0.f;
    const size_t tail = std::min(s.size(), size_t(std::max(1, rate / 1000)));
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t left = s.size() - i;
        const float fade = left <= tail ? float(left - 1) / float(tail) : 1.f;
        s[i] *= gain * fade;
    }
    return s;
}

std::vector<float> Silence(float seconds, int rate) {
    return std::vector<float>(size_t(std::max(1, int(seconds * float(rate)))), 0.f);
}

}  // namespace

std::vector<float> GameSounds::SynthesiseClick(int rate) {
    // A short tick: a high sine with an overtone, gone in a few milliseconds.
    std::vector<float> s = Silence(0.03f, rate);
    AddNote(s, 0, rate, 1900.f, 0.0005f, 0.005f, {{1.f, 1.f}, {2.7f, 0.35f}});
    return Finish(std::move(s), rate);
}

std::vector<float> GameSounds::SynthesiseStar(int index, int rate) {
    // A bell-like ping; the stars of a row climb a major triad (A5, C#6, E6).
    const float semitones[3] = {0.f, 4.f, 7.f};
    const float f = 880.f * std::exp2(semitones[std::clamp(index, 0, 2)] / 12.f);
    std::vector<float> s = Silence(0.18f, rate);
    AddNote(s, 0, rate, f, 0.003f, 0.05f, {{1.f, 1.f}, {2.f, 0.3f}, {3.01f, 0.12f}});
    return Finish(std::move(s), rate);
}

std::vector<float> GameSounds::SynthesiseAssembled(int rate) {
    // C6 E6 G6 C7 one after another, each ringing on under the next.
    std::vector<float> s = Silence(0.55f, rate);
    const float notes[4] = {1046.5f, 1318.5f, 1568.f, 2093.f};
    for (int k = 0; k < 4; ++k)
        AddNote(s, int(0.07f * float(k) * float(rate)), rate, notes[k], 0.004f, 0.12f,
                {{1.f, 1.f}, {2.f, 0.25f}});
    return Finish(std::move(s), rate);
}

void GameSounds::Awake() {
    const int rate = Settings::sampleRate > 0 ? Settings::sampleRate : 22050;
    click = AudioClip::FromSamples("Sound_Click", SynthesiseClick(rate), rate);
    for (int k = 0; k < 3; ++k)
        stars[size_t(k)] =
            AudioClip::FromSamples("Sound_Star" + std::to_string(k), SynthesiseStar(k, rate), rate);
    assembled = AudioClip::FromSamples("Sound_Assembled", SynthesiseAssembled(rate), rate);
    if (!player && gameObject()) {
        player = gameObject()->GetComponent<AudioSource>();
        if (!player) player = gameObject()->AddComponent<AudioSource>();
    }
}

void GameSounds::Start() {
    if (!clickOnEveryButton) return;
    Ref<GameSounds> self(this);
    // Those under a hidden panel too (they have not woken yet).
    for (const auto& root : scene().roots())
        for (MenuButton* button : root->GetComponentsInChildren<MenuButton>(true))
            button->OnPressed.AddListener([self] {
                if (self) self->PlayClick();
            });
}

Recorder* GameSounds::Watched() const {
    return recorder ? recorder.get() : Recorder::main;
}

void GameSounds::Update() {
    Recorder* r = Watched();
    const AudioClipPtr result = r ? r->round().result : nullptr;
    const bool fresh = result && lastResult_.lock() != result;
    lastResult_ = result;
    // A result already there when the component starts is not news.
    if (fresh && resultSeen_) PlayAssembled();
    resultSeen_ = true;
}

void GameSounds::PlayStar(int index) {
    Play(stars[size_t(std::clamp(index, 0, 2))]);
}

void GameSounds::Play(const AudioClipPtr& clip) {
    if (!Settings::sounds || !clip || !player) return;
    if (Recorder* r = Watched(); r && r->recFlag) return;
    player->SetClip(clip);
    player->Play();
}
