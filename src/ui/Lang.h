// A text in the game's two languages: the Russian wording for Russian, Belarusian and Ukrainian systems,
// the English one for every other. Lang puts its chosen wording into the UI text of its object once (and
// can switch a pair of language-specific objects); other code reads the wording back to build composite
// texts. A literal backslash followed by n in a wording becomes a line break.
//
// Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

class Text;

class Lang : public Component {
  public:
    std::string mainString;
    std::string eng;
    std::string rus;
    Text* text = nullptr;
    Ref<GameObject> goRus;
    Ref<GameObject> goEng;
    bool isInit = false;

    void Init();
    // Sets both wordings and shows the chosen one, whether or not the text has been shown already (a
    // Lang added to a running scene is initialised as it is added, before its words could be set).
    void SetWords(const std::string& english, const std::string& russian);
    const std::string& GetLocalString() const { return mainString; }

    void Awake() override { Init(); }

    // The language rule: true when the system language takes the Russian wordings.
    static bool UseRussian();
    // Every backslash-n pair replaced by a line break.
    static std::string ReplaceLineBreaks(const std::string& s);
};
