#include "display/Spectre.h"

namespace {
const bool g_reset = Scene::AddStaticReset([] { Spectre::main = nullptr; });
}

Spectre::Segment::Segment(bool isOriginal) : isOrig(isOriginal) {}
void Spectre::Segment::SetActive(bool) {}
void Spectre::Segment::SetName(const std::string&) {}
void Spectre::Segment::SetSliceParams(float, float) {}
void Spectre::Segment::SliderPosition(float) {}
void Spectre::Segment::Recalculate(std::span<const float>) {}
void Spectre::Segment::Clear() {}
void Spectre::Segment::ConnectRight(float) {}
void Spectre::Segment::ConnectLeft(float) {}
void Spectre::Segment::ConnectRight(const Segment&) {}
void Spectre::Segment::ConnectLeft(const Segment&) {}
void Spectre::Segment::MovePosition(const glm::vec3&) {}
float Spectre::Segment::PositionX() const {
    return 0;
}
float Spectre::Segment::Width() const {
    return 0;
}
glm::vec3 Spectre::Segment::Position() const {
    return {};
}
void Spectre::Segment::Destroy() {}

void Spectre::Awake() {
    if (!main) main = this;
}
void Spectre::OnDestroy() {
    if (main == this) main = nullptr;
}
void Spectre::CreateSolveSegments(int) {}
void Spectre::CreateAndFillOriginalSegmentsData(const std::vector<TrimInfo>&) {}
void Spectre::ConnectRemainingSegments() {}
void Spectre::UpdateSegmentPositions() {}
void Spectre::StopUpdateAndSetSegmentPositionsImmediate() {}
void Spectre::SwitchSpectres(bool) {}
void Spectre::ClearSegments() {}
void Spectre::Reset() {}
float Spectre::GetMicLevel() {
    return 0;
}
void Spectre::StartDrawPeaks() {}
void Spectre::StopDrawPeaks() {}
float Spectre::GetAverageVolume(std::span<const float>, int, int) {
    return 0;
}
