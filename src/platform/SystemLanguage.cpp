/*
 * Turns language tags and settings into the numbered language codes. A query tries the override,
 * then the environment variable, then the tags of the installed source or of the process
 * environment, and sends any tag through one parser. The override and the source are file-level
 * state without a lock, read afresh on every query, so a change shows at the next call.
 */
#include "platform/SystemLanguage.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/Log.h"

namespace {

std::optional<SystemLanguage> g_override;
Locale::Source g_source;

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative values, which a plain char
    // holding a non-ASCII byte can have.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives at most one tag. A variable that is set but empty counts as unset, and the next name is
// tried.
std::vector<std::string> EnvironmentLocales() {
    std::vector<std::string> out;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            out.push_back(v);
            break;  // the first one set decides, as the C library does
        }
    }
    return out;
}

}  // namespace

SystemLanguage Locale::FromTag(std::string_view tag) {
    std::string t = Lower(tag);
    if (t.empty()) return SystemLanguage::Unknown;
    if (t == "c" || t.rfind("c.", 0) == 0 || t == "posix") return SystemLanguage::English;
    // Splits at the first separator: "pt_br.utf-8" gives "pt" and "br.utf-8". Without a separator
    // `end` is npos, so the whole tag is the language and the rest stays empty.
    size_t end = t.find_first_of("_-.@");
    std::string lang = t.substr(0, end);
    std::string rest = end == std::string::npos ? "" : t.substr(end + 1);
    if (lang == "zh") {
        // A script may stand anywhere in the rest, but a region counts only at its start. So
        // "zh-Hans-HK" skips the "hk" test and ends as simplified, while "zh_HK" is traditional
        // and a bare "zh" stays Chinese.
        if (rest.find("hant") != std::string::npos || rest.rfind("tw", 0) == 0 || rest.rfind("hk", 0) == 0 ||
            rest.rfind("mo", 0) == 0)
            return SystemLanguage::ChineseTraditional;
        if (rest.find("hans") != std::string::npos || rest.rfind("cn", 0) == 0 || rest.rfind("sg", 0) == 0)
            return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    // Keys must be lower case, since the lookup uses the lowered tag. Several codes may share one
    // language, such as the older "iw" and "in" beside "he" and "id".
    static const std::map<std::string, SystemLanguage> table = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
        {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
        {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
        {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
        {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
        {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
        {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
        {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
        {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
        {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
        {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
        {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
        {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
        {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
        {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
        {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
        {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    };
    auto it = table.find(lang);
    return it == table.end() ? SystemLanguage::Unknown : it->second;
}

SystemLanguage Locale::Current() {
    // Tests whether an override is present, not its value, so an override of Unknown also wins.
    if (g_override) return *g_override;
    if (const char* env = std::getenv("TALOMIR_LANGUAGE"); env && *env) {
        std::string v = env;
        bool digits = v.find_first_not_of("0123456789") == std::string::npos;
        // The length limit keeps atoi within range. "30" gives Russian and "42" Unknown, while
        // "43" or "030" is logged and falls through to the system's locales.
        if (digits && v.size() <= 2 && std::atoi(v.c_str()) <= int(SystemLanguage::Unknown))
            return SystemLanguage(std::atoi(v.c_str()));
        // A tag outside the table returns Unknown here; the system's locales are not tried.
        if (!digits) return FromTag(v);
        Log::Warning("TALOMIR_LANGUAGE: '" + v + "' is not a language code; using the system's");
    }
    // An installed source replaces the environment entirely: if it returns no tags, the answer is
    // English and LANG is not read.
    std::vector<std::string> tags = g_source ? g_source() : EnvironmentLocales();
    if (tags.empty()) return SystemLanguage::English;
    return FromTag(tags.front());
}

// Passing nullopt removes the override, so the next query goes on to the other sources.
void Locale::SetOverride(std::optional<SystemLanguage> language) {
    g_override = language;
}

void Locale::SetSource(Source source) {
    g_source = std::move(source);
}
