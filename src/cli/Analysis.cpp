#include "cli/Analysis.h"

#include <cstdio>
#include <fstream>

namespace cli {
namespace {

void PutTrimFields(Json& j, const TrimInfo& t) {
    j["startSample"] = t.startSample;
    j["endSample"] = t.endSample;
    j["lengthSample"] = t.lengthSample;
    j["startSegment"] = t.startSegment;
    j["endSegment"] = t.endSegment;
    j["lengthSegment"] = t.lengthSegment;
    j["leftClippedSamples"] = t.leftClippedSamples;
    j["rightClippedSamples"] = t.rightClippedSamples;
    j["srcSamplesLength"] = t.srcSamplesLength;
}

}  // namespace

std::string NumberedName(const char* stem, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02d.wav", stem, index);
    return name;
}

Json AnalysisToJson(const OriginalResult& r) {
    Json j;
    j["error"] = r.ok() ? Json(nullptr) : Json(r.error);
    j["recordedSamples"] = r.recordedSamples;
    j["threshold"] = r.spectreThreshold ? Json(*r.spectreThreshold) : Json(nullptr);
    if (r.trim) {
        Json trim = Json::object();
        PutTrimFields(trim, *r.trim);
        j["trim"] = trim;
    } else {
        j["trim"] = nullptr;
    }
    j["envelope"] = r.volumeSegments;
    // The length of clip_Original; a processing that made no clips has its content as trimmedOriginal.
    if (r.clip_Original)
        j["originalSamples"] = r.clip_Original->samples();
    else
        j["originalSamples"] = r.ok() ? Json(r.trimmedOriginal.size()) : Json(nullptr);
    Json slices = Json::array();
    for (const TrimInfo& t : r.list_trimInfo) {
        Json s = Json::object();
        s["sliceFrom"] = t.sliceFrom;
        s["sliceTo"] = t.sliceTo;
        s["sliceCenter"] = t.sliceCenter;
        s["sliceID"] = t.sliceID;
        s["pauseRight"] = t.pauseRight;
        PutTrimFields(s, t);
        s["samples"] = t.clip ? t.clip->samples() : int(t.samples.size());
        slices.push_back(s);
    }
    j["slices"] = slices;
    return j;
}

bool LoadSlices(const std::filesystem::path& dir, std::vector<TrimInfo>& slices, std::string& error) {
    const std::filesystem::path path = dir / "analysis.json";
    std::ifstream in(path);
    if (!in) {
        error = "no analysis in " + dir.string() + " (make one with: talomir-cli analyze PHRASE --out " +
                dir.string() + ")";
        return false;
    }
    const Json j = Json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object() || !j.contains("slices") || !j["slices"].is_array()) {
        error = path.string() + " is not an analysis of this tool";
        return false;
    }
    if (!j["error"].is_null()) {
        error = path.string() + " holds a refused recording; it has no slices";
        return false;
    }
    slices.clear();
    for (const Json& s : j["slices"]) {
        auto get = [&](const char* key, int& out) {
            if (!s.is_object() || !s.contains(key) || !s[key].is_number_integer()) return false;
            out = s[key].get<int>();
            return true;
        };
        TrimInfo t;
        const bool ok =
            get("sliceFrom", t.sliceFrom) && get("sliceTo", t.sliceTo) && get("sliceCenter", t.sliceCenter) &&
            get("sliceID", t.sliceID) && get("pauseRight", t.pauseRight) &&
            get("startSample", t.startSample) && get("endSample", t.endSample) &&
            get("lengthSample", t.lengthSample) && get("startSegment", t.startSegment) &&
            get("endSegment", t.endSegment) && get("lengthSegment", t.lengthSegment) &&
            get("leftClippedSamples", t.leftClippedSamples) &&
            get("rightClippedSamples", t.rightClippedSamples) && get("srcSamplesLength", t.srcSamplesLength);
        // No field of a real analysis exceeds the 60-s recording limit; a larger one would make the padding
        // of a solve or the pauses of the final join eat memory.
        constexpr int kLimit = 60 * 22050;
        auto inRange = [](int v) { return v >= 0 && v <= kLimit; };
        if (!ok || !inRange(t.leftClippedSamples) || !inRange(t.rightClippedSamples) ||
            !inRange(t.pauseRight)) {
            error =
                path.string() + ": slice " + std::to_string(slices.size()) + " is not a valid slice record";
            return false;
        }
        slices.push_back(std::move(t));
    }
    if (slices.empty()) {
        error = path.string() + " has no slices";
        return false;
    }
    return true;
}

}  // namespace cli
