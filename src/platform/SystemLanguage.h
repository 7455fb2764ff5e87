// The device's system language as the game's numbered language codes (the donation request carries the
// number; the texts switch to Russian for Russian, Belarusian and Ukrainian).
//
// Where it comes from, first match wins:
//   1. an override set in code (a setting, a test): Locale::SetOverride
//   2. the environment variable TALOMIR_LANGUAGE: a code number ("30") or a language tag ("ru", "uk_UA")
//   3. the OS's preferred locales, in order: the SDL backend installs SDL_GetPreferredLocales as the source;
//      without it, LC_ALL, LC_MESSAGES and LANG are read
//   4. English (a "C" or "POSIX" locale, or none at all)
// A locale whose language is not in the table gives Unknown.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SystemLanguage : int {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English = 10,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian = 20,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian = 30,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified = 40,
    ChineseTraditional,
    Unknown = 42,
};

struct Locale {
    static SystemLanguage Current();
    // A language tag such as "ru", "ru_RU.UTF-8", "zh-Hant", "pt-BR"; Unknown when not in the table,
    // English for "C" and "POSIX".
    static SystemLanguage FromTag(std::string_view tag);

    static void SetOverride(std::optional<SystemLanguage> language);
    // The OS's preferred locales, most preferred first (tags as above). Empty function: the environment.
    using Source = std::function<std::vector<std::string>()>;
    static void SetSource(Source source);
};
