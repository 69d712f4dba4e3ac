// Every picture the application asks the bundle for by name is there: the names written out
// in `Image::named(...)` calls (directly or through a named constant) anywhere under app/,
// and the names the app builds from a pattern, over the whole range it builds them for. A
// missing picture shows as nothing at run time, so it fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
    std::string path;
    std::string text;
};

std::vector<SourceFile> appSources() {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(APP_SOURCE_DIR)) {
        auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        auto bytes = fnd::paths::readFile(entry.path().string());
        if (bytes) files.push_back({entry.path().string(), std::string(bytes->begin(), bytes->end())});
    }
    return files;
}

// The string literals of a piece of code, in order.
std::vector<std::string> literals(const std::string& code) {
    std::vector<std::string> out;
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// The argument of each `Image::named(` call: up to its closing parenthesis.
std::vector<std::string> namedArguments(const std::string& text) {
    std::vector<std::string> out;
    const std::string call = "Image::named(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        size_t i = at + call.size();
        int depth = 1;
        bool inString = false;
        std::string arg;
        for (; i < text.size() && depth > 0; ++i) {
            char c = text[i];
            if (inString) {
                if (c == '\\' && i + 1 < text.size()) arg += text[i++];
                else if (c == '"') inString = false;
            } else if (c == '"') inString = true;
            else if (c == '(') ++depth;
            else if (c == ')' && --depth == 0) break;
            arg += c;
        }
        out.push_back(arg);
    }
    return out;
}

// Named text constants of a source: `kName = "text"`.
std::map<std::string, std::string> textConstants(const std::string& text) {
    std::map<std::string, std::string> out;
    static const std::regex constant(R"re(\b(k[A-Za-z0-9_]+)\s*=\s*"((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
        out.emplace((*it)[1].str(), (*it)[2].str());
    return out;
}

class AppImageNamesTest : public testenv::Test {};

TEST_F(AppImageNamesTest, EveryNameTheSourcesSpellOutIsInTheBundle) {
    auto files = appSources();
    ASSERT_FALSE(files.empty()) << APP_SOURCE_DIR;
    // A constant is looked up in its own file and the header of the same name first, then
    // anywhere (a class constant used from another file).
    std::map<std::string, std::map<std::string, std::string>> byStem;
    std::map<std::string, std::string> anywhere;
    for (const auto& f : files) {
        auto stem = (fs::path(f.path).parent_path() / fs::path(f.path).stem()).string();
        for (const auto& [name, value] : textConstants(f.text)) {
            byStem[stem].emplace(name, value);
            anywhere.emplace(name, value);
        }
    }
    static const std::regex identifier(R"(\b(k[A-Za-z0-9_]+)\b)");
    std::set<std::string> missing;
    size_t checked = 0;
    for (const auto& f : files) {
        const auto& local = byStem[(fs::path(f.path).parent_path() / fs::path(f.path).stem()).string()];
        for (const auto& arg : namedArguments(f.text)) {
            // Built from a pattern (a number appended): checked by the table below.
            if (arg.find('+') != std::string::npos || arg.find("to_string") != std::string::npos) continue;
            std::vector<std::string> names = literals(arg);
            for (auto it = std::sregex_iterator(arg.begin(), arg.end(), identifier); it != std::sregex_iterator(); ++it) {
                std::string constant = (*it)[1].str();
                if (auto c = local.find(constant); c != local.end()) names.push_back(c->second);
                else if (auto g = anywhere.find(constant); g != anywhere.end()) names.push_back(g->second);
            }
            for (const auto& name : names) {
                if (name.find('%') != std::string::npos) continue;  // a pattern: the table below
                ++checked;
                if (!ui::Image::named(name)) missing.insert(name + "  (" + fs::path(f.path).filename().string() + ")");
            }
        }
    }
    EXPECT_GT(checked, 50u) << "the scan found the app's picture names";
    std::string list;
    for (const auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "pictures the app asks for that the bundle lacks:" << list;
}

std::vector<long> seededCardNumbers() {
    std::vector<long> numbers;
    auto bytes = fnd::paths::readFile(fnd::paths::resource("seed/cards.json"));
    if (!bytes) return numbers;
    for (const auto& item : nlohmann::json::parse(bytes->begin(), bytes->end()))
        numbers.push_back(item.at("cardNo").get<long>());
    return numbers;
}

std::vector<long> range(long first, long last) {
    std::vector<long> out;
    for (long n = first; n <= last; ++n) out.push_back(n);
    return out;
}

struct PatternCase {
    const char* name;
    const char* pattern;
    std::vector<long> numbers;
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class AppImagePatterns : public testenv::Test, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(AppImagePatterns, EveryNumberHasAPicture) {
    const auto& c = GetParam();
    auto numbers = c.numbers.empty() ? seededCardNumbers() : c.numbers;
    ASSERT_FALSE(numbers.empty());
    for (long n : numbers) {
        char name[64];
        std::snprintf(name, sizeof name, c.pattern, n);
        EXPECT_TRUE(ui::Image::named(name)) << name;
    }
}

// An empty range stands for the numbers of the seeded card catalogue.
INSTANTIATE_TEST_SUITE_P(Table, AppImagePatterns,
                         ::testing::Values(PatternCase{"CardFaces", "card_%ld", {}},
                                           PatternCase{"CardFigures", "card_figure_%ld", {}},
                                           PatternCase{"UnknownCardFigure", "card_figure_%ld", {0}},
                                           PatternCase{"ActivityThemes", "theme_dynamic_%ld.jpg", range(1, 10)},
                                           PatternCase{"ChannelThemes", "theme_channel_%ld.jpg", range(1, 50)},
                                           PatternCase{"AutoReplyFrames", "autoreply_%ld", range(1, 5)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
