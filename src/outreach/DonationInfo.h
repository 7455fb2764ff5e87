// The records of the donation exchange and the reading of a reply.
//
// JSON rules for a reply: members are matched by name, members a record does not know are ignored, a
// missing member keeps its empty value (0, empty text, no entries, the colour 0, 0, 0, 0), and a member of
// the wrong type counts as missing (an integer field holding "3" or 3.5, a text holding a number).
//
// Reading a reply (DonationReply::Read) is one pure function of the body, the request JSON as sent and the
// secret: it splits the lines, checks the marker, reads the JSON, checks the entry types and runs the reply
// check. The fetch task applies its result to the panel; the fuzz target calls it directly.
#pragma once

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemLanguage.h"

// The request: this installation and its language.
struct UserInfoForDonate {
    std::string uniqueID;
    SystemLanguage sysLang = SystemLanguage::Unknown;

    // {"uniqueID":"…","sysLang":10}, no white space.
    std::string ToJson() const;
};

struct DonationString {
    enum class Type : int { Card = 0, LinkButton = 1, LinkSimple = 2 };

    Type type = Type::Card;
    std::string title;
    glm::vec4 titleColor{0.f};
    std::string text;
    glm::vec4 textColor{0.f};
    std::string url;
};

struct DonationInfo {
    int placeType = 0;
    std::string hash;
    std::string title;
    std::string appeal;
    SystemLanguage sysLang = SystemLanguage::Afrikaans;  // code 0, the empty value
    std::vector<DonationString> donationStrings;

    // Reads the record from JSON text by the rules above. `readable` (when given) is false when the text
    // is not a JSON object, or an entry's type is not 0, 1 or 2; the record is then empty.
    static DonationInfo CreateFromJSON(std::string_view json, bool* readable = nullptr);
    // The record as JSON text, members in declaration order.
    std::string SaveToString() const;
};

// The JSON forms, for JsonHelper and the tests. from_json follows the reply rules (never throws); an entry
// of an unknown type keeps that type's number.
void to_json(nlohmann::ordered_json& j, const DonationString& s);
void from_json(const nlohmann::json& j, DonationString& s);
void to_json(nlohmann::ordered_json& j, const DonationInfo& info);
void from_json(const nlohmann::json& j, DonationInfo& info);

struct DonationReply {
    enum class Result {
        // The first line is not the marker "{json}" (an error page, CR LF lines).
        NoMarker,
        // The marker, but no JSON object after it, or an entry of an unknown type: no result.
        Unreadable,
        // placeType -1: no donation content for this user.
        NoContent,
        // A record to fill the panel with; `checkPassed` tells whether the hash proved it.
        Content,
    };
    Result result = Result::NoMarker;
    DonationInfo info;
    bool checkPassed = false;

    static constexpr std::string_view kMarker = "{json}";

    static DonationReply Read(std::string_view body, std::string_view requestJson, std::string_view secret);
    // Lines split at every line feed; empty lines count, a carriage return stays in its line.
    static std::vector<std::string_view> SplitLines(std::string_view body);
    // The request JSON, each entry's text as received, the secret: no separators.
    static std::string CheckText(std::string_view requestJson, const DonationInfo& info,
                                 std::string_view secret);
};
