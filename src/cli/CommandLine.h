// The tool's command line: global options, and commands that register their own options and operands.
//
//   talomir-cli [OPTIONS] COMMAND OPERANDS... [OPTIONS]
//
// Options work on either side of the command ("--verbose analyze P" and "analyze P --verbose", even
// "--json analyze P"), as "--name value" or "--name=value"; "--" makes every later word an operand, and a
// negative number is an operand ("solve DIR -1 ..." is refused by the command, not by the parser).
// "--help" (or "-h") anywhere, or "help [COMMAND]", prints the help; "--version" prints the version.
// A word the command line does not know gets one line ("unknown option --bogus") and the usage, on
// standard error, with status 1.
//
// A command is added with Add() and given its options and operands, each bound to a variable the command's
// run function then reads; see Commands.cpp. Not thread-safe; one parse per object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Command {
  public:
    // Sets the variable from the text of a value; false with a reason.
    using Setter = std::function<bool(const std::string& text, std::string& error)>;

    Command(std::string name, std::string operandsText, std::string summary);

    // An option without a value.
    Command& Flag(const std::string& name, bool& target, const std::string& help);
    // An option with a value, written VALUE in the help. Targets: float, int, std::string, and
    // std::optional of uint32_t or std::string (set only when the option is given).
    Command& Value(const std::string& name, const std::string& valueName, float& target,
                   const std::string& help);
    Command& Value(const std::string& name, const std::string& valueName, std::string& target,
                   const std::string& help);
    Command& Value(const std::string& name, const std::string& valueName, std::optional<std::string>& target,
                   const std::string& help);
    Command& Value(const std::string& name, const std::string& valueName, std::optional<uint32_t>& target,
                   const std::string& help);
    // An option whose value may be left out ("--picture" or "--picture FILE.png"): the next word is its
    // value unless it starts with "-" or names a command; `target` is set to "" without a value.
    Command& OptionalValue(const std::string& name, const std::string& valueName,
                           std::optional<std::string>& target, const std::string& help);
    // A required operand, in the order of the calls.
    Command& Operand(const std::string& name, std::string& target, const std::string& help);
    Command& Operand(const std::string& name, int& target, const std::string& help);
    // Text shown after the options in the command's help.
    Command& Details(const std::string& text);
    // What the command does once every option and operand is set; returns the exit status.
    Command& Run(std::function<int()> run);

    const std::string& name() const { return name_; }

  private:
    friend class CommandLine;
    enum class Arity { None, Required, Optional };
    struct Option {
        std::string name, valueName, help;
        Arity arity = Arity::None;
        Setter set;
    };
    struct OperandSlot {
        std::string name, help;
        Setter set;
    };
    Command& Add(Option option);
    const Option* Find(const std::string& name) const;

    std::string name_, operandsText_, summary_, details_;
    std::vector<Option> options_;
    std::vector<OperandSlot> operands_;
    std::function<int()> run_;
};

class CommandLine {
  public:
    CommandLine(std::string program, std::string summary, std::string version);

    // The options every command takes.
    Command& Global() { return global_; }
    Command& Add(const std::string& name, const std::string& operandsText, const std::string& summary);
    // Text at the end of every help (limits, exit status).
    void Footer(const std::string& text) { footer_ = text; }

    // Parses the words and runs the command. Help and version print to standard output with status 0;
    // a bad command line prints its line and the usage to standard error with status 1. `before` runs
    // after a successful parse, before the command (it may read the global options).
    int Run(int argc, char** argv, const std::function<void()>& before = {});

    std::string Help(const Command* command = nullptr) const;

  private:
    int Usage(const std::string& line, const Command* command) const;
    Command* FindCommand(const std::string& name);
    std::string UsageLine(const Command* command) const;

    std::string program_, summary_, version_, footer_;
    Command global_;
    std::vector<std::unique_ptr<Command>> commands_;
};

}  // namespace cli
