// The donation settings: the input's first line (up to a line feed) is an address given by the user, the
// rest the content of donation.json in the configuration folder. The address check must refuse with a
// reason or give an https endpoint that libcurl reads back with the same host and a port from 1 to 65535;
// the settings read from the file obey the same check, and the secret never shows in a reason.
#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "outreach/DonationSettings.h"
#include "platform/Log.h"

namespace {

std::filesystem::path g_dir;
constexpr std::string_view kPath = "/games/talomir/talomir.php";

// An endpoint accepted by the check: what libcurl makes of it must match.
void CheckEndpoint(const std::string& endpoint) {
    if (endpoint.rfind("https://", 0) != 0 || endpoint.size() <= kPath.size() + 8 ||
        endpoint.compare(endpoint.size() - kPath.size(), kPath.size(), kPath) != 0 ||
        endpoint.find('@') != std::string::npos)
        __builtin_trap();
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) __builtin_trap();
    char* host = nullptr;
    if (curl_url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) __builtin_trap();
    char* port = nullptr;
    if (curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) __builtin_trap();
    const long number = std::strtol(port, nullptr, 10);
    if (number < 1 || number > 65535) __builtin_trap();
    curl_free(port);
    curl_free(host);
    curl_url_cleanup(url);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    g_dir = fuzz::ScratchDir("donation");
    ::setenv("TALOMIR_PREFS_DIR", g_dir.c_str(), 1);
    for (const char* name : {"TALOMIR_DONATION_URL", "TALOMIR_DONATION_SECRET", "TALOMIR_DONATION_CA"})
        ::unsetenv(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string_view address = input.substr(0, cut);
    const std::string_view file = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    std::string problem;
    const std::string endpoint = DonationSettings::EndpointFrom(address, problem);
    if (endpoint.empty() == problem.empty()) __builtin_trap();
    if (!endpoint.empty()) CheckEndpoint(endpoint);

    fuzz::WriteFile(g_dir / "donation.json", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    const DonationSettings settings = DonationSettings::Load();
    if (settings.HasEndpoint() == !settings.problem.empty()) __builtin_trap();
    if (settings.HasEndpoint()) CheckEndpoint(settings.endpoint);
    // The secret is never quoted (unless the address itself holds the same text).
    if (settings.secret.size() >= 8 && settings.problem.find(settings.secret) != std::string::npos &&
        file.find(settings.secret) == file.rfind(settings.secret))
        __builtin_trap();
    return 0;
}
