// Where a text breaks into lines, measured with the headless backend's fixed metrics (every code point
// 0.55 of the size wide, a space 0.3): at size 10 a code point is 5.5 units and a space 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Text.h"

namespace {

TEST(TextLines, AWordWiderThanTheLineIsCutAfterAFolderOfAPathElseBetweenCodePoints) {
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // 27 code points to a line.
        {"a path: its folders on one line, the file's name on the next",
         "Kept as /home/player/.config/prefs.json.bad-12",
         150.f,
         {"Kept as", "/home/player/.config/", "prefs.json.bad-12"}},
        {"a name too long for a line of its own is cut inside it",
         "/home/abcdefghijklmnopqrstuvwxyz0123456789",
         150.f,
         {"/home/", "abcdefghijklmnopqrstuvwxyz0", "123456789"}},
        {"a slash only at the start is no place to break",
         "/abcdefghijklmnopqrstuvwxyz0123",
         150.f,
         {"/abcdefghijklmnopqrstuvwxyz", "0123"}},
        {"a word without a slash",
         "Выравниватьгромкостьвсегдаидлявсех",
         150.f,
         {"Выравниватьгромкостьвсегдаи", "длявсех"}},
        {"a path that fits stays whole", "~/Music/Talomir/O_1.wav", 150.f, {"~/Music/Talomir/O_1.wav"}},
    };
    for (const Case& c : cases) {
        Text text;
        text.fontSize = 10.f;
        text.text = c.text;
        EXPECT_EQ(text.Lines(c.width), c.lines) << c.what;
    }
}

}  // namespace
