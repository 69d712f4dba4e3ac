/*
 * Turns script text into steps the runner can trust in shape. parseScript reads line by line:
 * tokenize splits a line, the first token picks an entry from the stepWords table, and match tries
 * the remaining tokens against that entry's forms in turn, filling the step's arguments as it
 * goes. The first bad line ends the parse with a numbered error and no steps, so a script is
 * accepted whole or not at all.
 */
#include "tools/phone/Script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace phone {

std::string ScriptError::describe() const { return "line " + std::to_string(line) + ": " + message; }

// The table is a function-local static, built on the first call and kept until the program ends,
// so parseScript can hold pointers into it.
const std::vector<StepWord>& stepWords() {
    using K = ArgKind;
    static const std::vector<StepWord> words = {
        {"tap", {{{K::Number, K::Number}, {}}, {{K::Text}, {}}}, "tap X Y | tap \"text\""},
        {"longpress", {{{K::Number, K::Number, K::OptionalNumber}, {}}}, "longpress X Y [SECONDS]"},
        {"drag", {{{K::Number, K::Number, K::Number, K::Number, K::OptionalNumber}, {}}}, "drag X1 Y1 X2 Y2 [SECONDS]"},
        {"type", {{{K::Text}, {}}}, "type \"text\""},
        {"type-sms", {{{K::Text}, {}}}, "type-sms \"phone number\""},
        {"key", {{{K::Keyword}, {"return", "backspace"}}}, "key return|backspace"},
        {"wait", {{{K::Number}, {}}}, "wait SECONDS"},
        {"shot", {{{K::Path}, {}}}, "shot FILE.png"},
        {"expect", {{{K::Text}, {}}}, "expect \"text\""},
        {"expect-not", {{{K::Text}, {}}}, "expect-not \"text\""},
        {"wait-for", {{{K::Text, K::Number}, {}}}, "wait-for \"text\" SECONDS"},
        {"dump", {{{}, {}}}, "dump"},
        {"background", {{{}, {}}}, "background"},
        {"foreground", {{{}, {}}}, "foreground"},
        {"notify", {{{K::Text}, {}}}, "notify \"alert text\""},
        {"proximity", {{{K::Keyword}, {"near", "away"}}}, "proximity near|away"},
        {"quit", {{{}, {}}}, "quit"},
    };
    return words;
}

// An empty vector means a blank or comment-only line; nullopt means a bad line, and `error` is
// written just in that case.
std::optional<std::vector<Token>> tokenize(const std::string& line, std::string& error) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // std::getline strips only the newline, so '\r' counts as blank and a script with CRLF
        // endings parses like one with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // This is reached at the start of a token. A bare word runs to the next blank, so the # in
        // a#b stays part of that word.
        if (c == '#') break;
        if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                error = "unmatched quote";
                return std::nullopt;
            }
            // Without this check "a"b would pass as two tokens. A # may follow the quote directly,
            // since the outer loop then ends the line there.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                error = "text after a closing quote";
                return std::nullopt;
            }
            tokens.push_back(std::move(t));
            continue;
        }
        Token t;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                error = "a quote inside a word";
                return std::nullopt;
            }
            t.text += line[i++];
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

namespace {

// The whole token must be a finite number: 12px fails because characters are left over, +5 because
// from_chars takes no leading plus, and inf or nan because of isfinite. A quoted "12" is text, not
// a number.
std::optional<double> number(const Token& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
    if (ec != std::errc() || end != t.text.data() + t.text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Empty when the tokens fit the form; else why not.
std::optional<std::string> match(const StepForm& form, const std::vector<Token>& tokens, std::vector<Arg>& out) {
    // parseScript passes the same vector for each form, so what a failed form left behind must go
    // first.
    out.clear();
    // Tokens pair with kinds by position, which works because optional numbers stand last. For
    // longpress, two are required and three are the limit.
    size_t required = 0;
    for (auto k : form.args)
        if (k != ArgKind::OptionalNumber) ++required;
    if (tokens.size() < required || tokens.size() > form.args.size())
        return "wrong number of arguments";
    for (size_t i = 0; i < tokens.size(); ++i) {
        Arg a;
        switch (form.args[i]) {
        case ArgKind::Number:
        case ArgKind::OptionalNumber: {
            auto v = number(tokens[i]);
            if (!v) return "bad number \"" + tokens[i].text + "\"";
            // Plain numbers may be negative, as they also serve as coordinates; parseScript checks
            // "wait" itself.
            if (*v < 0 && form.args[i] == ArgKind::OptionalNumber) return "a negative duration";
            a.isNumber = true;
            a.number = *v;
            break;
        }
        case ArgKind::Text:
            if (!tokens[i].quoted) return "text must be in double quotes";
            a.text = tokens[i].text;
            break;
        case ArgKind::Path:
            if (tokens[i].text.empty()) return "an empty file name";
            a.text = tokens[i].text;
            break;
        case ArgKind::Keyword: {
            bool known = false;
            for (const auto& k : form.keywords) known = known || (!tokens[i].quoted && k == tokens[i].text);
            if (!known) return "unknown key \"" + tokens[i].text + "\"";
            a.text = tokens[i].text;
            break;
        }
        }
        out.push_back(std::move(a));
    }
    return std::nullopt;
}

}  // namespace

ParsedScript parseScript(const std::string& text) {
    ParsedScript result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the first line is 1 and reported numbers
        // match the file.
        ++number;
        std::string why;
        auto tokens = tokenize(line, why);
        if (!tokens) {
            result.error = ScriptError{number, why};
            result.steps.clear();
            return result;
        }
        if (tokens->empty()) continue;
        const Token& head = tokens->front();
        const StepWord* word = nullptr;
        for (const auto& w : stepWords())
            if (!head.quoted && w.word == head.text) word = &w;
        if (!word) {
            result.error = ScriptError{number, "unknown step \"" + head.text + "\""};
            result.steps.clear();
            return result;
        }
        std::vector<Token> rest(tokens->begin() + 1, tokens->end());
        Step step{number, word->word, {}};
        std::optional<std::string> firstProblem;
        bool matched = false;
        for (const auto& form : word->forms) {
            auto problem = match(form, rest, step.args);
            if (!problem) {
                matched = true;
                break;
            }
            // The first form's complaint is the one reported: `tap foo` says "wrong number of
            // arguments", not that text needs quotes. Each word needs at least one form, even an
            // empty one as "dump" has, or there would be no problem to dereference below.
            if (!firstProblem) firstProblem = problem;
        }
        if (!matched) {
            result.error = ScriptError{number, *firstProblem + " (" + word->usage + ")"};
            result.steps.clear();
            return result;
        }
        // args[0] exists here because the one form of "wait" requires a number.
        if (step.word == "wait" && step.args[0].number < 0) {
            result.error = ScriptError{number, "a negative wait"};
            result.steps.clear();
            return result;
        }
        result.steps.push_back(std::move(step));
    }
    return result;
}

}  // namespace phone
