/*
 * Shows one line of a two-language list by index and remembers that index for whoever reacts to
 * the error.
 */
#include "ui/LangError.h"

#include "platform/Log.h"
#include "platform/ui/Text.h"
#include "ui/Lang.h"

void LangError::ShowLine(int id) {
    // An empty list returns silently, before the range check can log.
    if (lines.empty()) return;
    if (id < 0 || id >= int(lines.size())) {
        Log::Error("LangError: no line " + std::to_string(id) + " (the list has " +
                   std::to_string(lines.size()) + ")");
        return;
    }
    lastErrorID = id;
    if (!text) text = gameObject()->GetComponent<Text>();
    Line& line = lines[size_t(id)];
    std::string& chosen = Lang::UseRussian() ? line.rus : line.eng;
    // Stored back converted, so a repeat finds nothing to replace.
    chosen = Lang::ReplaceLineBreaks(chosen);
    mainString = chosen;
    if (text) text->text = mainString;
}
