// The imitation score on speech of two engines (espeak-ng and flite), four voices each, men and women, at
// two speeds: the stars must follow what was said, not who said it or at what pitch. The speech is made
// once per build folder by tests/dsp/make-speech-set.sh. The voices are split in two halves: the score's
// settings and star thresholds were chosen on the first; the second is held out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dsp/ImitationScore.h"
#include "platform/AudioFile.h"
#include "support/TestEnv.h"

namespace {

namespace is = ImitationScore;
namespace fs = std::filesystem;
constexpr int kRate = is::kSampleRate;

const std::vector<std::string> kUtterances = {"good_morning", "open_the_door", "seven_apples", "thank_you",
                                              "blue_river",   "hello_there",   "my_garden",    "coffee_time"};
struct Voice {
    const char* name;
    bool heldOut;
};
// Each half has a man and a woman of espeak-ng and two voices of flite (flite has one woman: slt).
const std::vector<Voice> kVoices = {{"em1", false}, {"ef2", false}, {"fkal", false}, {"fawb", false},
                                    {"em3", true},  {"ef4", true},  {"frms", true},  {"fslt", true}};

const fs::path& SetDir() {
    static const fs::path dir = [] {
        const fs::path d = testenv::BinaryDir() / "test-data" / "speech-set";
        const std::string script = (testenv::SourceDir() / "tests" / "dsp" / "make-speech-set.sh").string();
        EXPECT_EQ(testenv::Shell("sh '" + script + "' '" + d.string() + "'"), 0);
        return d;
    }();
    return dir;
}

const std::vector<float>& Clip(const std::string& name) {
    static std::map<std::string, std::vector<float>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::vector<float> samples;
    std::string error;
    EXPECT_TRUE(ReadAudioFileMono((SetDir() / (name + ".wav")).string(), kRate, samples, error)) << error;
    return cache[name] = std::move(samples);
}

std::string Name(size_t utterance, size_t voice, const char* speed, const char* form) {
    return kUtterances[utterance] + "_" + kVoices[voice].name + "_" + speed + form;
}

// White noise of the given RMS level in dB of full scale.
std::vector<float> Noise(double seconds, double levelDb, uint32_t seed) {
    std::vector<float> out(size_t(seconds * kRate));
    const double amp = std::pow(10.0, levelDb / 20.0) * std::sqrt(3.0);
    for (float& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = float(amp * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0));
    }
    return out;
}

struct Figures {
    std::vector<float> good, poor;
    int goodStarred = 0, poorUnstarred = 0, right = 0, pairs = 0;
    double Auc() const {
        double wins = 0;
        for (float g : good)
            for (float p : poor) wins += g > p ? 1.0 : g == p ? 0.5 : 0.0;
        return wins / (double(good.size()) * double(poor.size()));
    }
    double GoodShare() const { return double(goodStarred) / double(good.size()); }
    double PoorShare() const { return double(poorUnstarred) / double(poor.size()); }
    double OrderedShare() const { return double(right) / pairs; }
    void Print(const char* name) const {
        std::printf(
            "%s: good with a star %.1f %% (%zu), poor without %.1f %% (%zu), pairs ordered %.1f %%, "
            "AUC %.4f\n",
            name, 100 * GoodShare(), good.size(), 100 * PoorShare(), poor.size(), 100 * OrderedShare(),
            Auc());
    }
};

TEST(ImitationScoreSpeechSet, StarsFollowTheWordsInAnyVoiceAtAnyPitch) {
    ASSERT_TRUE(fs::exists(SetDir() / "complete"));
    Figures whole, heldOut, tuning;
    std::map<std::string, std::pair<int, int>> starredByKind;  // over the whole set: (with a star, all)
    for (size_t tv = 0; tv < kVoices.size(); ++tv) {
        // A round: every utterance of the voice, reversed.
        std::vector<std::vector<float>> slices;
        for (size_t u = 0; u < kUtterances.size(); ++u) slices.push_back(Clip(Name(u, tv, "normal", "_rev")));
        const is::RoundAnchors round = is::ComputeRoundAnchors(slices);
        for (size_t u = 0; u < kUtterances.size(); ++u) {
            SCOPED_TRACE(Name(u, tv, "normal", "_rev"));
            ASSERT_LE(slices[u].size(), size_t(1.5 * kRate));
            auto score = [&](const std::vector<float>& solve) {
                return is::ScoreSolve(round, int(u), solve).score;
            };
            EXPECT_EQ(score(slices[u]), 100.f);
            EXPECT_EQ(score(std::vector<float>(kRate * 3 / 2, 0.f)), 0.f);

            // Each imitation of the target: its kind, whether it is good, and which half it belongs to.
            struct Imitation {
                std::string kind;
                bool good;
                bool heldOut;  // all its voices held out
                bool tuning;   // none of its voices held out
                float score;
            };
            std::vector<Imitation> imitations;
            const bool targetHeldOut = kVoices[tv].heldOut;
            for (size_t v = 0; v < kVoices.size(); ++v) {
                if (v == tv) continue;
                const bool both = targetHeldOut && kVoices[v].heldOut;
                const bool neither = !targetHeldOut && !kVoices[v].heldOut;
                const std::string engine =
                    kVoices[v].name[0] == kVoices[tv].name[0] ? "same engine" : "other engine";
                for (const char* speed : {"slow", "normal"})
                    imitations.push_back({"voice, " + engine + ", " + speed, true, both, neither,
                                          score(Clip(Name(u, v, speed, "_rev")))});
                // Other words in another voice of the same half.
                if (kVoices[v].heldOut == targetHeldOut)
                    imitations.push_back(
                        {"other words", false, both, neither,
                         score(Clip(Name((u + 1 + v % (kUtterances.size() - 1)) % kUtterances.size(), v,
                                         "normal", "_rev")))});
            }
            imitations.push_back({"up 400 cents", true, targetHeldOut, !targetHeldOut,
                                  score(Clip(Name(u, tv, "normal", "_up")))});
            imitations.push_back({"down 400 cents", true, targetHeldOut, !targetHeldOut,
                                  score(Clip(Name(u, tv, "normal", "_down")))});
            imitations.push_back(
                {"forwards", false, targetHeldOut, !targetHeldOut, score(Clip(Name(u, tv, "normal", "")))});
            imitations.push_back({"faint noise", false, targetHeldOut, !targetHeldOut,
                                  score(Noise(1.2, -45, uint32_t(u + 1)))});
            imitations.push_back(
                {"silence", false, targetHeldOut, !targetHeldOut, score(std::vector<float>(kRate, 0.f))});

            // Whether an imitation counts in the figures of `f`.
            auto in = [&](const Figures* f, const Imitation& a) {
                return f == &whole || (f == &heldOut ? a.heldOut : a.tuning);
            };
            for (const Imitation& a : imitations) {
                starredByKind[a.kind].first += is::Stars(a.score) >= 1;
                ++starredByKind[a.kind].second;
            }
            for (Figures* f : {&whole, &heldOut, &tuning}) {
                for (const Imitation& a : imitations) {
                    if (!in(f, a)) continue;
                    (a.good ? f->good : f->poor).push_back(a.score);
                    if (a.good)
                        f->goodStarred += is::Stars(a.score) >= 1;
                    else
                        f->poorUnstarred += is::Stars(a.score) == 0;
                    if (!a.good) continue;
                    for (const Imitation& b : imitations)
                        if (!b.good && in(f, b)) {
                            f->right += a.score > b.score;
                            ++f->pairs;
                        }
                }
            }
        }
    }
    whole.Print("whole set");
    heldOut.Print("held-out half");
    tuning.Print("tuning half");
    for (const auto& [kind, counts] : starredByKind)
        std::printf("  %s: %.1f %% with a star\n", kind.c_str(), 100.0 * counts.first / counts.second);
    for (const Figures* f : {&whole, &heldOut}) {
        SCOPED_TRACE(f == &whole ? "whole set" : "held-out half");
        EXPECT_GE(f->GoodShare(), 0.85);
        EXPECT_GE(f->PoorShare(), 0.90);
        EXPECT_GE(f->OrderedShare(), 0.95);
        EXPECT_GE(f->Auc(), 0.97);
    }
}

}  // namespace
