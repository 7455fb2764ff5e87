// Sections, in order: helpers (the scene of the track, material copies, level textures, eased steps, the
// glow handed to the strip's own pass); Segment (one strip: its materials, placement, slice and playback
// marks, levels, joining its neighbours); the track view (the original's and the solves' strips, their
// lanes and positions, switching which row leads, the microphone's level, the live peak drawing).
#include "display/Spectre.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "display/CheckFinish.h"
#include "platform/Log.h"
#include "util/Ease.h"
#include "util/Settings.h"

namespace {

const bool g_reset = Scene::AddStaticReset([] { Spectre::main = nullptr; });

// The scene segments are built in: the track view's own, else the current one.
Scene* SceneOfTrack() {
    if (Spectre::main && Spectre::main->gameObject()) return &Spectre::main->gameObject()->scene();
    return Scene::Current();
}

// A fresh copy of a template; without a template (a scene that sets none), a material of the default
// strip shader so that the strip still draws.
std::shared_ptr<Material> CopyOf(const std::shared_ptr<Material>& source, const char* fallbackShader) {
    if (source) return source->Copy();
    auto material = Material::Create(fallbackShader);
    // The strip's shader gives colours already multiplied by their opacity (its glow is added under it).
    material->blend =
        std::string_view(fallbackShader) == "SamplesGraph" ? BlendMode::Premultiplied : BlendMode::Alpha;
    material->renderQueue = RenderQueue::Transparent;
    return material;
}

// A cleared level texture: width x 1, one 8-bit channel, no mip chain.
std::shared_ptr<Texture2D> NewLevelTexture(int width, FilterMode filter) {
    auto texture = Texture2D::Create(width, 1, TextureFormat::R8, false);
    texture->wrapMode = WrapMode::Clamp;
    texture->filterMode = filter;
    return texture;
}

// The same size, format and pixel bytes; filtering and wrap are the copy's own.
std::shared_ptr<Texture2D> CopyLevelTexture(const Texture2D& source, FilterMode filter) {
    auto copy = Texture2D::Create(source.width(), source.height(), source.format(), source.mipmapCount() > 1);
    copy->filterMode = filter;
    copy->SetPixelData(source.data());
    copy->Apply();
    return copy;
}

// The curve at t clamped to 0..1. The curves extend their formulas past 1 (InOutQuad(1.5) is 0.5), so
// a last step that overshoots the duration after a slow frame would otherwise leave the animation short
// of its end.
float EaseClamped(float (*curve)(float), float t) {
    return std::clamp(curve(std::clamp(t, 0.f, 1.f)), 0.f, 1.f);
}

void SetLevel(Texture2D& texture, int column, float level) {
    texture.SetPixel(column, 0, glm::vec4(level, 0.f, 0.f, 0.f));
}

// The strip's main quad draws its glow too, in the same pass (see SamplesGraph.glsl): before each frame's
// picture it hands the glow quad's material, placement and shown state to the main quad's material. The
// glow quad keeps its object, material and texture (what the rest of the track view writes) but no longer
// draws on its own: two blended layers over the whole band cost the software renderer twice the pixels.
class GlowInStrip : public Component {
  public:
    Ref<MeshRenderer> main;
    Ref<MeshRenderer> glow;

    void LateUpdate() override {
        MeshRenderer* m = main.get();
        MeshRenderer* g = glow.get();
        if (!m || !m->material) return;
        Material& target = *m->material;
        const bool shown = g && g->material && g->gameObject()->activeInHierarchy();
        if (g && g->enabled()) g->SetEnabled(false);
        // How far up and down anything can be drawn (see "_Cut" in SamplesGraph.glsl): the bars and the
        // marker reach the loudest column's level and a little over it, the halo two and a half times
        // its spread at the loudest column of the glow's texture (beyond that its light is under half a
        // level). The quad is cut to that: the pixels above and below ran the whole shader for nothing.
        const float bars =
            std::min(1.f, std::max(mainLevels_.Loudest(target.mainTexture()) + 0.05f, 0.1f) + 0.03f);
        if (!shown) {
            target.SetFloat("_GlowAlpha", 0.f);
            target.SetVector("_Cut", glm::vec4(1.f - bars, 0.f, 0.f, 0.f));
            Pieces(*m, target.mainTexture(), nullptr);
            return;
        }
        const Material& source = *g->material;
        const Transform* t = g->transform();
        const float spread = 0.08f + 0.22f * glowLevels_.Loudest(source.mainTexture());
        const float halo = std::min(1.f, 2.5f * spread + 0.02f);
        target.SetFloat("_GlowAlpha", source.GetFloat("_MainAlpha"));
        target.SetColor("_GlowColor", source.GetColor("_Color"));
        target.SetFloat("_GlowSegmentStart", source.GetFloat("_SegmentStart"));
        target.SetFloat("_GlowSegmentEnd", source.GetFloat("_SegmentEnd"));
        target.SetTexture("_GlowTex", source.mainTexture());
        target.SetVector("_GlowScale", glm::vec4(t->localScale, 0.f));
        target.SetVector("_GlowPosition", glm::vec4(t->localPosition, 0.f));
        target.SetVector("_Cut", glm::vec4(1.f - bars, 1.f - halo, 0.f, 0.f));
        Pieces(*m, target.mainTexture(),
               source.GetFloat("_MainAlpha") > 0.f ? source.mainTexture() : nullptr);
    }

  private:
    // The strip is drawn as a row of pieces, each as high as its own columns reach (the bars) and as
    // their halo reaches (see "_VertexColor" in SamplesGraph.glsl): a quiet stretch between loud ones no
    // longer runs the shader over the loudest column's height. Built again only when a level texture is
    // replaced or sent again.
    static constexpr int pieceCount = 16;
    static constexpr float pieceMerge = 0.1f;

    // The loudest level (0..1) of each piece's columns and `margin` columns on either side of them.
    static std::vector<float> PieceLoudest(const Texture2D& levels, int margin) {
        std::vector<float> out(pieceCount, 1.f);
        if (levels.format() != TextureFormat::R8 || levels.width() < 1) return out;
        const auto bytes = levels.data();
        const int width = levels.width();
        for (int p = 0; p < pieceCount; ++p) {
            const int from = std::max(0, p * width / pieceCount - margin);
            const int to = std::min(width, (p + 1) * width / pieceCount + margin);
            uint8_t loudest = 0;
            for (int i = from; i < to; ++i) loudest = std::max(loudest, bytes[size_t(i)]);
            out[size_t(p)] = float(loudest) / 255.f;
        }
        return out;
    }

    void Pieces(MeshRenderer& renderer, const std::shared_ptr<Texture>& main,
                const std::shared_ptr<Texture>& glow) {
        auto bars = std::dynamic_pointer_cast<Texture2D>(main);
        auto halo = std::dynamic_pointer_cast<Texture2D>(glow);
        const uint64_t barUploads = bars ? bars->uploadCount() : 0,
                       haloUploads = halo ? halo->uploadCount() : 0;
        if (mesh_ && renderer.mesh == mesh_ && bars == pieceBars_.lock() && halo == pieceHalo_.lock() &&
            barUploads == barUploads_ && haloUploads == haloUploads_)
            return;
        pieceBars_ = bars;
        pieceHalo_ = halo;
        barUploads_ = barUploads;
        haloUploads_ = haloUploads;
        if (!mesh_) mesh_ = std::make_shared<Mesh>();
        // The bars read one column each (one more either side for the pieces' edges); the halo reads
        // between two and, seen in perspective, a column or two aside from the bar under it.
        const std::vector<float> barLevels =
            bars ? PieceLoudest(*bars, 1) : std::vector<float>(pieceCount, 1.f);
        const std::vector<float> haloLevels =
            halo ? PieceLoudest(*halo, 4) : std::vector<float>(pieceCount, 1.f);
        mesh_->vertices.clear();
        mesh_->indices.clear();
        auto reachOf = [&](int p) {
            return glm::vec2(
                std::min(1.f, std::max(barLevels[size_t(p)] + 0.05f, 0.1f) + 0.03f),
                halo ? std::min(1.f, 2.5f * (0.08f + 0.22f * haloLevels[size_t(p)]) + 0.02f) : 1.f);
        };
        // Neighbours of about the same reach are one piece (as high as the higher): every edge between two
        // pieces costs the software renderer partly covered blocks on both sides.
        for (int p = 0; p < pieceCount;) {
            glm::vec2 reach = reachOf(p);
            int end = p + 1;
            for (; end < pieceCount; ++end) {
                const glm::vec2 next = reachOf(end);
                const glm::vec2 low = glm::min(reach, next), high = glm::max(reach, next);
                if (high.x - low.x > pieceMerge || high.y - low.y > pieceMerge) break;
                reach = high;
            }
            const float x0 = float(p) / pieceCount, x1 = float(end) / pieceCount;
            const auto first = uint32_t(mesh_->vertices.size());
            for (const glm::vec2 uv :
                 {glm::vec2(x0, 0.f), glm::vec2(x1, 0.f), glm::vec2(x1, 1.f), glm::vec2(x0, 1.f)})
                mesh_->vertices.push_back({glm::vec3(uv - 0.5f, 0.f), uv, glm::vec4(reach, 0.f, 1.f)});
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh_->indices.push_back(first + k);
            p = end;
        }
        mesh_->MarkChanged();
        renderer.mesh = mesh_;
    }

    std::shared_ptr<Mesh> mesh_;
    std::weak_ptr<Texture2D> pieceBars_, pieceHalo_;
    uint64_t barUploads_ = 0, haloUploads_ = 0;

    // The loudest column of a level texture (0..1), counted again only when the texture is replaced or
    // sent again (the live drawing sends a column every seventh frame or so).
    class Loudness {
      public:
        float Loudest(const std::shared_ptr<Texture>& texture) {
            auto levels = std::dynamic_pointer_cast<Texture2D>(texture);
            const uint64_t uploads = levels ? levels->uploadCount() : 0;
            if (levels == seen_.lock() && uploads == uploads_) return loudest_;
            seen_ = levels;
            uploads_ = uploads;
            loudest_ = 0.f;
            if (levels && levels->format() == TextureFormat::R8)
                for (uint8_t v : std::as_const(*levels).data())
                    loudest_ = std::max(loudest_, float(v) / 255.f);
            else if (levels)
                loudest_ = 1.f;
            return loudest_;
        }

      private:
        // Weak: a texture the strip let go of is not kept alive here.
        std::weak_ptr<Texture2D> seen_;
        uint64_t uploads_ = 0;
        float loudest_ = 1.f;
    };
    Loudness mainLevels_;
    Loudness glowLevels_;
};

}  // namespace

// ---- Segment ---------------------------------------------------------------------------------------------

Spectre::Segment::Segment(bool isOriginal) : isOrig(isOriginal) {
    id = -1;
    Scene* scene = SceneOfTrack();
    if (!scene) {
        Log::Error("Spectre.Segment: no scene to build the strip in");
        return;
    }
    MeshRenderer* main = MeshRenderer::CreateQuad(*scene, "Segment");
    MeshRenderer* back = MeshRenderer::CreateQuad(*scene, "Glow", main->gameObject());
    goMain = main->gameObject();
    goBack = back->gameObject();
    back->transform()->localScale = {1.f, 2.f, 1.f};
    back->transform()->localPosition = {0.f, 0.f, 0.04f};
    auto* glowInStrip = goMain->AddComponent<GlowInStrip>();
    glowInStrip->main = main;
    glowInStrip->glow = back;
    back->SetEnabled(false);
    main->transform()->localScale = {20.f, 2.5f, 1.f};
    main->transform()->localPosition = {10.f, 0.f, 0.f};

    // Cleared and not sent yet: a strip is sent whole when it is first drawn. A round's row of 40 or more
    // hidden solves is built in the frame that takes the original's processing, and every one of them
    // gets new textures again when its take starts (Clear): sending them here cost that frame a texture
    // creation on the GPU for each.
    texMain = NewLevelTexture(textureWidth, FilterMode::Point);
    texBack = NewLevelTexture(textureWidth, FilterMode::Bilinear);
    MakeMaterials();

    SetSliceParams(0, 1);
    SliderPosition(0);
    goMain->SetActive(false);
    goBack->SetActive(false);
    activeSelf = false;
}

// Expects texMain and texBack to exist. The fresh copies carry the templates' values, so both
// callers set the slice range and slider again afterwards.
void Spectre::Segment::MakeMaterials() {
    rendererMain = goMain ? goMain->GetComponent<MeshRenderer>() : nullptr;
    rendererBack = goBack ? goBack->GetComponent<MeshRenderer>() : nullptr;
    Spectre* view = Spectre::main;
    materialMain = CopyOf(
        view ? (isOrig ? view->mat_Game_SamplesGraph_Original : view->mat_SamplesGraph_Solve) : nullptr,
        "SamplesGraph");
    materialBack = CopyOf(
        view ? (isOrig ? view->mat_SamplesGraph_Original_Back : view->mat_SamplesGraph_Solve_Back) : nullptr,
        "SamplesGraphGlow");
    if (rendererMain) rendererMain->material = materialMain;
    if (rendererBack) rendererBack->material = materialBack;
    materialMain->SetTexture("_MainTex", texMain);
    materialBack->SetTexture("_MainTex", texBack);
}

Transform* Spectre::Segment::MainTransform() const {
    GameObject* object = goMain.get();
    return object ? object->transform() : nullptr;
}

void Spectre::Segment::SetActive(bool state) {
    if (goMain) goMain->SetActive(state);
    if (goBack) goBack->SetActive(state);
    activeSelf = state;
}

void Spectre::Segment::SetName(const std::string& name) {
    if (goMain) goMain->name = name;
    if (goBack) goBack->name = "Glow";
    activeSelf = true;
}

void Spectre::Segment::SetSliceParams(float from, float to) {
    for (Material* m : {materialMain.get(), materialBack.get()}) {
        if (!m) continue;
        m->SetFloat("_SegmentStart", from);
        m->SetFloat("_SegmentEnd", to);
    }
}

void Spectre::Segment::SliderPosition(float val) {
    // 0 at both ends and close to 1 between: val 0.1 and 0.9 give 1 - 0.8^8, about 0.83, and 0.5
    // gives 1. Outside 0..1 it turns negative. pow takes the negative base below 0.5 because the
    // exponent is a whole number.
    const float alpha = 1.f - std::pow(2.f * val - 1.f, 8.f);
    for (Material* m : {materialMain.get(), materialBack.get()}) {
        if (!m) continue;
        m->SetFloat("_PlaybackValue", val);
        m->SetFloat("_SliderAlpha", alpha);
    }
}

void Spectre::Segment::Recalculate(std::span<const float> samples) {
    const int n = int(std::min<size_t>(samples.size(), size_t(INT_MAX)));
    const float a = float(n) / (Settings::clipLength * float(Settings::sampleRate));
    const int w = int(std::floor(a * float(textureWidth)));

    texMain = NewLevelTexture(w, FilterMode::Point);
    // A buffer shorter than one column gives an empty texture: nothing to draw into it.
    const int chunk = w > 0 ? n / w : 0;
    for (int i = 0; i < w; ++i) SetLevel(*texMain, i, GetAverageVolume(samples, i * chunk, chunk));
    texMain->Apply();
    if (materialMain) materialMain->SetTexture("_MainTex", texMain);
    texBack = CopyLevelTexture(*texMain, FilterMode::Bilinear);
    if (materialBack) materialBack->SetTexture("_MainTex", texBack);

    Transform* t = MainTransform();
    if (!t) return;
    t->localScale = {a * 8.f * 2.5f, 2.5f, 1.f};
    Spectre* view = Spectre::main;
    if (isOrig) {
        const float width = Width();
        t->SetPosition({width / 2.f, 0.f, 0.05f});
        if (view && view->checkFinish)
            view->checkFinish->transform()->SetPosition({t->position().x + width / 2.f + 1.f, 0.f, 0.f});
    } else if (view && !isFinalSolve && id >= 0 && id < int(view->list_SolveSegments.size()) &&
               id < int(view->list_OriginalSegmentsData.size())) {
        ConnectRight(view->list_OriginalSegmentsData[size_t(id)].pointLeft);
    }
    PlaceInLane();
}

void Spectre::Segment::Clear() {
    if (Transform* t = MainTransform()) {
        t->localScale = {20.f, 2.5f, 1.f};
        t->SetPosition({10.f, 0.f, 0.f});
    }
    Spectre* view = Spectre::main;
    if (id - 1 < 0 || !view || id - 1 >= int(view->list_SolveSegments.size()) ||
        !view->list_SolveSegments[size_t(id - 1)])
        ConnectRight(0.f);
    else
        ConnectRight(*view->list_SolveSegments[size_t(id - 1)]);

    texMain = NewLevelTexture(textureWidth, FilterMode::Point);
    texMain->Apply();
    texBack = CopyLevelTexture(*texMain, FilterMode::Bilinear);
    MakeMaterials();
    SetSliceParams(0, 1);
    SliderPosition(0);
    PlaceInLane();
}

float Spectre::Segment::PositionX() const {
    Transform* t = MainTransform();
    return t ? t->position().x : 0.f;
}

float Spectre::Segment::Width() const {
    Transform* t = MainTransform();
    return t ? t->localScale.x : 0.f;
}

float Spectre::Segment::Height() const {
    Transform* t = MainTransform();
    return t ? t->localScale.y : 0.f;
}

glm::vec3 Spectre::Segment::Position() const {
    Transform* t = MainTransform();
    return t ? t->position() : glm::vec3(0.f);
}

// Places this strip to the right of posX, its left edge there: posX 5 and width 4 give centre 7.
// ConnectLeft mirrors it, giving centre 3; y and z stay.
void Spectre::Segment::ConnectRight(float posX) {
    if (Transform* t = MainTransform()) {
        glm::vec3 p = t->position();
        t->SetPosition({posX + Width() / 2.f, p.y, p.z});
    }
}

void Spectre::Segment::ConnectLeft(float posX) {
    if (Transform* t = MainTransform()) {
        glm::vec3 p = t->position();
        t->SetPosition({posX - Width() / 2.f, p.y, p.z});
    }
}

void Spectre::Segment::ConnectRight(const Segment& s) {
    ConnectRight(s.PositionX() + s.Width() / 2.f);
}

void Spectre::Segment::ConnectLeft(const Segment& s) {
    ConnectLeft(s.PositionX() - s.Width() / 2.f);
}

void Spectre::Segment::MovePosition(const glm::vec3& pos) {
    if (Transform* t = MainTransform()) t->SetPosition(pos);
}

void Spectre::Segment::PlaceInLane() {
    Transform* t = MainTransform();
    if (!t) return;
    const Spectre* view = Spectre::main;
    const bool lanes = view && view->lanes() && !isFinalSolve;
    t->localScale.y = lanes ? kLaneHeight : kStripHeight;
    const glm::vec3 p = t->position();
    t->SetPosition({p.x, lanes ? (isOrig ? -kLaneY : kLaneY) : 0.f, p.z});
    // In its own lane an imitation needs no dimming to keep out of the original's way.
    if (lanes && !isOrig && materialMain) materialMain->SetFloat("_MainAlpha", kLaneSolveAlpha);
}

void Spectre::Segment::Destroy() {
    if (GameObject* object = goMain.get()) ::Destroy(object);
}

// ---- Track view ------------------------------------------------------------------------------------------

void Spectre::Awake() {
    if (!main) main = this;
}

void Spectre::OnDestroy() {
    if (main == this) main = nullptr;
}

void Spectre::LateUpdate() {
    if (!checkFinish || !segmentOriginal || !segmentOriginal->goMain) return;
    const bool drawing = cor_DrawPeaks.IsRunning();
    float end = segmentOriginal->PositionX() + segmentOriginal->Width() / 2.f;
    for (const auto& segment : list_SolveSegments) {
        if (!segment || !segment->goMain || !segment->goMain->activeSelf()) continue;
        if (drawing && segment == segmentCurrent) continue;
        end = std::max(end, segment->PositionX() + segment->Width() / 2.f);
    }
    Transform* marker = checkFinish->transform();
    const glm::vec3 p = marker->position();
    if (p.x != end + 1.f) marker->SetPosition({end + 1.f, p.y, p.z});
}

// Mean of the absolute values, 0 for an empty or invalid range. The range is cut at the end of the
// samples and the sum divided by what was read: start 8, length 4 in 10 samples averages two. The
// int64_t sum keeps the limit check itself from overflowing.
float Spectre::GetAverageVolume(std::span<const float> samples, int startSamp, int length) {
    if (length < 1 || startSamp < 0 || int64_t(startSamp) + int64_t(length) > int64_t(INT_MAX)) return 0.f;
    const size_t begin = size_t(startSamp);
    const size_t end = std::min(begin + size_t(length), samples.size());
    if (begin >= end) return 0.f;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += std::fabs(samples[i]);
    return float(sum / double(end - begin));
}

void Spectre::CreateSolveSegments(int num) {
    list_SolveSegments.clear();
    for (int k = 0; k < num; ++k) {
        auto segment = std::make_shared<Segment>(false);
        segment->id = k;
        segment->SetName("SpectreSolve_" + std::to_string(k));
        segment->SetActive(false);
        list_SolveSegments.push_back(std::move(segment));
    }
    if (!list_SolveSegments.empty()) list_SolveSegments.front()->ConnectRight(0.f);
    SetLanes(true);
}

void Spectre::SetLanes(bool on) {
    lanes_ = on;
    if (segmentOriginal) segmentOriginal->PlaceInLane();
    for (auto& segment : list_SolveSegments)
        if (segment) segment->PlaceInLane();
}

// Converts slice borders from samples to x. It reads the original's centre and width, so
// Recalculate must have run on that strip first. Centre 2.5, width 5 and 1000 samples put a slice
// 200..400 at 1..2 with its centre at 1.5.
void Spectre::CreateAndFillOriginalSegmentsData(const std::vector<TrimInfo>& tInfo) {
    list_OriginalSegmentsData.clear();
    const float x = segmentOriginal ? segmentOriginal->PositionX() : 0.f;
    const float w = segmentOriginal ? segmentOriginal->Width() : 0.f;
    const int length = recordingFeed.OriginalLength();
    // An original of no samples has no slices to place; every point sits at the strip's start.
    const float L = length > 0 ? float(length) : 1.f;
    for (const TrimInfo& slice : tInfo) {
        OriginalSegmentsData data;
        data.pointLeft = x - w / 2.f + w * (float(slice.sliceFrom) / L);
        data.pointRight = x - w / 2.f + w * (float(slice.sliceTo) / L);
        data.pointCenter = (data.pointLeft + data.pointRight) / 2.f;
        list_OriginalSegmentsData.push_back(data);
    }
}

// Joins the strips after the current one from left to right, in that order because a strip is
// placed against the neighbour just moved. Those before it stay put, and nothing happens while the
// original is current.
void Spectre::ConnectRemainingSegments() {
    if (!segmentCurrent || segmentCurrent->isOrig) return;
    for (int k = std::max(segmentCurrent->id, 0); k + 1 < int(list_SolveSegments.size()); ++k)
        list_SolveSegments[size_t(k + 1)]->ConnectRight(*list_SolveSegments[size_t(k)]);
}

// Strip sID is the anchor and stays where it is. Both loops run outwards from it, so the neighbour
// a strip is joined to is already in its final place.
void Spectre::SnapChain(int sID) {
    const int count = int(list_SolveSegments.size());
    if (sID < 0 || sID >= count) return;
    for (int i = sID - 1; i >= 0; --i)
        list_SolveSegments[size_t(i)]->ConnectLeft(*list_SolveSegments[size_t(i + 1)]);
    for (int i = sID + 1; i < count; ++i)
        list_SolveSegments[size_t(i)]->ConnectRight(*list_SolveSegments[size_t(i - 1)]);
}

void Spectre::UpdateSegmentPositions() {
    RestartTask(cor_UpdateSegmentPositions, UpdateSegmentPositionsTask());
}

Task Spectre::UpdateSegmentPositionsTask() {
    constexpr float duration = 0.7f;
    const float startTime = Time::time();
    auto current = segmentCurrent;
    if (!current) co_return;
    const int sID = current->id;
    if (sID < 0 || sID >= int(list_OriginalSegmentsData.size()) || sID >= int(list_SolveSegments.size()))
        co_return;
    const float shift =
        list_OriginalSegmentsData[size_t(sID)].pointLeft - (current->PositionX() - current->Width() / 2.f);
    // The row as it stands now; a row replaced while the task runs is not this task's business.
    const auto row = list_SolveSegments;
    const size_t count = std::min(row.size(), list_OriginalSegmentsData.size());
    std::vector<float> startX(count), endX(count);
    for (size_t i = 0; i < count; ++i) {
        startX[i] = row[i]->PositionX();
        endX[i] = startX[i] + shift;
    }
    for (;;) {
        const float t = (Time::time() - startTime) / duration;
        const float e = EaseClamped(Ease::InOutQuad, t);
        for (size_t i = 0; i < count; ++i) {
            glm::vec3 p = row[i]->Position();
            row[i]->MovePosition({startX[i] + (endX[i] - startX[i]) * e, p.y, p.z});
        }
        if (t >= 1.f) break;
        scene().RequestRedraw();
        co_await NextFrame{};
    }
    if (list_SolveSegments == row) SnapChain(sID);
}

// Does at once what the task does over 0.7 s. Without a slice for the current id the row stays
// where the stopped slide left it.
void Spectre::StopUpdateAndSetSegmentPositionsImmediate() {
    if (cor_UpdateSegmentPositions) StopTask(cor_UpdateSegmentPositions);
    if (!segmentCurrent) return;
    const int sID = segmentCurrent->id;
    if (sID < 0 || sID >= int(list_OriginalSegmentsData.size())) return;
    segmentCurrent->ConnectRight(list_OriginalSegmentsData[size_t(sID)].pointLeft);
    SnapChain(sID);
}

void Spectre::SwitchSpectres(bool originalFirst) {
    if (originalFirst == originalSpectreIsFirst) return;
    originalSpectreIsFirst = originalFirst;
    RestartTask(cor_SwitchSpectres, SwitchSpectresTask(originalFirst));
}

Task Spectre::SwitchSpectresTask(bool originalFirst) {
    constexpr float duration = 0.2f;
    const float startTime = Time::time();
    const auto original = segmentOriginal;
    const auto row = list_SolveSegments;
    const float origZ = original ? original->Position().z : 0.f;
    const float solveZ = !row.empty() && row[0] ? row[0]->Position().z : 0.f;
    std::vector<float> srcMain(row.size()), srcBack(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        srcMain[i] = row[i]->materialMain ? row[i]->materialMain->GetFloat("_MainAlpha") : 0.f;
        srcBack[i] = row[i]->materialBack ? row[i]->materialBack->GetFloat("_MainAlpha") : 0.f;
    }
    const int currentID = segmentCurrent ? segmentCurrent->id : -1;
    bool midPoint = false;
    for (;;) {
        const float t = (Time::time() - startTime) / duration;
        const float e = EaseClamped(Ease::InOutQuad, t);
        if (original) {
            glm::vec3 p = original->Position();
            const float goal = originalFirst ? -0.1f : 0.1f;
            original->MovePosition({p.x, p.y, origZ + (goal - origZ) * e});
            if (original->materialMain)
                original->materialMain->SetFloat("_MainAlpha",
                                                 originalFirst ? 0.2f + 0.8f * e : 1.f - 0.8f * e);
            if (original->materialBack)
                original->materialBack->SetFloat("_MainAlpha", originalFirst ? e : 1.f - e);
        }
        for (size_t i = 0; i < row.size(); ++i) {
            Segment& s = *row[i];
            glm::vec3 p = s.Position();
            const float goal = originalFirst ? 0.1f : -0.1f;
            s.MovePosition({p.x, p.y, solveZ + (goal - solveZ) * e});
            const bool lit = !originalFirst && int(i) == currentID;
            const float goalMain = lit ? 1.f : 0.2f, goalBack = lit ? 1.f : 0.f;
            if (s.materialMain)
                s.materialMain->SetFloat("_MainAlpha", srcMain[i] + (goalMain - srcMain[i]) * e);
            if (s.materialBack)
                s.materialBack->SetFloat("_MainAlpha", srcBack[i] + (goalBack - srcBack[i]) * e);
        }
        if (!midPoint && t >= 0.5f) {
            midPoint = true;
            if (original && original->materialMain)
                original->materialMain->renderQueue = originalFirst ? 3002 : 2999;
            if (original && original->materialBack)
                original->materialBack->renderQueue = originalFirst ? 3001 : 2998;
        }
        if (t > 1.f) break;
        scene().RequestRedraw();
        co_await NextFrame{};
    }
    cor_SwitchSpectres.Reset();
}

void Spectre::ClearSegments() {
    for (auto& segment : list_SolveSegments)
        if (segment) segment->Destroy();
    lanes_ = false;
    if (segmentOriginal) segmentOriginal->PlaceInLane();
}

void Spectre::Reset() {
    if (segmentOriginal) segmentOriginal->Destroy();
    if (segmentSolve) segmentSolve->Destroy();
    ClearSegments();
    if (checkFinish) checkFinish->Hide();
}

float Spectre::GetMicLevel() {
    AudioClipPtr clip = recordingFeed.CaptureClip();
    if (!clip || clip->samples() <= 0) return 0.f;
    const int length = clip->samples();
    const int pos = std::clamp(recordingFeed.MicPosition(), 0, length);
    // Start of the last 1/60 s, wrapped into the looping buffer. With a window of 800 samples and
    // a buffer of 48000, position 2000 starts at 1200, while position 500 gives -300, wrapped to
    // 47700, which lies past pos and ends in the 0 below.
    const double wanted = double(pos - Settings::sampleRate / 60);
    double wrapped = wanted - std::floor(wanted / double(length)) * double(length);
    const int start = int(std::floor(std::clamp(wrapped, 0.0, double(length))));
    // The window would run over the buffer's wrap point.
    if (start >= pos) return 0.f;
    // Only the window itself is read, not the whole capture buffer.
    std::vector<float> window(size_t(pos - start));
    if (!clip->GetData(window, start, false)) return 0.f;
    return GetAverageVolume(window, 0, int(window.size()));
}

// The task keeps the strip that is segmentCurrent when it begins, so that must be set first; a
// later change does not redirect the drawing.
void Spectre::StartDrawPeaks() {
    RestartTask(cor_DrawPeaks, DrawPeaks());
}

void Spectre::StopDrawPeaks() {
    if (cor_DrawPeaks) StopTask(cor_DrawPeaks);
}

// One column of both level textures per column time (clipLength / width: 60 / 512 s), each the average
// level of exactly the samples captured since the previous column. At most one column a frame: after slow
// frames the drawing falls behind and catches up a column a frame, never skipping one. A wrap of the
// capture position (or no new samples) repeats the previous level.
Task Spectre::DrawPeaks() {
    const auto segment = segmentCurrent;
    if (!segment || !segment->texMain || segment->texMain->width() <= 0) co_return;
    int lastPosition = recordingFeed.MicPosition();
    int column = 0;
    const float columnTime = Settings::clipLength / float(segment->texMain->width());
    float timer = Time::time();
    float level = 0;
    for (;;) {
        if (Time::time() > timer) {
            timer += columnTime;
            const int cur = recordingFeed.MicPosition();
            if (cur - lastPosition >= 1)
                level = GetAverageVolume(recordingFeed.CurrentSamples(), lastPosition, cur - lastPosition);
            lastPosition = cur;
            for (Texture2D* texture : {segment->texMain.get(), segment->texBack.get()}) {
                if (!texture) continue;
                SetLevel(*texture, column, level);
                // Sends the one changed column.
                texture->Apply(false);
            }
            segment->tempLength = float(column) / float(textureWidth);
            ++column;
            // A new column shows in the next frame.
            scene().RequestRedraw();
        }
        if (!segment->texMain || column >= segment->texMain->width()) {
            Log::Info("draw ended");
            co_return;
        }
        co_await NextFrame{};
    }
}
