#include "display/SegmentLine.h"

std::shared_ptr<Material> SegmentLine::CreateMaterial() {
    return Material::Create("SegmentLine");
}
void SegmentLine::Set(Material& material, int segmentsCount, int segmentID, int solvedSegments) {
    material.SetInt("_SegmentsCount", segmentsCount);
    material.SetInt("_SegmentID", segmentID);
    material.SetInt("_SolvedSegments", solvedSegments);
}
