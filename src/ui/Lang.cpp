#include "ui/Lang.h"

#include "platform/SystemLanguage.h"
#include "platform/ui/Text.h"

bool Lang::UseRussian() {
    SystemLanguage l = Locale::Current();
    return l == SystemLanguage::Russian || l == SystemLanguage::Belarusian || l == SystemLanguage::Ukrainian;
}

std::string Lang::ReplaceLineBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has no partner and is copied unchanged.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

void Lang::Init() {
    if (isInit) return;
    isInit = true;
    text = gameObject()->GetComponent<Text>();
    mainString = eng;
    if (goRus) goRus->SetActive(false);
    if (goEng) goEng->SetActive(false);
    // Without a text component, mainString stays the raw English wording and both language objects
    // stay off.
    if (!text) return;
    bool russian = UseRussian();
    std::string& chosen = russian ? rus : eng;
    chosen = ReplaceLineBreaks(chosen);
    mainString = chosen;
    if (russian && goRus) goRus->SetActive(true);
    if (!russian && goEng) goEng->SetActive(true);
    text->text = mainString;
}

void Lang::SetWords(const std::string& english, const std::string& russian) {
    eng = english;
    rus = russian;
    if (!isInit) return;
    isInit = false;
    Init();
}
