/*
 * Converts donation records to and from JSON and judges a reply body, keeping no state of its own.
 * Read leads the way: it splits the lines, compares the marker, parses the rest, looks at
 * placeType and last compares the hash. Each stage returns early with its own Result, so
 * checkPassed can be true only together with Content. The reading side relies on small typed
 * readers that leave defaults alone, while the writing side uses ordered_json, which keeps members
 * in the order they are assigned.
 */
#include "outreach/DonationInfo.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "util/Sys.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The typed readers of the rules: a missing member or one of the wrong type leaves `out` as it is.
void ReadInt(const json& j, const char* name, int& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    // The unsigned case must come first, because is_number_integer is true for unsigned values
    // too. Read as int64_t, 18446744073709551615 would turn into -1, which as a placeType means no
    // content; here it is above the int maximum and counts as missing.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v <= uint64_t(std::numeric_limits<int>::max())) out = int(v);
    } else if (it->is_number_integer()) {
        auto v = it->get<int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) out = int(v);
    }
}

void ReadString(const json& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

void ReadColor(const json& j, const char* name, glm::vec4& out) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_object()) return;
    const char* parts[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        auto p = it->find(parts[i]);
        // Each component stands alone and is not clamped: an object with only "r": 1 gives 1, 0,
        // 0, 0 when the colour started at zero.
        if (p != it->end() && p->is_number()) out[i] = p->get<float>();
    }
}

ordered_json ColorJson(glm::vec4 c) {
    ordered_json j;
    j["r"] = c.r;
    j["g"] = c.g;
    j["b"] = c.b;
    j["a"] = c.a;
    return j;
}

// Type has int as its fixed underlying type, so any number survives the cast in from_json; a 7
// stays 7 and is caught here.
bool KnownType(DonationString::Type type) {
    int t = int(type);
    return t >= 0 && t <= 2;
}

}  // namespace

std::string UserInfoForDonate::ToJson() const {
    // Written by hand: the member order is part of the reply check, and the id is escaped as JSON.
    return "{\"uniqueID\":" + json(uniqueID).dump() + ",\"sysLang\":" + std::to_string(int(sysLang)) + "}";
}

void to_json(ordered_json& j, const DonationString& s) {
    j = ordered_json::object();
    j["type"] = int(s.type);
    j["title"] = s.title;
    j["titleColor"] = ColorJson(s.titleColor);
    j["text"] = s.text;
    j["textColor"] = ColorJson(s.textColor);
    j["url"] = s.url;
}

void from_json(const json& j, DonationString& s) {
    // The reset keeps a reused record from holding old values. It also means that an element that
    // is not an object becomes an empty Card, which passes KnownType.
    s = DonationString{};
    if (!j.is_object()) return;
    int type = 0;
    ReadInt(j, "type", type);
    s.type = DonationString::Type(type);
    ReadString(j, "title", s.title);
    ReadColor(j, "titleColor", s.titleColor);
    ReadString(j, "text", s.text);
    ReadColor(j, "textColor", s.textColor);
    ReadString(j, "url", s.url);
}

void to_json(ordered_json& j, const DonationInfo& info) {
    j = ordered_json::object();
    j["placeType"] = info.placeType;
    j["hash"] = info.hash;
    j["title"] = info.title;
    j["appeal"] = info.appeal;
    j["sysLang"] = int(info.sysLang);
    ordered_json entries = ordered_json::array();
    for (const auto& s : info.donationStrings) {
        ordered_json e;
        to_json(e, s);
        entries.push_back(std::move(e));
    }
    j["donationStrings"] = std::move(entries);
}

void from_json(const json& j, DonationInfo& info) {
    info = DonationInfo{};
    if (!j.is_object()) return;
    ReadInt(j, "placeType", info.placeType);
    ReadString(j, "hash", info.hash);
    ReadString(j, "title", info.title);
    ReadString(j, "appeal", info.appeal);
    int lang = 0;
    ReadInt(j, "sysLang", lang);
    info.sysLang = SystemLanguage(lang);
    auto it = j.find("donationStrings");
    if (it != j.end() && it->is_array()) {
        info.donationStrings.reserve(it->size());
        // The entry is filled in place, and an unknown type is kept here so that CreateFromJSON
        // can reject it.
        for (const auto& element : *it) from_json(element, info.donationStrings.emplace_back());
    }
}

DonationInfo DonationInfo::CreateFromJSON(std::string_view text, bool* readable) {
    DonationInfo info;
    // With exceptions off, broken text gives a discarded value, for which is_object is false, so
    // one test covers both bad syntax and a wrong top level.
    json doc = json::parse(text, nullptr, false);
    bool ok = doc.is_object();
    if (ok) {
        from_json(doc, info);
        // One entry of an unknown type rejects the whole record, not just that entry.
        for (const auto& s : info.donationStrings) ok = ok && KnownType(s.type);
        if (!ok) info = DonationInfo{};
    }
    if (readable) *readable = ok;
    return info;
}

std::string DonationInfo::SaveToString() const {
    ordered_json j;
    to_json(j, *this);
    // Replacement characters for any invalid UTF-8 a record may hold (a record made in code).
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The views point into body, which must outlive them. There is at least one line even for an empty
// body, so Read may call front(); "a\n" gives "a" and an empty line.
std::vector<std::string_view> DonationReply::SplitLines(std::string_view body) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(body.substr(start));
            return lines;
        }
        lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
}

// The server must build exactly these bytes. Entry texts "12" and "34" with the secret "s" give
// the request JSON followed by 1234s.
std::string DonationReply::CheckText(std::string_view requestJson, const DonationInfo& info,
                                     std::string_view secret) {
    std::string check(requestJson);
    for (const auto& s : info.donationStrings) check += s.text;
    check += secret;
    return check;
}

DonationReply DonationReply::Read(std::string_view body, std::string_view requestJson,
                                  std::string_view secret) {
    DonationReply reply;
    std::vector<std::string_view> lines = SplitLines(body);
    if (lines.front() != kMarker) {
        reply.result = Result::NoMarker;
        return reply;
    }
    std::string jsonBody;
    jsonBody.reserve(body.size());
    // Rejoining puts a line feed after the last line too, which JSON takes as white space. A body
    // of the marker alone leaves nothing to parse and ends as Unreadable.
    for (size_t i = 1; i < lines.size(); ++i) {
        jsonBody += lines[i];
        jsonBody += '\n';
    }
    bool readable = false;
    reply.info = DonationInfo::CreateFromJSON(jsonBody, &readable);
    if (!readable) {
        reply.result = Result::Unreadable;
        return reply;
    }
    if (reply.info.placeType == -1) {
        reply.result = Result::NoContent;
        return reply;
    }
    reply.result = Result::Content;
    // Without a secret nothing can be proved (a hash of the public parts alone would be forgeable).
    if (!secret.empty()) {
        const std::string digest = Sys::MD5(CheckText(requestJson, reply.info, secret));
        // Without the test for an empty digest, a reply with no hash member would match a digest
        // that could not be made. The comparison is exact, letter case included.
        reply.checkPassed = !digest.empty() && reply.info.hash == digest;
    }
    return reply;
}
