#include "Deflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picture {
namespace {

constexpr int kMaxMatch = 258, kWindow = 32768;
constexpr int kLitLenSymbols = 286, kDistSymbols = 30, kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr size_t kBlockTokens = 16384;

// The length and distance codes of the format: each code's first value and its count of extra bits.
struct CodeTable {
    std::array<uint16_t, kMaxMatch + 1> lengthCode{};  // length -> symbol - 257
    std::array<uint16_t, 29> lengthBase{};
    std::array<uint8_t, 29> lengthExtra{};
    std::array<uint16_t, kDistSymbols> distBase{};
    std::array<uint8_t, kDistSymbols> distExtra{};

    CodeTable() {
        int length = 3;
        for (int code = 0; code < 28; ++code) {
            lengthExtra[size_t(code)] = uint8_t(code < 8 ? 0 : (code - 4) / 4);
            lengthBase[size_t(code)] = uint16_t(length);
            for (int k = 0; k < (1 << lengthExtra[size_t(code)]); ++k)
                lengthCode[size_t(length++)] = uint16_t(code);
        }
        // 258 has a code of its own (the last code of the run before it would reach 258 with extra bits).
        lengthBase[28] = 258;
        lengthExtra[28] = 0;
        lengthCode[258] = 28;
        int distance = 1;
        for (int code = 0; code < kDistSymbols; ++code) {
            distExtra[size_t(code)] = uint8_t(code < 4 ? 0 : (code - 2) / 2);
            distBase[size_t(code)] = uint16_t(distance);
            distance += 1 << distExtra[size_t(code)];
        }
    }

    int DistCode(int distance) const {
        int code = 0;
        while (code + 1 < kDistSymbols && distBase[size_t(code) + 1] <= distance) ++code;
        return code;
    }
};

const CodeTable& Codes() {
    static const CodeTable table;
    return table;
}

// Bits in the order deflate stores them: each value's lowest bit first, bytes filled from their lowest bit.
// Written straight into `out`, which Reserve makes room in ahead of the bits; the bytes are put in place
// when done.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out), at_(out.size()) {}
    ~BitWriter() { out_.resize(at_); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Room for `bytes` more bytes.
    void Reserve(size_t bytes) {
        if (out_.size() < at_ + bytes + 8) out_.resize(std::max(at_ + bytes + 8, out_.size() * 3 / 2));
    }

    // At most 32 bits; within the room reserved.
    void Put(uint32_t bits, int count) {
        buffer_ |= uint64_t(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const uint32_t word = uint32_t(buffer_);
            const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                                      uint8_t(word >> 24)};
            std::memcpy(out_.data() + at_, bytes, 4);
            at_ += 4;
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }

    // Pads with zero bits to the next byte and writes out what is held.
    void AlignToByte() {
        Reserve(8);
        while (filled_ > 0) {
            out_[at_++] = uint8_t(buffer_);
            buffer_ >>= 8;
            filled_ = std::max(filled_ - 8, 0);
        }
        buffer_ = 0;
    }

    // Whole bytes, after AlignToByte.
    void PutBytes(std::initializer_list<uint8_t> bytes) {
        Reserve(bytes.size());
        for (uint8_t b : bytes) out_[at_++] = b;
    }

  private:
    std::vector<uint8_t>& out_;
    size_t at_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

// Code lengths of at most `limit` bits for the given frequencies (0 for an unused symbol), at most 286
// of them: Huffman's lengths, and where they run deeper than the limit, the deepest leaves lifted to it and
// the tree evened out again by moving shallower leaves one level down.
void CodeLengths(std::span<const uint32_t> frequencies, int limit, std::span<uint8_t> lengths) {
    constexpr size_t kMost = kLitLenSymbols;
    std::fill(lengths.begin(), lengths.end(), 0);
    // The used symbols, least frequent first.
    std::array<uint16_t, kMost> order{};
    size_t n = 0;
    for (size_t s = 0; s < frequencies.size() && n < kMost; ++s)
        if (frequencies[s] > 0) order[n++] = uint16_t(s);
    if (n == 0) return;
    if (n == 1) {
        lengths[order[0]] = 1;
        return;
    }
    std::sort(order.begin(), order.begin() + ptrdiff_t(n), [&](uint16_t a, uint16_t b) {
        return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b;
    });
    // Huffman's tree by two queues: the leaves in that order, and the joined nodes, which come out in order
    // of weight by themselves. Nodes [0, n) are the leaves, [n, 2n - 1) the joined ones, the last the root.
    std::array<uint64_t, 2 * kMost> weight{};
    std::array<int16_t, 2 * kMost> parent{};
    for (size_t i = 0; i < n; ++i) weight[i] = frequencies[order[i]];
    size_t leaf = 0, joined = n;
    auto lightest = [&](size_t next) {
        if (leaf < n && (joined >= next || weight[leaf] <= weight[joined])) return leaf++;
        return joined++;
    };
    for (size_t next = n; next < 2 * n - 1; ++next) {
        const size_t a = lightest(next), b = lightest(next);
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = int16_t(next);
    }
    // Depths from the root down (a parent comes after its children), counted per depth.
    std::array<uint8_t, 2 * kMost> depth{};
    std::array<int, 2 * kMost> count{};
    for (size_t i = 2 * n - 2; i-- > 0;) {
        depth[i] = uint8_t(depth[size_t(parent[i])] + 1);
        if (i < n) ++count[std::min<size_t>(depth[i], size_t(limit))];
    }
    // Kraft's sum in units of the deepest level allowed: over a full tree by the leaves lifted to it.
    uint64_t total = 0;
    for (int d = 1; d <= limit; ++d) total += uint64_t(count[size_t(d)]) << (limit - d);
    while (total > (uint64_t(1) << limit)) {
        // One leaf of the deepest level moves up into the place of a shallower leaf, which goes one level
        // down with it as its sibling: one unit less.
        --count[size_t(limit)];
        for (int d = limit - 1; d > 0; --d) {
            if (count[size_t(d)] > 0) {
                --count[size_t(d)];
                count[size_t(d) + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The shortest codes to the most frequent symbols.
    size_t at = n;
    for (int d = 1; d <= limit; ++d)
        for (int k = 0; k < count[size_t(d)]; ++k) lengths[order[--at]] = uint8_t(d);
}

// The canonical codes of the lengths, bit-reversed for the writer (deflate stores codes from their top bit).
void CanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes) {
    std::array<int, 16> count{};
    for (uint8_t l : lengths) ++count[l];
    count[0] = 0;
    std::array<int, 16> next{};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[size_t(bits) - 1]) << 1;
        next[size_t(bits)] = code;
    }
    for (size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        int c = next[size_t(l)]++, reversed = 0;
        for (int b = 0; b < l; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

// A literal or a match.
struct Token {
    uint16_t length;  // 0 for a literal
    uint16_t value;   // the literal byte, or the index of the match's distance among those tried
};

struct Tried {
    int distance;
    int code;
};

// Writes one block of tokens with Huffman codes made for them.
void WriteBlock(std::span<const Token> tokens, std::span<const Tried> tried, bool last, BitWriter& bits) {
    const CodeTable& t = Codes();
    std::array<uint32_t, kLitLenSymbols> litFreq{};
    std::array<uint32_t, kDistSymbols> distFreq{};
    for (const Token& token : tokens) {
        if (token.length == 0) {
            ++litFreq[token.value];
        } else {
            ++litFreq[257 + size_t(t.lengthCode[token.length])];
            ++distFreq[size_t(tried[token.value].code)];
        }
    }
    ++litFreq[kEndOfBlock];
    // Two codes at least in each alphabet keep both trees complete, as every inflater accepts.
    auto twoAtLeast = [](std::span<uint32_t> freq) {
        int used = int(std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f > 0; }));
        for (size_t s = 0; used < 2; ++s)
            if (freq[s] == 0) {
                freq[s] = 1;
                ++used;
            }
    };
    twoAtLeast(litFreq);
    twoAtLeast(distFreq);

    std::array<uint8_t, kLitLenSymbols> litLen{};
    std::array<uint8_t, kDistSymbols> distLen{};
    CodeLengths(litFreq, 15, litLen);
    CodeLengths(distFreq, 15, distLen);
    std::array<uint16_t, kLitLenSymbols> litCode{};
    std::array<uint16_t, kDistSymbols> distCode{};
    CanonicalCodes(litLen, litCode);
    CanonicalCodes(distLen, distCode);

    int litCount = kLitLenSymbols, distCount = kDistSymbols;
    while (litCount > 257 && litLen[size_t(litCount) - 1] == 0) --litCount;
    while (distCount > 1 && distLen[size_t(distCount) - 1] == 0) --distCount;

    // The two tables' lengths as one sequence, its runs coded with the code-length alphabet: 16 repeats
    // the previous length 3-6 times, 17 writes 3-10 zeros, 18 writes 11-138 zeros.
    std::vector<uint8_t> sequence(litLen.begin(), litLen.begin() + litCount);
    sequence.insert(sequence.end(), distLen.begin(), distLen.begin() + distCount);
    struct Run {
        uint8_t symbol, extra;
    };
    std::vector<Run> runs;
    std::array<uint32_t, kCodeLengthSymbols> clFreq{};
    for (size_t i = 0; i < sequence.size();) {
        const uint8_t l = sequence[i];
        size_t n = 1;
        while (i + n < sequence.size() && sequence[i + n] == l) ++n;
        size_t left = n;
        if (l == 0) {
            while (left >= 11) {
                const size_t k = std::min<size_t>(left, 138);
                runs.push_back({18, uint8_t(k - 11)});
                left -= k;
            }
            if (left >= 3) {
                runs.push_back({17, uint8_t(left - 3)});
                left = 0;
            }
        } else {
            runs.push_back({l, 0});
            --left;
            while (left >= 3) {
                const size_t k = std::min<size_t>(left, 6);
                runs.push_back({16, uint8_t(k - 3)});
                left -= k;
            }
        }
        for (; left > 0; --left) runs.push_back({l, 0});
        i += n;
    }
    for (const Run& r : runs) ++clFreq[r.symbol];
    std::array<uint8_t, kCodeLengthSymbols> clLen{};
    std::array<uint16_t, kCodeLengthSymbols> clCode{};
    CodeLengths(clFreq, 7, clLen);
    CanonicalCodes(clLen, clCode);
    static constexpr uint8_t kOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
    int clCount = kCodeLengthSymbols;
    while (clCount > 4 && clLen[kOrder[clCount - 1]] == 0) --clCount;

    // The header takes at most a few hundred bytes; a token at most 48 bits.
    bits.Reserve(512 + 6 * tokens.size());
    bits.Put(last ? 1 : 0, 1);
    bits.Put(2, 2);  // Huffman codes of this block's own
    bits.Put(uint32_t(litCount - 257), 5);
    bits.Put(uint32_t(distCount - 1), 5);
    bits.Put(uint32_t(clCount - 4), 4);
    for (int k = 0; k < clCount; ++k) bits.Put(clLen[kOrder[k]], 3);
    for (const Run& r : runs) {
        bits.Put(clCode[r.symbol], clLen[r.symbol]);
        if (r.symbol == 16) bits.Put(r.extra, 2);
        if (r.symbol == 17) bits.Put(r.extra, 3);
        if (r.symbol == 18) bits.Put(r.extra, 7);
    }
    for (const Token& token : tokens) {
        if (token.length == 0) {
            bits.Put(litCode[token.value], litLen[token.value]);
            continue;
        }
        const size_t lc = t.lengthCode[token.length];
        bits.Put(litCode[257 + lc], litLen[257 + lc]);
        if (t.lengthExtra[lc]) bits.Put(uint32_t(token.length - t.lengthBase[lc]), t.lengthExtra[lc]);
        const Tried& d = tried[token.value];
        const size_t dc = size_t(d.code);
        bits.Put(distCode[dc], distLen[dc]);
        if (t.distExtra[dc]) bits.Put(uint32_t(d.distance - t.distBase[dc]), t.distExtra[dc]);
    }
    bits.Put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
}

// How many pixels from the start of `a` equal those of `b`, at most `most` (the unused top bytes aside).
int SameRun(const uint32_t* a, const uint32_t* b, int most) {
    int n = 0;
#if defined(__SSE2__)
    // Four at a time.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; n + 4 <= most; n += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
        const __m128i differ = _mm_and_si128(_mm_xor_si128(x, y), colour);
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(differ, _mm_setzero_si128())));
        if (same != 0xF) return n + __builtin_ctz(~unsigned(same));
    }
#endif
    while (n < most && ((a[n] ^ b[n]) & 0xFFFFFF) == 0) ++n;
    return n;
}

}  // namespace

void DeflateRows(const uint8_t* pixels, int width, int stride, int first, int last, bool final,
                 std::vector<uint8_t>& out) {
    const CodeTable& t = Codes();
    const int rowBytes = 3 * width + 1;
    auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride)); };
    // The places a pixel is looked for: the row above, the pixel before, six rows above (the hatching of
    // the pauses repeats every six rows), as long as the distance is within the window.
    struct Candidate {
        int rowsBack, pixelsBack;
    };
    std::vector<Candidate> candidates;
    std::vector<Tried> tried;
    for (const Candidate c : {Candidate{1, 0}, Candidate{0, 1}, Candidate{6, 0}}) {
        const int distance = c.rowsBack * rowBytes + 3 * c.pixelsBack;
        if (distance > kWindow) continue;
        candidates.push_back(c);
        tried.push_back({distance, t.DistCode(distance)});
    }

    // Greedy parsing, a pixel at a time: the longest run of pixels equal to one of the candidates' (at
    // most one match long), else the pixel's three bytes as literals. A run from a row's first pixel takes
    // the row's filter byte with it (it is 0 in every row, so it matches too). The tokens go out in blocks
    // of some thousands, each with codes of its own, so that the texts, the waveform and the sky are each
    // coded with their own statistics.
    BitWriter bits(out);
    std::vector<Token> tokens;
    tokens.reserve(kBlockTokens + size_t(width) * 3 + 1);
    for (int y = first; y < last; ++y) {
        const uint32_t* here = row(y);
        for (int x = 0; x < width;) {
            const int lead = x == 0 ? 1 : 0;  // the filter byte, in a run from the row's start
            const int most = std::min((kMaxMatch - lead) / 3, width - x);
            int best = 0;
            size_t bestIndex = 0;
            for (size_t k = 0; k < candidates.size() && best < most; ++k) {
                const Candidate c = candidates[k];
                // (A run from the pixel before never starts a row: only the rows above take the filter
                // byte with them.)
                if (y - c.rowsBack < 0 || x - c.pixelsBack < 0) continue;
                const uint32_t* there = row(y - c.rowsBack) - c.pixelsBack;
                if (((here[x] ^ there[x]) & 0xFFFFFF) != 0) continue;
                const int n = SameRun(here + x, there + x, most);
                if (n > best) {
                    best = n;
                    bestIndex = k;
                }
            }
            if (best > 0) {
                tokens.push_back({uint16_t(3 * best + lead), uint16_t(bestIndex)});
                x += best;
                continue;
            }
            if (lead) tokens.push_back({0, 0});
            const uint32_t p = here[x];
            tokens.push_back({0, uint16_t((p >> 16) & 0xFF)});
            tokens.push_back({0, uint16_t((p >> 8) & 0xFF)});
            tokens.push_back({0, uint16_t(p & 0xFF)});
            ++x;
        }
        // A row's tokens at most are added beyond a block's count (its room is reserved).
        if (tokens.size() >= kBlockTokens && y + 1 < last) {
            WriteBlock(tokens, tried, false, bits);
            tokens.clear();
        }
    }
    WriteBlock(tokens, tried, final, bits);
    if (!final) {
        // An empty stored block: three bits, padding to the byte, then its length 0 and that length's
        // complement.
        bits.Put(0, 3);
        bits.AlignToByte();
        bits.PutBytes({0x00, 0x00, 0xFF, 0xFF});
    } else {
        bits.AlignToByte();
    }
}

uint32_t AdlerOfRows(const uint8_t* pixels, int width, int stride, int first, int last) {
    constexpr uint64_t kBase = 65521;
    const uint64_t n = 3 * uint64_t(width) + 1;
    uint64_t s1 = 1, s2 = 0;
    for (int y = first; y < last; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
        // The row's bytes are 0, then r g b of each pixel. Adler's second sum adds each byte weighted by
        // the count of bytes from it to the row's end: n - 1 - 3x for the red of pixel x, one less for its
        // green and two less for its blue. Sums of 32 bits over a thousand pixels at a time, which the
        // compiler makes vector steps of.
        uint64_t sum = 0, weighted = 0, green = 0, blue = 0;
        constexpr int kChunk = 1024;
        for (int from = 0; from < width; from += kChunk) {
            const int count = std::min(kChunk, width - from);
            uint32_t chunkSum = 0, chunkWeighted = 0, chunkGreen = 0, chunkBlue = 0;
            for (int i = 0; i < count; ++i) {
                const uint32_t p = row[from + i];
                const uint32_t g = (p >> 8) & 0xFF, b = p & 0xFF, all = ((p >> 16) & 0xFF) + g + b;
                chunkSum += all;
                chunkWeighted += uint32_t(i) * all;
                chunkGreen += g;
                chunkBlue += b;
            }
            sum += chunkSum;
            weighted += uint64_t(from) * chunkSum + chunkWeighted;
            green += chunkGreen;
            blue += chunkBlue;
        }
        const uint64_t rowWeighted = (n - 1) * sum - 3 * weighted - green - 2 * blue;
        s2 = (s2 + n * (s1 % kBase) + rowWeighted) % kBase;
        s1 = (s1 + sum) % kBase;
    }
    return uint32_t(s2 << 16 | s1);
}

}  // namespace picture
