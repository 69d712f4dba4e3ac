#include <gtest/gtest.h>

#include "tools/phone/Script.h"

namespace {

struct Good {
    const char* line;
    const char* word;
    std::vector<std::string> args;  // numbers written with %g
};

// Brings numbers and words to one form, so a whole argument list can be compared with plain
// strings. %g drops trailing zeros and keeps six significant digits: 0.25 gives "0.25" and 10
// gives "10".
std::string show(const phone::Arg& a) {
    if (!a.isNumber) return a.text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", a.number);
    return buf;
}

TEST(ScriptParser, GoodLines) {
    const Good cases[] = {
        {"tap 10 20", "tap", {"10", "20"}},
        {"tap 10.5 -3", "tap", {"10.5", "-3"}},
        {"tap \"快速开始\"", "tap", {"快速开始"}},
        {"  tap   \"two words\"   # a comment", "tap", {"two words"}},
        {"longpress 100 200", "longpress", {"100", "200"}},
        {"longpress 100 200 1.5", "longpress", {"100", "200", "1.5"}},
        {"drag 1 2 3 4", "drag", {"1", "2", "3", "4"}},
        {"drag 1 2 3 4 0.2", "drag", {"1", "2", "3", "4", "0.2"}},
        {"type \"你好 \\\"世界\\\" \\\\\"", "type", {"你好 \"世界\" \\"}},
        {"type \"\"", "type", {""}},
        {"key return", "key", {"return"}},
        {"key backspace", "key", {"backspace"}},
        {"wait 0.25", "wait", {"0.25"}},
        {"shot out/a.png", "shot", {"out/a.png"}},
        {"shot \"with space.png\"", "shot", {"with space.png"}},
        {"expect \"# not a comment\"", "expect", {"# not a comment"}},
        {"expect-not \"新提醒\"", "expect-not", {"新提醒"}},
        {"dump", "dump", {}},
        {"background", "background", {}},
        {"proximity near", "proximity", {"near"}},
        {"proximity away", "proximity", {"away"}},
        {"foreground", "foreground", {}},
        {"notify \"有人评论了你\"", "notify", {"有人评论了你"}},
        {"quit", "quit", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = phone::parseScript(std::string("# header\n\n") + c.line + "\n");
        // Fatal, as is the size check, because steps[0] is read below.
        ASSERT_FALSE(parsed.error) << parsed.error->describe();
        ASSERT_EQ(parsed.steps.size(), 1u);
        const auto& step = parsed.steps[0];
        EXPECT_EQ(step.line, 3);
        EXPECT_EQ(step.word, c.word);
        std::vector<std::string> got;
        for (const auto& a : step.args) got.push_back(show(a));
        EXPECT_EQ(got, c.args);
    }
}

struct Bad {
    const char* line;
    const char* why;  // part of the message
};

TEST(ScriptParser, BadLinesStopWithTheirLineNumberAndNothingToRun) {
    // Quoting matters both ways: a quoted step word or key name is refused, and so is an unquoted
    // text for type. 1e999 is there because it is too large for a double.
    const Bad cases[] = {
        {"fly 1 2", "unknown step"},
        {"\"tap\" 1 2", "unknown step"},
        {"tap", "wrong number"},
        {"tap 1", "wrong number"},
        {"tap 1 2 3", "wrong number"},
        {"tap one two", "bad number"},
        {"tap 1e999 2", "bad number"},
        {"tap nan 2", "bad number"},
        {"tap 0x10 2", "bad number"},
        {"tap \"unclosed", "unmatched quote"},
        {"tap \"a\"b", "after a closing quote"},
        {"tap a\"b\"", "quote inside a word"},
        {"type hello", "double quotes"},
        {"key escape", "unknown key"},
        {"key \"return\"", "unknown key"},
        {"proximity close", "unknown key"},
        {"proximity", "wrong number"},
        {"wait", "wrong number"},
        {"wait -1", "negative"},
        {"wait soon", "bad number"},
        {"longpress 1 2 -3", "negative"},
        {"shot \"\"", "empty file name"},
        {"dump now", "wrong number"},
        {"expect", "wrong number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The good steps on both sides show that one bad line empties the whole result, even of
        // the step already read before it.
        auto parsed = phone::parseScript(std::string("wait 1\n# fine so far\n") + c.line + "\nwait 2\n");
        ASSERT_TRUE(parsed.error);
        EXPECT_EQ(parsed.error->line, 3);
        EXPECT_NE(parsed.error->message.find(c.why), std::string::npos) << parsed.error->message;
        EXPECT_TRUE(parsed.steps.empty()) << "nothing runs from a bad script";
        // rfind with position 0 can match only at the start, so this means "begins with".
        EXPECT_EQ(parsed.error->describe().rfind("line 3: ", 0), 0u);
    }
}

TEST(ScriptParser, EveryWordHasUsageAndAtLeastOneForm) {
    for (const auto& w : phone::stepWords()) {
        EXPECT_FALSE(w.forms.empty()) << w.word;
        EXPECT_EQ(w.usage.rfind(w.word, 0), 0u) << w.word;
    }
}

}  // namespace
