#include "ui/ScoreStars.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/vec3.hpp>

#include "display/Spectre.h"
#include "platform/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "recording/RoundScore.h"
#include "ui/Lang.h"
#include "util/Ease.h"

namespace {

constexpr const char* kStar = "\u2605";

struct Wording {
    const char* eng;
    const char* rus;
};
constexpr Wording kTryAgain{"try again", "ещё разок"};
constexpr Wording kWords[3] = {kTryAgain, {"good", "хорошо"}, {"great", "отлично"}};
constexpr Wording kTotalTitle{"Your score", "Ваш результат"};

Text* MakeText(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
               float fontSize, glm::vec4 color) {
    GameObject* o = scene.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->alignment = TextAnchor::MiddleCenter;
    text->wrap = false;
    text->color = color;
    return text;
}

// A text in both languages. Lang picks its wording when it wakes; made outside a scene build it has woken
// already (with no wording), so it is asked again once the wordings are in.
Text* MakeLangText(Scene& scene, GameObject* parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                   float fontSize, glm::vec4 color, const Wording& wording) {
    Text* text = MakeText(scene, parent, name, at, size, fontSize, color);
    auto* lang = text->gameObject()->AddComponent<Lang>();
    lang->eng = wording.eng;
    lang->rus = wording.rus;
    lang->isInit = false;
    lang->Init();
    return text;
}

void SetActive(const Ref<GameObject>& o, bool active) {
    if (o && o->activeSelf() != active) o->SetActive(active);
}

}  // namespace

void ScoreStars::Awake() {
    if (!canvas && gameObject()) canvas = gameObject()->GetComponentInParent<Canvas>();
}

RoundScore* ScoreStars::Score() const {
    return roundScore ? roundScore.get() : RoundScore::main;
}
Spectre* ScoreStars::Track() const {
    return spectre ? spectre.get() : Spectre::main;
}

ScoreStars::Row ScoreStars::MakeRow(GameObject* parent, const char* name, float starSize, float spacing) {
    Scene& s = scene();
    Row row;
    GameObject* root = s.CreateObject(name, parent);
    root->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                               {3 * spacing, starSize * 1.3f});
    row.root = root;
    for (int k = 0; k < 3; ++k)
        row.stars[size_t(k)] = MakeText(s, root, "Star" + std::to_string(k), {float(k - 1) * spacing, 0},
                                        {spacing, starSize * 1.3f}, starSize, kUnearned);
    for (auto& star : row.stars) star->text = kStar;
    row.tip = MakeLangText(s, root, "TryAgain", {0, 0}, {starSize * 10.f, starSize * 1.3f}, starSize,
                           kTipColor, kTryAgain)
                  ->gameObject();
    root->SetActive(false);
    return row;
}

void ScoreStars::Show(Row& row, int stars) {
    if (row.shown == stars) return;
    row.shown = stars;
    SetActive(row.root, stars >= 0);
    if (stars < 0) return;
    // The row is as wide as what it shows: three stars, or the "try again" that stands for none.
    if (auto* rt = row.root->GetComponent<RectTransform>())
        rt->SetSizeDelta({2.f * HalfWidth(row, stars) + 8.f, rt->sizeDelta().y});
    for (int k = 0; k < 3; ++k)
        if (Text* star = row.stars[size_t(k)].get()) {
            star->color = k < stars ? kGold : kUnearned;
            SetActive(Ref<GameObject>(star->gameObject()), stars > 0);
        }
    SetActive(row.tip, stars == 0);
}

// The stars a slice shows: -1 while it has no score.
static int StarsOf(const RoundScore* score, int index) {
    if (!score || index < 0 || index >= int(score->slices.size())) return -1;
    const RoundScore::Slice& slice = score->slices[size_t(index)];
    if (!slice.scored) return -1;
    return slice.silent ? 0 : slice.stars;
}

void ScoreStars::LateUpdate() {
    const float now = Time::time();
    UpdatePops(now);
    PlaceStripRows();
    PlaceCounterRow();
    ShowTotal();
    for (size_t k = 0; k < stripRows.size() && k < pops_.size(); ++k)
        Animate(stripRows[k], pops_[k], kStarStep, now);
    if (counterRow.root && counterSlice_ >= 0 && counterSlice_ < int(pops_.size()))
        Animate(counterRow, pops_[size_t(counterSlice_)], kStarStep, now);
    if (totalGroup && totalGroup->activeSelf()) Animate(totalRow, totalPop_, kTotalStep, now);
}

float ScoreStars::PopScale(float sinceStart) {
    if (sinceStart <= 0.f) return 0.f;
    if (sinceStart >= kPopDuration) return 1.f;
    return Ease::OutBack(sinceStart / kPopDuration);
}

void ScoreStars::Fire(Pop& pop, float step, float now) {
    while (pop.fired < pop.stars && now - pop.start >= float(pop.fired) * step) onStarPop.Invoke(pop.fired++);
}

void ScoreStars::UpdatePops(float now) {
    RoundScore* score = Score();
    const size_t count = score ? score->slices.size() : 0;
    pops_.resize(count);
    for (size_t k = 0; k < count; ++k) {
        Pop& pop = pops_[k];
        const int stars = StarsOf(score, int(k));
        // A slice solved again has no score until its new one comes: that one pops afresh.
        if (stars < 0)
            pop = Pop{};
        else if (pop.stars != stars)
            pop = Pop{now, stars, 0};
        Fire(pop, kStarStep, now);
    }
    const bool total = score && score->finalView && score->total;
    if (!total)
        totalPop_ = Pop{};
    else if (totalPop_.stars != score->total->stars)
        totalPop_ = Pop{now + kTotalDelay, score->total->stars, 0};
    Fire(totalPop_, kTotalStep, now);
}

void ScoreStars::Animate(Row& row, const Pop& pop, float step, float now) {
    // A row showing the tip, or one whose score has gone, is left as it is.
    if (row.shown < 0 || pop.stars < 0 || (row.tip && row.tip->activeSelf())) return;
    for (int k = 0; k < 3; ++k)
        if (Text* star = row.stars[size_t(k)].get()) {
            // Never quite nothing: a zero scale would leave the star's placement undefined.
            const float s = std::max(0.001f, PopScale(now - pop.start - float(k) * step));
            star->transform()->localScale = glm::vec3(s, s, 1.f);
        }
}

bool ScoreStars::PlaceOverStrip(const Spectre::Segment& strip, float height, float halfWidth, bool holdInBand,
                                glm::vec2& at) const {
    // The strip's top edge as the camera shows it, in surface units, and the camera's band.
    const glm::vec3 centre = strip.Position();
    const float half = strip.Width() * 0.5f;
    const glm::vec3 left = trackCamera->WorldToScreenPoint(centre + glm::vec3(-half, height * 0.5f, 0.f));
    const glm::vec3 right = trackCamera->WorldToScreenPoint(centre + glm::vec3(half, height * 0.5f, 0.f));
    if (left.z <= 0.f || right.z <= 0.f) return false;
    const RectInt band = trackCamera->pixelRect();
    const glm::vec2 bandMin = canvas->ScreenToSurface({float(band.x), float(band.y)});
    const glm::vec2 bandMax =
        canvas->ScreenToSurface({float(band.x + band.width), float(band.y + band.height)});
    const glm::vec2 a = canvas->ScreenToSurface(glm::vec2(left));
    const glm::vec2 b = canvas->ScreenToSurface(glm::vec2(right));
    // Over the middle of the part of the strip in view; a strip with too little of it in view shows none,
    // unless its row is held in the band: then the row stays at the band's edge on the strip's side (the
    // middle below lies beyond that edge, and the clamp at the end brings the row back inside).
    const float x0 = std::max(std::min(a.x, b.x), bandMin.x);
    const float x1 = std::min(std::max(a.x, b.x), bandMax.x);
    const float rowHalfHeight = kStripStarSize * 0.65f;
    if (x1 - x0 < kStripStarSize * 1.5f && !holdInBand) return false;
    // Just above the strip; a strip taller than the band has its stars at the band's top.
    const float top = std::max(a.y, b.y) + stripGap + rowHalfHeight;
    const float y = std::min(top, bandMax.y - stripGap - rowHalfHeight);
    if (y < bandMin.y + rowHalfHeight) return false;
    // The whole row inside the band: one wider than the part in view would be cut at the band's edge.
    if (bandMax.x - bandMin.x < 2.f * halfWidth) return false;
    // A held row keeps a gap to the band's edge (it would touch the edge beside a strip out of view).
    const float inset = holdInBand && bandMax.x - bandMin.x >= 2.f * (halfWidth + stripGap) ? stripGap : 0.f;
    at = {std::clamp((x0 + x1) * 0.5f, bandMin.x + halfWidth + inset, bandMax.x - halfWidth - inset), y};
    return true;
}

float ScoreStars::ShownHeight(const Spectre::Segment& strip) {
    // The bars are mirrored about the strip's middle line, each as tall as its column's level (a share of
    // the quad's half height, never below the 4 % floor the strip draws for silence): the loudest column
    // is the top of what shows. A quiet solve's bars are a thin line in the middle of a tall quad.
    float peak = 0.f;
    if (const Texture2D* levels = strip.texMain.get())
        for (uint8_t v : levels->data()) peak = std::max(peak, float(v) / 255.f);
    return strip.Height() * std::clamp(peak, kFloorLevel, 1.f);
}

float ScoreStars::HalfWidth(const Row& row, int stars) {
    if (stars == 0 && row.tip)
        if (auto* tip = row.tip->GetComponent<Text>()) return tip->preferredWidth() * 0.5f;
    return 1.5f * kStripStarSize * 1.1f;
}

void ScoreStars::PlaceStripRows() {
    RoundScore* score = Score();
    Spectre* track = Track();
    const bool finalView = score && score->finalView;
    const size_t count = score ? score->slices.size() : 0;
    GameObject* parent = stripLayer ? stripLayer.get() : canvas ? canvas->gameObject() : gameObject();
    while (stripRows.size() < count)
        stripRows.push_back(MakeRow(parent, ("StripStars" + std::to_string(stripRows.size())).c_str(),
                                    kStripStarSize, kStripStarSize * 1.1f));

    // Where each scored strip's row would go; the rows are then taken one by one, the slice the counter
    // names first, then the solve just made, and a row that would lie over one already taken is left out
    // (short solves side by side have less room than their "try again").
    struct Place {
        size_t k;
        int stars;
        glm::vec2 at;
        float half;
    };
    std::vector<Place> places;
    // Once every piece is solved the camera leaves the last strip for the finish marker and the counter
    // goes: the last solve's row is then held in the band, so that its score shows whenever it comes (on a
    // busy machine it may come only after the camera has stopped).
    const int last = score ? score->lastSolved : -1;
    const bool everyPieceDone = score && score->currentSlice >= int(count);
    for (size_t k = 0; k < stripRows.size(); ++k) {
        int stars = k < count && !finalView ? StarsOf(score, int(k)) : -1;
        if (stars < 0) continue;
        // The top centre of the strip, as the track camera shows it.
        const Spectre::Segment* strip =
            track && k < track->list_SolveSegments.size() ? track->list_SolveSegments[k].get() : nullptr;
        GameObject* quad = strip ? strip->goMain.get() : nullptr;
        if (!quad || !quad->activeInHierarchy() || !trackCamera || !canvas || strip->isFinalSolve) continue;
        const float half = HalfWidth(stripRows[k], stars);
        glm::vec2 at{0.f};
        const bool hold = everyPieceDone && int(k) == last;
        if (PlaceOverStrip(*strip, ShownHeight(*strip), half, hold, at))
            places.push_back({k, stars, at, half});
    }
    const int current = score ? score->currentSlice : -1;
    const auto rank = [&](const Place& p) { return int(p.k) == current ? 0 : int(p.k) == last ? 1 : 2; };
    std::stable_sort(places.begin(), places.end(),
                     [&](const Place& a, const Place& b) { return rank(a) < rank(b); });
    std::vector<int> shown(stripRows.size(), -1);
    std::vector<const Place*> taken;
    const float rowHeight = kStripStarSize * 1.3f;
    for (const Place& p : places) {
        const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const Place* q) {
            return std::abs(p.at.x - q->at.x) < p.half + q->half + stripGap &&
                   std::abs(p.at.y - q->at.y) < rowHeight;
        });
        if (overlaps) continue;
        taken.push_back(&p);
        shown[p.k] = p.stars;
        if (auto* rt = stripRows[p.k].root->GetComponent<RectTransform>()) rt->SetAnchoredPosition(p.at);
    }
    for (size_t k = 0; k < stripRows.size(); ++k) Show(stripRows[k], shown[k]);
}

void ScoreStars::PlaceCounterRow() {
    if (!counterText) return;
    if (!counterRow.root)
        counterRow =
            MakeRow(counterText->gameObject(), "CounterStars", kStripStarSize, kStripStarSize * 1.1f);
    RoundScore* score = Score();
    int shown = -1;
    counterSlice_ = -1;
    if (score && !score->finalView) {
        // The score of the slice the counter names, nothing until it has one (the solve just made keeps
        // its stars over its strip).
        counterSlice_ = score->currentSlice;
        shown = StarsOf(score, counterSlice_);
    }
    Show(counterRow, shown);
    Text* text = counterText.get();
    RectTransform* textRt = text->rectTransform();
    if (!counterHome_) counterHome_ = textRt->anchoredPosition();
    if (shown < 0) {
        textRt->SetAnchoredPosition(*counterHome_);
        return;
    }
    // Right of the counter's text as it is drawn (its width, not its rectangle's).
    const float width = text->rectTransform()->rect().width;
    const float drawn = std::min(text->preferredWidth(), width);
    float right = drawn * 0.5f;
    switch (text->alignment) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            right = -width * 0.5f + drawn;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            right = width * 0.5f;
            break;
        default:
            break;
    }
    const float rowWidth = 3 * kStripStarSize * 1.1f;
    const float tipWidth = counterRow.shown == 0 && counterRow.tip
                               ? counterRow.tip->GetComponent<Text>()->preferredWidth()
                               : rowWidth;
    if (auto* rt = counterRow.root->GetComponent<RectTransform>())
        rt->SetAnchoredPosition({right + counterGap + tipWidth * 0.5f, 0.f});
    // The text and its row stay within the counter's rectangle, clear of the buttons beside it: a long
    // counter ("Кусочек 12/16") with "ещё разок" moves left by what would stick out.
    const float over = std::max(0.f, right + counterGap + tipWidth - width * 0.5f);
    textRt->SetAnchoredPosition({counterHome_->x - over, counterHome_->y});
}

void ScoreStars::ShowTotal() {
    if (!totalGroup) return;
    RoundScore* score = Score();
    const bool show = score && score->finalView && score->total;
    SetActive(totalGroup, show);
    if (!show) {
        totalRow.shown = -1;
        return;
    }
    const int stars = score->total->stars;
    // The total always shows its three stars; the word says how it went.
    if (totalRow.shown != stars) {
        totalRow.shown = stars;
        SetActive(totalRow.root, true);
        SetActive(totalRow.tip, false);
        for (int k = 0; k < 3; ++k)
            if (Text* star = totalRow.stars[size_t(k)].get()) star->color = k < stars ? kGold : kUnearned;
        for (int w = 0; w < 3; ++w) SetActive(totalWords[size_t(w)], w == WordFor(stars));
    }
}

ScoreStars* BuildScoreStars(Scene& scene, const ScoreStarsSetup& setup) {
    GameObject* parent = setup.canvas ? setup.canvas->gameObject() : nullptr;
    GameObject* object = scene.CreateObject("Score", parent);
    auto* score = object->AddComponent<RoundScore>();
    if (setup.round) score->round = setup.round;
    auto* stars = object->AddComponent<ScoreStars>();
    stars->roundScore = score;
    if (setup.spectre) stars->spectre = setup.spectre;
    stars->trackCamera = setup.trackCamera;
    stars->canvas = setup.canvas;
    stars->counterText = setup.counterText;
    if (setup.stripParent) stars->stripLayer = setup.stripParent;

    GameObject* totalParent = setup.totalParent ? setup.totalParent : parent;
    GameObject* group = scene.CreateObject("ScoreTotal", totalParent);
    group->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, setup.totalPosition, {900, 300});
    stars->totalGroup = group;
    stars->totalTitle = MakeLangText(scene, group, "Title", {0, 100}, {900, 60}, ScoreStars::kWordSize,
                                     ScoreStars::kTipColor, kTotalTitle);
    // The stars, built as a row of the component (it owns the colours).
    ScoreStars::Row row;
    GameObject* root = scene.CreateObject("TotalStars", group);
    root->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {360, 125});
    row.root = root;
    for (int k = 0; k < 3; ++k) {
        row.stars[size_t(k)] = MakeText(scene, root, "Star" + std::to_string(k), {float(k - 1) * 112.f, 0},
                                        {112, 125}, ScoreStars::kTotalStarSize, ScoreStars::kUnearned);
        row.stars[size_t(k)]->text = kStar;
    }
    stars->totalRow = row;
    for (int w = 0; w < 3; ++w)
        stars->totalWords[size_t(w)] =
            MakeLangText(scene, group, std::string("Word") + std::to_string(w), {0, -90}, {900, 60},
                         ScoreStars::kWordSize, glm::vec4(1.f), kWords[w])
                ->gameObject();
    group->SetActive(false);
    return stars;
}
