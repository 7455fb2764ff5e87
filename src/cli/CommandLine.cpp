/*
 * Matches the program's arguments against tables of commands, options and operands that the caller
 * fills beforehand, then runs the chosen command. Each option and operand carries a setter that
 * writes straight into a variable of the caller, so those variables must still exist when
 * CommandLine::Run is called. Run first sorts the arguments into words and options without
 * touching any target, then finds the command and hands the values to the setters. Help and usage
 * texts come from the same tables. Wrong usage returns 1, help and version 0, and a command its
 * own result.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace cli {
namespace {

// strtof stops at the first character it cannot use, so the whole text counts as a number only if
// it stopped at the end: "1.5x" fails. "inf" and "nan" are parsed by strtof but refused as not
// finite. On failure the output keeps its old value.
bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The base is fixed at 10, so "010" is ten and "0x10" fails at the x. ERANGE catches numbers
// beyond long long, which strtoll would otherwise return clamped to its limit; the caller's range
// is checked after that.
bool ParseLong(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "-1", "-0.5": an operand, not an option.
bool IsNumber(const std::string& word) {
    float ignored = 0;
    return ParseFloat(word, ignored);
}

// The two spaces are added even when the text is wider than the column, so a long name pushes its
// help text to the right but never touches it.
std::string Pad(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + "  ";
}

}  // namespace

Command::Command(std::string name, std::string operandsText, std::string summary)
    : name_(std::move(name)), operandsText_(std::move(operandsText)), summary_(std::move(summary)) {}

// Names are not checked for duplicates; Find returns the first match, so a second option of the
// same name would never be reached. Returning the command lets declarations be chained.
Command& Command::Add(Option option) {
    options_.push_back(std::move(option));
    return *this;
}

// The pointer leads into the vector of options and is valid only until another option is added.
const Command::Option* Command::Find(const std::string& name) const {
    for (const Option& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

// The setter keeps a reference to the target and writes to it only when the option is given, so
// the caller's starting value serves as the default.
Command& Command::Flag(const std::string& name, bool& target, const std::string& help) {
    return Add({name, "", help, Arity::None, [&target](const std::string&, std::string&) {
                    target = true;
                    return true;
                }});
}

Command& Command::Value(const std::string& name, const std::string& valueName, float& target,
                        const std::string& help) {
    // The target is captured by reference but the name by copy: the name parameter may be gone
    // when the setter finally runs and needs it for its message.
    return Add({name, valueName, help, Arity::Required,
                [&target, name](const std::string& text, std::string& error) {
                    if (ParseFloat(text, target)) return true;
                    error = name + " needs a number, not '" + text + "'";
                    return false;
                }});
}

Command& Command::Value(const std::string& name, const std::string& valueName, std::string& target,
                        const std::string& help) {
    return Add({name, valueName, help, Arity::Required, [&target](const std::string& text, std::string&) {
                    target = text;
                    return true;
                }});
}

// An optional target tells an option that was not given (no value) from one given as empty text,
// as in "--name=".
Command& Command::Value(const std::string& name, const std::string& valueName,
                        std::optional<std::string>& target, const std::string& help) {
    return Add({name, valueName, help, Arity::Required, [&target](const std::string& text, std::string&) {
                    target = text;
                    return true;
                }});
}

Command& Command::Value(const std::string& name, const std::string& valueName,
                        std::optional<uint32_t>& target, const std::string& help) {
    return Add({name, valueName, help, Arity::Required,
                [&target, name](const std::string& text, std::string& error) {
                    long long v = 0;
                    // Parsing in 64 bits lets the range check see the real number: 4294967296 is
                    // refused instead of wrapping to 0, and so is -1.
                    if (!ParseLong(text, 0, UINT32_MAX, v)) {
                        error = name + " needs a whole number from 0 to 4294967295, not '" + text + "'";
                        return false;
                    }
                    target = uint32_t(v);
                    return true;
                }});
}

// The target ends in one of three states: no value when the option is absent, empty text when it
// stands alone, else the given text. The brackets are only for the help.
Command& Command::OptionalValue(const std::string& name, const std::string& valueName,
                                std::optional<std::string>& target, const std::string& help) {
    return Add({name, "[" + valueName + "]", help, Arity::Optional,
                [&target](const std::string& text, std::string&) {
                    target = text;
                    return true;
                }});
}

// Operands are matched by position, so the order of these calls is the order on the command line.
// Each declared operand is required.
Command& Command::Operand(const std::string& name, std::string& target, const std::string& help) {
    operands_.push_back({name, help, [&target](const std::string& text, std::string&) {
                             target = text;
                             return true;
                         }});
    return *this;
}

// A negative number such as -3 can get here because Run counts words that parse as numbers as
// operands, not options.
Command& Command::Operand(const std::string& name, int& target, const std::string& help) {
    operands_.push_back({name, help, [&target, name](const std::string& text, std::string& error) {
                             long long v = 0;
                             if (!ParseLong(text, INT_MIN, INT_MAX, v)) {
                                 error = name + " must be a whole number, not '" + text + "'";
                                 return false;
                             }
                             target = int(v);
                             return true;
                         }});
    return *this;
}

Command& Command::Details(const std::string& text) {
    details_ = text;
    return *this;
}

// The function runs after all options and operands are stored, and its result is returned by
// CommandLine::Run.
Command& Command::Run(std::function<int()> run) {
    run_ = std::move(run);
    return *this;
}

// The options of every command live in a Command without a name; it is not in the command list, so
// no word can select it.
CommandLine::CommandLine(std::string program, std::string summary, std::string version)
    : program_(std::move(program)),
      summary_(std::move(summary)),
      version_(std::move(version)),
      global_("", "", "") {}

Command& CommandLine::Add(const std::string& name, const std::string& operandsText,
                          const std::string& summary) {
    // Each command is allocated on its own, so the reference returned here stays valid when later
    // additions make the vector move its elements.
    commands_.push_back(std::make_unique<Command>(name, operandsText, summary));
    return *commands_.back();
}

Command* CommandLine::FindCommand(const std::string& name) {
    for (auto& c : commands_)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Without a command it gives the program's general form. "[OPTIONS]" appears for a command that
// has none of its own as long as there are global ones.
std::string CommandLine::UsageLine(const Command* c) const {
    if (!c) return "Usage: " + program_ + " [OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]\n";
    std::string line = "Usage: " + program_ + " " + c->name();
    if (!c->operandsText_.empty()) line += " " + c->operandsText_;
    if (!c->options_.empty() || !global_.options_.empty()) line += " [OPTIONS]";
    return line + "\n";
}

std::string CommandLine::Help(const Command* c) const {
    std::string text = c ? program_ + " " + c->name() + ": " + c->summary_ + "\n\n" : summary_ + "\n\n";
    text += UsageLine(c);
    // A group without options prints nothing, not even its title.
    auto options = [&](const Command& from, const char* title) {
        if (from.options_.empty()) return;
        text += std::string("\n") + title + ":\n";
        for (const Command::Option& o : from.options_) {
            std::string left = "  " + o.name + (o.arity != Command::Arity::None ? " " + o.valueName : "");
            text += Pad(left, 26) + o.help + "\n";
        }
    };
    if (c) {
        if (!c->operands_.empty()) {
            text += "\nArguments:\n";
            for (const auto& o : c->operands_) text += Pad("  " + o.name, 26) + o.help + "\n";
        }
        options(*c, "Options");
        options(global_, "Options of every command");
        if (!c->details_.empty()) text += "\n" + c->details_;
    } else {
        text += "\nCommands:\n";
        for (const auto& cmd : commands_)
            text +=
                Pad("  " + cmd->name() + (cmd->operandsText_.empty() ? "" : " " + cmd->operandsText_), 34) +
                cmd->summary_ + "\n";
        text += Pad("  help [COMMAND]", 34) + "This help, or the help of one command\n";
        options(global_, "Options (before or after the command)");
        text += Pad("  --help, -h", 26) + "This help (after a command: the help of that command)\n";
        text += Pad("  --version", 26) + "The tool's version\n";
    }
    if (!footer_.empty()) text += "\n" + footer_;
    return text;
}

// Always returns 1, so a caller can report and leave in one statement. The string built for the
// command's name is a temporary that lives until the fprintf call is over, which keeps its c_str()
// valid there.
int CommandLine::Usage(const std::string& line, const Command* command) const {
    std::fprintf(stderr, "%s: %s\n%s(%s help%s for more)\n", program_.c_str(), line.c_str(),
                 UsageLine(command).c_str(), program_.c_str(),
                 command ? (" " + command->name()).c_str() : "");
    return 1;
}

// Nothing is written to a target until the whole line has been split and the command is known.
// Help and version therefore work even on a line with faulty options.
int CommandLine::Run(int argc, char** argv, const std::function<void()>& before) {
    // Whether each option name takes a value, over every command: the command may come after its options.
    std::map<std::string, Command::Arity> arity;
    // The global options go in first and emplace does not replace an entry, so a global name wins,
    // then the first command that declares it. Commands that share an option name must agree on
    // whether it takes a value, since the splitting below uses this one entry.
    for (const auto& o : global_.options_) arity[o.name] = o.arity;
    for (const auto& c : commands_)
        for (const auto& o : c->options_) arity.emplace(o.name, o.arity);

    // A missing value and an empty one differ: "--name" leaves the value unset, "--name=" sets it
    // to empty text.
    struct Given {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Given> given;
    std::vector<std::string> words;
    bool help = false, version = false, operandsOnly = false;
    // Only the first problem is kept, and it is reported after help and version have had their
    // turn. A leading line break marks a missing value, as opposed to an unknown name.
    std::string firstUnknown;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An empty argument and a lone "-" are plain words, as are negative numbers and everything
        // after "--".
        if (operandsOnly || word.size() < 2 || word[0] != '-' || IsNumber(word)) {
            words.push_back(word);
            continue;
        }
        if (word == "--") {
            operandsOnly = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            help = true;
            continue;
        }
        if (word == "--version") {
            version = true;
            continue;
        }
        // The split is at the first "=", so "--name=a=b" gives the value "a=b".
        const size_t eq = word.find('=');
        Given g{word.substr(0, eq), std::nullopt};
        if (eq != std::string::npos) g.value = word.substr(eq + 1);
        const auto known = arity.find(g.name);
        if (known == arity.end() || g.name.rfind("--", 0) != 0) {
            if (firstUnknown.empty()) firstUnknown = g.name;
            continue;
        }
        if (known->second == Command::Arity::Optional && !g.value) {
            // The next argument is taken only if it does not start with "-" and is not the name of
            // a command: in "--name CMD" the command stays a command. A value that looks like
            // either has to be attached with "=".
            const bool next = i + 1 < argc && argv[i + 1][0] != '-' && !FindCommand(argv[i + 1]);
            g.value = next ? std::string(argv[++i]) : std::string();
        }
        if (known->second == Command::Arity::Required && !g.value) {
            if (i + 1 >= argc) {
                if (firstUnknown.empty()) firstUnknown = "\n" + g.name;  // a missing value, said below
                continue;
            }
            // A required value is taken as it stands, even if it starts with "-"; this is how
            // "--name -0.5" works, but "--name --help" also makes "--help" the value.
            g.value = argv[++i];
        }
        given.push_back(std::move(g));
    }

    Command* command = nullptr;
    size_t firstOperand = 0;
    if (!words.empty()) {
        // Handled before the options are judged, so asking for help succeeds whatever else is on
        // the line, as long as the command asked about exists.
        if (words[0] == "help") {
            if (words.size() > 2) return Usage("help takes at most one command", nullptr);
            const Command* of = nullptr;
            if (words.size() == 2 && !(of = FindCommand(words[1])))
                return Usage("unknown command '" + words[1] + "'", nullptr);
            std::fputs(Help(of).c_str(), stdout);
            return 0;
        }
        // The command is looked up before --help is honoured, so a misspelt command is reported
        // instead of showing the general help.
        command = FindCommand(words[0]);
        if (!command) {
            std::string names;
            for (const auto& c : commands_) names += c->name() + ", ";
            return Usage("unknown command '" + words[0] + "' (commands: " + names + "help)", nullptr);
        }
        firstOperand = 1;
    }
    if (help) {
        std::fputs(Help(command).c_str(), stdout);
        return 0;
    }
    if (version) {
        std::printf("%s\n", version_.c_str());
        return 0;
    }
    if (!firstUnknown.empty()) {
        if (firstUnknown[0] == '\n')
            return Usage("option " + firstUnknown.substr(1) + " needs a value", command);
        return Usage("unknown option " + firstUnknown, command);
    }
    if (!command) return Usage("a command is required", nullptr);

    std::string error;
    for (const Given& g : given) {
        // The command's own option comes before a global one of the same name. A name that only
        // another command declares passed the splitting above and is refused here.
        const Command::Option* o = command->Find(g.name);
        if (!o) o = global_.Find(g.name);
        if (!o) return Usage("unknown option " + g.name + " for " + command->name(), command);
        // Even "--flag=" is refused, since an empty value still counts as given.
        if (o->arity == Command::Arity::None && g.value)
            return Usage("option " + g.name + " takes no value", command);
        // Setters run in command-line order, so for a repeated option the last value stays. After
        // an error the earlier targets keep what they were given, but the command does not run.
        if (!o->set(g.value.value_or(""), error)) return Usage(error, command);
    }
    const size_t operands = words.size() - firstOperand;
    // Surplus words are refused before any operand is stored. With two operands declared and "CMD
    // a b c" given, 3 is more than 2 and the message names words[3], which is "c".
    if (operands > command->operands_.size())
        return Usage("unexpected argument '" + words[firstOperand + command->operands_.size()] + "'",
                     command);
    for (size_t k = 0; k < command->operands_.size(); ++k) {
        if (k >= operands) return Usage(command->name() + " needs " + command->operands_[k].name, command);
        if (!command->operands_[k].set(words[firstOperand + k], error)) return Usage(error, command);
    }
    // The hook runs once everything has been parsed and stored, just before the command, so it can
    // act on the option values. It is not called for help, version or an error.
    if (before) before();
    // A command declared without a function counts as a success.
    return command->run_ ? command->run_() : 0;
}

}  // namespace cli
