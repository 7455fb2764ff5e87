// Trimming and slicing of RecorderSignal.
#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/RecorderSignal.h"
#include "platform/Log.h"

TrimInfo RecorderSignal::TrimExtent(int samplesLength, std::span<const float> avgSamples, float threshold,
                                    const ProcessingParams& params, int offset) {
    const int n = int(avgSamples.size());
    const int last = n - 1;
    const int W = params.samplesWindowSize;
    const int len = samplesLength;
    TrimInfo info;

    // The forward scan leaves out the last window (a buffer active only there keeps its start).
    for (int k = 0; k < n - 1; ++k) {
        if (avgSamples[size_t(k)] > threshold) {
            info.startSegment = std::clamp(k - offset, 0, last);
            info.startSample = info.startSegment * W;
            break;
        }
    }
    info.endSample = len - 1;
    for (int k = last; k >= 0; --k) {
        if (avgSamples[size_t(k)] > threshold) {
            const int e = std::clamp(k + offset, 0, last) + 1;
            info.endSample = int(std::clamp(int64_t(e) * W, int64_t(0), int64_t(len)));
            info.lengthSample = info.endSample - info.startSample;
            info.endSegment = std::clamp(e, 0, n);
            info.lengthSegment = info.endSegment - info.startSegment;
            break;
        }
    }
    info.leftClippedSamples = info.startSample;
    info.rightClippedSamples = len - info.endSample;
    info.srcSamplesLength = len;
    return info;
}

TrimInfo RecorderSignal::Trim(std::span<const float> samples, std::span<const float> avgSamples,
                              float threshold, const ProcessingParams& params, int offset, bool withClip) {
    TrimInfo info = TrimExtent(int(samples.size()), avgSamples, threshold, params, offset);
    std::vector<float> kept = GetSubSamplesLen(samples, info.startSample, info.lengthSample);
    if (!kept.empty()) FadeInOut(kept, params.sampleRate / 50);
    if (withClip) info.clip = AudioClip::FromSamples("Segment Clip", kept, params.sampleRate);
    info.samples = std::move(kept);
    return info;
}

int RecorderSignal::GetQuietestSegmentID(std::span<const float> segments, int src, int dest) {
    const int n = int(segments.size());
    if (src >= dest) return src;
    if (src >= n) return n - 1;
    float best = 1.f;
    int result = 0;
    for (int i = std::max(src, 0); i < n; ++i) {
        if (segments[size_t(i)] < best) {
            best = segments[size_t(i)];
            result = i;
        }
        if (i + 1 == dest) return result;
    }
    return n - 1;
}

int RecorderSignal::GetQuietestSegmentID(std::span<const float> segments) {
    return GetQuietestSegmentID(segments, 0, int(segments.size()));
}

bool RecorderSignal::Slice(std::span<const float> samples, std::span<const float> avgSamples, float threshold,
                           const ProcessingParams& params, std::vector<TrimInfo>& list_trimInfo,
                           bool withClips) {
    const int W = params.samplesWindowSize;
    const float rate = float(params.sampleRate);
    const float seg = params.segmentLength;
    const float range = params.shortClipSearchRange;
    // Slice lengths in whole windows.
    const float minLenF = std::ceil((seg - 0.5f * range) * rate / float(W));
    const float maxLenF = std::ceil((seg + 0.5f * range) * rate / float(W));
    const float rF = std::ceil(range * 0.25f * rate / float(W));
    // A slice must be at least one window long, or the cutting could not advance; the search range must
    // not be negative. Anything else is refused rather than sliced into nonsense.
    if (!std::isfinite(minLenF) || !std::isfinite(maxLenF) || minLenF < 1.f || maxLenF < minLenF ||
        maxLenF > 1e6f || W < 1) {
        Log::Error("Slice: the slice settings make no sense (segmentLength " + std::to_string(seg) +
                   " s, shortClipSearchRange " + std::to_string(range) +
                   " s); a slice must be at least one envelope window long");
        return false;
    }
    const int minLen = int(minLenF);
    const int maxLen = int(maxLenF);
    const int r = int(rF);

    const int n = int(avgSamples.size());
    auto quiet = [&](int i) { return avgSamples[size_t(i)] <= threshold; };

    // Phase 1: speech groups separated by pauses of at least three quiet windows.
    std::vector<SegmentParams> groups, pauses;
    bool inGroup = false;
    int c = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        if (!quiet(i) && !inGroup) {
            if (b > 0) pauses.emplace_back(b, i - b);
            inGroup = true;
            c = i;
        }
        bool close = false;
        if (i < n - 2) {
            close = inGroup && i - c >= minLen && quiet(i) && quiet(i + 1) && quiet(i + 2);
        } else if (i == n - 1) {
            // The end closes the open group. With no group open there is nothing to close (adding one
            // from the stale start would repeat the previous group).
            close = inGroup;
        }
        if (!close) continue;
        if (n + 2 - i < minLen) {
            groups.emplace_back(c, n - c);  // the short remainder joins this group
            break;
        }
        groups.emplace_back(c, i - c);
        inGroup = false;
        b = i;
    }
    if (groups.empty()) {
        Log::Error("Slice: no speech group found in an envelope of " + std::to_string(n) + " windows");
        return false;
    }

    // Phase 2: cut each group at its quietest windows.
    std::vector<TrimInfo> slices;
    for (size_t g = 0; g < groups.size(); ++g) {
        const SegmentParams& group = groups[g];
        const int base = group.start * W;
        const std::vector<float> groupEnv = GetSubSamplesLen(avgSamples, group.start, group.length);
        // The group's samples: a view when they lie inside `samples` (as they do in the main flow), else a
        // zero-padded copy, which is what the sub-range copy would give.
        std::vector<float> paddedGroup;
        std::span<const float> groupSamples;
        const int64_t groupLength = int64_t(group.length) * W;
        if (base >= 0 && int64_t(base) + groupLength <= int64_t(samples.size()) && groupLength > 0) {
            groupSamples = samples.subspan(size_t(base), size_t(groupLength));
        } else {
            paddedGroup = GetSubSamplesLen(samples, base, int(groupLength));
            groupSamples = paddedGroup;
        }
        if (groupEnv.empty() || groupSamples.empty()) return false;
        const int m = int(groupEnv.size());
        const int lastSampleIndex = int(groupSamples.size()) - 1;

        int fromSeg = 0, fromSamp = 0;
        bool midDone = false;
        // The quietest window of [src, dest), never at or before the previous cut: a range without a value
        // below 1 gives 0 and a wide middle search may reach back, and cutting there would go backwards
        // (and, for some envelopes, round and round for ever). Such a search cuts at the range's start
        // instead, so the slices keep tiling the group and every cut advances.
        auto search = [&](int src, int dest) {
            const int found = GetQuietestSegmentID(groupEnv, src, dest);
            if (found > fromSeg) return found;
            const int fixed = std::clamp(src, fromSeg + 1, m);
            Log::Warning("Slice: quietest window " + std::to_string(found) + " is not after the cut at " +
                         std::to_string(fromSeg) + "; cutting at " + std::to_string(fixed));
            return fixed;
        };
        int h = search(minLen, maxLen);
        while (true) {
            bool lastSlice = false;
            if (int64_t(h) + maxLen < m) {
                // Cut at the quietest window found.
            } else if (!midDone && m - fromSeg > maxLen) {
                const int mid = fromSeg + int(std::floor(float(m - fromSeg - 1) * 0.5f));
                h = search(mid - r, mid + r);
                midDone = true;
            } else {
                lastSlice = true;
            }
            if (h >= m) lastSlice = true;
            if (lastSlice) h = m;
            const int pause = lastSlice && g < pauses.size() ? pauses[g].length * W : 0;

            const int to = int(std::clamp(int64_t(h) * W, int64_t(0), int64_t(std::max(lastSampleIndex, 0))));
            const std::vector<float> sliceEnv = GetSubSamples(groupEnv, fromSeg, h);
            // Trim reads the slice's samples; a view serves when the range is a proper one inside the group
            // (always, in the main flow), else the sub-range copy with its one-sample answer and log line.
            TrimInfo t;
            if (fromSamp >= 0 && to > fromSamp && size_t(to) <= groupSamples.size()) {
                t = Trim(groupSamples.subspan(size_t(fromSamp), size_t(to - fromSamp)), sliceEnv, threshold,
                         params, 0, withClips);
            } else {
                const std::vector<float> sliceSamples = GetSubSamples(groupSamples, fromSamp, to);
                t = Trim(sliceSamples, sliceEnv, threshold, params, 0, withClips);
            }
            t.sliceFrom = base + fromSamp;
            t.sliceTo = base + to;
            t.sliceCenter = base + (to + fromSamp) / 2;
            t.sliceID = h;
            t.pauseRight = pause;
            slices.push_back(std::move(t));

            if (lastSlice) break;
            fromSamp = to;
            fromSeg = h;
            h = search(h + minLen, h + maxLen);
        }
    }
    list_trimInfo = std::move(slices);
    return true;
}
