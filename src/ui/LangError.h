// A list of two-language lines shown one at a time by index (the error panel's messages).
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"

class Text;

class LangError : public Component {
  public:
    struct Line {
        std::string eng;
        std::string rus;
    };

    std::string mainString;
    std::vector<Line> lines;
    int lastErrorID = 0;
    Text* text = nullptr;

    // Shows line `id`; an id outside the list writes an error line and changes nothing.
    void ShowLine(int id);
};
