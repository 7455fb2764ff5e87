#include "outreach/DonationSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/RegularFile.h"

namespace {

constexpr std::string_view kPath = "/games/talomir/talomir.php";
// The file holds three short strings; anything much larger is not one the player wrote for the game.
constexpr size_t kLargestFile = 64 * 1024;

// An unset variable and an empty one look the same, so setting a variable to nothing does not hide
// the file's value.
std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
bool HostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Checks "host", "host:port", "[v6]" or "[v6]:port": empty, or why the address cannot be used. A
// bracketed host must be an IPv6 address, and a port is 1 to 65535.
std::string AuthorityProblem(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return "its bracketed host has no closing bracket";
        const std::string v6(authority.substr(1, close - 1));
        // Only the characters of an IPv6 address: a NUL would end the text inet_pton reads early.
        const bool v6Chars = std::all_of(v6.begin(), v6.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
        in6_addr address{};
        if (!v6Chars || ::inet_pton(AF_INET6, v6.c_str(), &address) != 1)
            return "its bracketed host [" + v6 + "] is not an IPv6 address";
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return "it has something other than a port after its host";
            port = rest.substr(1);
            if (port.empty()) return "it has an empty port";
        }
        host = {};
    } else {
        size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return "it has an empty port";
        }
        if (host.empty()) return "it has no host";
        for (char c : host)
            if (!HostChar(c)) return "its host has a character a host name cannot have";
    }
    if (port.empty()) return {};
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
        return "its port " + std::string(port) + " is not a number from 1 to 65535";
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return "its port " + std::string(port) + " is not from 1 to 65535";
    return {};
}

struct FileValues {
    std::string url, secret, caFile;
};

// A member of another type reads as empty, which Load treats as not set.
std::string MemberString(const nlohmann::json& doc, const char* name) {
    auto it = doc.find(name);
    return (it != doc.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

FileValues ReadFile(const std::filesystem::path& file) {
    FileValues values;
    const RegularFileRead read = ReadRegularFile(file, kLargestFile);
    if (read.status == RegularFileStatus::Missing) return values;
    if (!read.ok()) {
        Log::Warning("donation.json cannot be read (" + file.string() + ": " + read.Reason() +
                     "); it is ignored");
        return values;
    }
    if (read.mode & (S_IRGRP | S_IROTH))
        Log::Warning("donation.json can be read by other users of this machine (" + file.string() +
                     "); it is used, but its secret is not private: chmod 600 it");
    nlohmann::json doc = nlohmann::json::parse(read.text, nullptr, false);
    if (!doc.is_object()) {
        // Never quote the file: it holds the secret.
        Log::Warning("donation.json is not a JSON object (" + file.string() + "); it is ignored");
        return values;
    }
    values.url = MemberString(doc, "url");
    values.secret = MemberString(doc, "secret");
    values.caFile = MemberString(doc, "caFile");
    return values;
}

}  // namespace

std::filesystem::path DonationSettings::FilePath() {
    return Prefs::FilePath().parent_path() / "donation.json";
}

std::string DonationSettings::EndpointFrom(std::string_view address, std::string& problem) {
    problem.clear();
    constexpr std::string_view kScheme = "https://";
    bool https = address.size() > kScheme.size();
    for (size_t i = 0; https && i < kScheme.size(); ++i)
        https = std::tolower(static_cast<unsigned char>(address[i])) == kScheme[i];
    if (!https) {
        problem = "the donation address is not an https address; it is refused";
        return {};
    }
    std::string_view rest = address.substr(kScheme.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) {
        problem = "the donation address carries a user name or password; it is refused";
        return {};
    }
    if (const std::string why = AuthorityProblem(authority); !why.empty()) {
        problem = "the donation address has no valid host and port (" + why + "); it is refused";
        return {};
    }
    return "https://" + std::string(authority) + std::string(kPath);
}

DonationSettings DonationSettings::Load() {
    DonationSettings settings;
    // The file is read even when the environment sets all three values, so its warnings appear on
    // each Load.
    FileValues file = ReadFile(FilePath());
    std::string url = FromEnvironment("TALOMIR_DONATION_URL");
    if (url.empty()) url = file.url;
    settings.secret = FromEnvironment("TALOMIR_DONATION_SECRET");
    if (settings.secret.empty()) settings.secret = file.secret;
    settings.caFile = FromEnvironment("TALOMIR_DONATION_CA");
    if (settings.caFile.empty()) settings.caFile = file.caFile;
    // Only the address can set a problem. A missing secret still leaves a usable endpoint, but
    // DonationReply::Read then never sets checkPassed.
    if (url.empty())
        settings.problem =
            "no donation address is set (TALOMIR_DONATION_URL or donation.json); the donation panel stays "
            "off";
    else
        settings.endpoint = EndpointFrom(url, settings.problem);
    return settings;
}
