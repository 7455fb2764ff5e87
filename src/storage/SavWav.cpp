#include "storage/SavWav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Log.h"
#include "platform/UserDirs.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t(v >> 8));
}

// Low byte first, whatever the machine's own order: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // Copies exactly four characters and no terminator, so a tag must have at least four; "fmt "
    // needs its trailing space.
    out.insert(out.end(), tag, tag + 4);
}

std::string Lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char holds
    // for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void SavWav::ConvertValues(std::span<const float> values, uint8_t* out) {
    // In blocks through a small int16 buffer, so the conversion loop has no stores of single bytes and
    // the compiler can keep it tight; the bytes are then laid out little-endian.
    constexpr size_t kBlock = 1024;
    int16_t block[kBlock];
    for (size_t start = 0; start < values.size(); start += kBlock) {
        // 2500 values go as 1024, 1024 and 452; only a short last block takes the slower branch.
        const size_t n = std::min(kBlock, values.size() - start);
        if (n == kBlock) {
            // A fixed trip count lets the compiler vectorise this loop.
            const float* src = values.data() + start;
            for (size_t i = 0; i < kBlock; ++i) block[i] = ConvertSample(src[i]);
        } else {
            for (size_t i = 0; i < n; ++i) block[i] = ConvertSample(values[start + i]);
        }
        // `start` counts values and each takes two bytes, hence the factor 2.
        uint8_t* dst = out + 2 * start;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(dst, block, 2 * n);
        } else {
            for (size_t i = 0; i < n; ++i) {
                dst[2 * i] = uint8_t(uint16_t(block[i]) & 0xff);
                dst[2 * i + 1] = uint8_t(uint16_t(block[i]) >> 8);
            }
        }
    }
}

namespace {

// Converts all values of the clip into out (2 bytes each), reading the clip block by block rather than
// copying a long clip whole.
void ConvertClip(const AudioClip& clip, uint8_t* out) {
    constexpr size_t kBlockFrames = 4096;
    const size_t channels = size_t(clip.channels());
    const size_t frames = size_t(clip.samples());
    std::vector<float> block(kBlockFrames * channels);
    for (size_t at = 0; at < frames; at += kBlockFrames) {
        // 10000 frames are read as 4096, 4096 and 1808. In stereo the second block is written from
        // byte 2 × 4096 × 2 = 16384.
        const size_t n = std::min(kBlockFrames, frames - at);
        std::span<float> values(block.data(), n * channels);
        // A block that cannot be read becomes silence, so the output keeps its full length and
        // later blocks stay at their offsets.
        if (!clip.GetData(values, int(at), false)) std::fill(values.begin(), values.end(), 0.f);
        SavWav::ConvertValues(values, out + 2 * at * channels);
    }
}

}  // namespace

std::vector<uint8_t> SavWav::ConvertToBytes(const AudioClip& clip) {
    std::vector<uint8_t> out(size_t(clip.samples()) * size_t(clip.channels()) * 2);
    ConvertClip(clip, out.data());
    return out;
}

std::vector<uint8_t> SavWav::Header(int channels, int frequency, uint32_t dataBytes) {
    std::vector<uint8_t> h;
    h.reserve(HEADER_SIZE);
    PutTag(h, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data.
    Put32(h, 36u + dataBytes);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    Put32(h, 16);
    Put16(h, 1);  // integer PCM
    Put16(h, uint16_t(channels));
    Put32(h, uint32_t(frequency));
    // Bytes per second: 44100 Hz in stereo gives 44100 × 2 × 2 = 176400. The next field is the
    // size of one frame, 4 bytes in stereo.
    Put32(h, uint32_t(frequency) * uint32_t(channels) * 2u);
    Put16(h, uint16_t(channels * 2));
    Put16(h, 16);
    PutTag(h, "data");
    Put32(h, dataBytes);
    return h;
}

std::vector<uint8_t> SavWav::ConvertToWavBytes(const AudioClip& clip) {
    const uint32_t dataBytes = uint32_t(size_t(clip.samples()) * size_t(clip.channels()) * 2);
    std::vector<uint8_t> image = Header(clip.channels(), clip.frequency(), dataBytes);
    // resize keeps the 44 header bytes already there, and the samples are converted straight into
    // the room behind them.
    image.resize(size_t(HEADER_SIZE) + dataBytes);
    ConvertClip(clip, image.data() + HEADER_SIZE);
    return image;
}

std::vector<uint8_t> SavWav::ConvertToWavBytes(std::span<const float> values, int channels, int frequency) {
    const uint32_t dataBytes = uint32_t(values.size() * 2);
    std::vector<uint8_t> image = Header(channels, frequency, dataBytes);
    image.resize(size_t(HEADER_SIZE) + dataBytes);
    ConvertValues(values, image.data() + HEADER_SIZE);
    return image;
}

std::filesystem::path SavWav::DataFolder() {
    return UserDirs::DataHome() / "talomir";
}

std::fstream SavWav::CreateEmpty(const std::filesystem::path& filepath) {
    // trunc lets a file opened for reading and writing be created when missing and emptied when
    // present; binary stops newline translation from altering sample bytes.
    std::fstream file(filepath, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (file.is_open()) {
        const char zeros[HEADER_SIZE] = {};
        file.write(zeros, HEADER_SIZE);
    }
    return file;
}

bool SavWav::ConvertAndWrite(std::fstream& file, const AudioClip& clip) {
    const std::vector<uint8_t> bytes = ConvertToBytes(clip);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

bool SavWav::WriteHeader(std::fstream& file, const AudioClip& clip) {
    file.seekp(0, std::ios::end);
    const auto length = int64_t(file.tellp());
    // tellp gives -1 on a failed stream, so this test catches that too and keeps length - 8 from
    // going negative.
    if (length < 8) return false;
    const uint32_t dataBytes = uint32_t(clip.samples()) * uint32_t(clip.channels()) * 2u;
    std::vector<uint8_t> header = Header(clip.channels(), clip.frequency(), dataBytes);
    // The chunk size is what the file holds, not what the clip should have made.
    const uint32_t chunk = uint32_t(uint64_t(length - 8) & 0xffffffffu);
    // Replaces bytes 4 to 7, the RIFF size that Header computed. The data size at offset 40 still
    // comes from the clip.
    for (int i = 0; i < 4; ++i) header[size_t(4 + i)] = uint8_t((chunk >> (8 * i)) & 0xff);
    file.seekp(0, std::ios::beg);
    file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    return bool(file);
}

bool SavWav::Save(const std::string& filename, const AudioClip& clip) {
    std::string name = filename;
    const std::string lower = Lower(name);
    // "take" becomes "take.wav" and "Take.WAV" stays as it is. The length test comes first because
    // size() - 4 would wrap for shorter names.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".wav") != 0) name += ".wav";
    const std::filesystem::path path = DataFolder() / name;
    Log::Info(path.string());

    std::error_code ec;
    // The error_code form reports failure without throwing; a folder that already exists is no
    // error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Log::Error("SavWav.Save: cannot create the folder " + path.parent_path().string() + ": " +
                   ec.message());
        return false;
    }
    std::fstream file = CreateEmpty(path);
    if (!file.is_open()) {
        Log::Error("SavWav.Save: cannot create " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    // Evaluated left to right and stopped at the first failure, so the header is written only
    // after the samples went through.
    const bool ok = bool(file) && ConvertAndWrite(file, clip) && WriteHeader(file, clip);
    file.close();
    // close() flushes what is still buffered and may fail then, for example on a full disk, so the
    // stream is tested again afterwards.
    if (!ok || file.fail()) {
        Log::Error("SavWav.Save: writing " + path.string() + " failed");
        return false;
    }
    return true;
}

AudioClipPtr SavWav::TrimSilence(const AudioClip& clip, float min) {
    const std::vector<float> values = clip.GetAll();
    return TrimSilence(values, min, clip.channels(), clip.frequency());
}

AudioClipPtr SavWav::TrimSilence(std::span<const float> samples, float min, int channels, int frequency) {
    return TrimSilence(samples, min, channels, frequency, false, false);
}

AudioClipPtr SavWav::TrimSilence(std::span<const float> samples, float min, int channels, int frequency,
                                 bool /*_3D*/, bool stream) {
    // Keeps the divisions below from dividing by zero; Create still receives `channels` as given.
    const size_t ch = size_t(std::max(channels, 1));
    const auto loud = [min](float v) { return std::fabs(v) > min; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // Empty input ends here as well. Past this point a loud value exists, so the search from the
    // back must find one.
    if (first == samples.end()) {
        Log::Error("SavWav.TrimSilence: no value above " + std::to_string(min) + "; made one silent frame");
        return AudioClip::Create("TempClip", 1, channels, frequency, stream);
    }
    const auto lastIt = std::find_if(samples.rbegin(), samples.rend(), loud);
    // Whole frames: from the frame holding the first loud value to the end of the last loud one's frame.
    const size_t begin = (size_t(first - samples.begin()) / ch) * ch;
    // Turns the reverse position into a forward index. Stereo example with 10 values, loud at 3
    // and 6: begin = 3 / 2 × 2 = 2, lastIndex = 10 - 1 - 3 = 6, end = (6 / 2 + 1) × 2 = 8, so 3
    // frames are kept.
    const size_t lastIndex = samples.size() - 1 - size_t(lastIt - samples.rbegin());
    // The limit matters when the input ends in an incomplete frame, which the division below then
    // drops.
    const size_t end = std::min(samples.size(), (lastIndex / ch + 1) * ch);
    const size_t frames = (end - begin) / ch;
    AudioClipPtr clip = AudioClip::Create("TempClip", int(frames), channels, frequency, stream);
    if (clip) clip->SetData(samples.subspan(begin, frames * ch), 0, false);
    return clip;
}
