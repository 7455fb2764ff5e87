#include "util/Sys.h"

#if defined(__EMSCRIPTEN__)
#include <md5.h>  // libmd: OpenSSL has no build for the browser
#else
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

// p = a + (m - a) u, q = m + (c - m) u, result p + (q - p) u, with the control point m = 2b - (a + c) / 2
// chosen so that the curve meets b at u = 0.5.
template <typename T>
T Wave(T a, T b, T c, float t) {
    const float u = std::clamp(t, 0.f, 1.f);
    const T m = b * 2.f - (a + c) * 0.5f;
    const T p = a + (m - a) * u;
    const T q = m + (c - m) * u;
    return p + (q - p) * u;
}

}  // namespace

float Sys::WaveLerp(float a, float b, float c, float t) {
    return Wave(a, b, c, t);
}
glm::vec2 Sys::Wave2DLerp(glm::vec2 a, glm::vec2 b, glm::vec2 c, float t) {
    return Wave(a, b, c, t);
}
glm::vec3 Sys::Wave3DLerp(glm::vec3 a, glm::vec3 b, glm::vec3 c, float t) {
    return Wave(a, b, c, t);
}

std::string Sys::MD5(std::string_view text) {
#if defined(__EMSCRIPTEN__)
    unsigned char digest[MD5_DIGEST_LENGTH];
    const unsigned int length = MD5_DIGEST_LENGTH;
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    MD5Final(digest, &ctx);
#else
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        Log::Error("MD5 digest unavailable");
        return {};
    }
#endif
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string Sys::GenerateUniqueID() {
    const uint32_t random = uint32_t(Random::NextInt32());  // two's complement bits
    const uint64_t ticks = uint64_t(DateTime::UtcNowTicks());
    char text[32];
    std::snprintf(text, sizeof text, "%08" PRIX32 "%016" PRIX64, random, ticks);
    return MD5(text);
}
