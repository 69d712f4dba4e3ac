#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phone {

// One argument of a step: a number or a text (quoted text or a bare word).
struct Arg {
    bool isNumber = false;
    double number = 0;
    std::string text;
};

struct Step {
    int line = 0;
    std::string word;
    std::vector<Arg> args;
};

struct ScriptError {
    int line = 0;
    std::string message;
    std::string describe() const;  // "line N: message"
};

// What a step word accepts. A form is a list of argument kinds; a step matches the first
// form its arguments fit. Optional numbers may only end a form.
// Text must be quoted; a Path may be quoted or a bare word.
enum class ArgKind { Number, OptionalNumber, Text, Path, Keyword };

struct StepForm {
    std::vector<ArgKind> args;
    std::vector<std::string> keywords;  // the words a Keyword argument may be
};

struct StepWord {
    std::string word;
    std::vector<StepForm> forms;
    std::string usage;  // for --help and error messages
};

// The words the simulator understands, in the order --help lists them. New words join here
// (and get a handler in the runner).
const std::vector<StepWord>& stepWords();

// Parses a whole script; the first bad line stops it. Blank lines and "#" comments are skipped.
struct ParsedScript {
    std::vector<Step> steps;
    std::optional<ScriptError> error;
};
ParsedScript parseScript(const std::string& text);

// Splits one line into tokens: bare words and "quoted text" (with \" and \\ escapes); a "#"
// outside quotes starts a comment. A quoted token keeps its quotes' meaning in `quoted`.
struct Token {
    std::string text;
    bool quoted = false;
};
std::optional<std::vector<Token>> tokenize(const std::string& line, std::string& error);

}  // namespace phone
