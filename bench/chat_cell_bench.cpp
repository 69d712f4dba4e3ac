// A chat screen's frame: configure, measure and paint 10 mixed message cells (texts on both
// sides with links, a reveal request, voices, a photo, a location) on a 320 × 568 point
// screen at scale 2 (640 × 1136 pixels). Goal: under 4 ms a frame. The baseline paints the
// same screen with nothing configured (the window and its background only). Opening a chat
// whose newest text is 63 KB long, or one letter under 31,000 combining marks, costs what
// opening one of short texts does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "servercode/AppServerCode.h"
#include "tests/chatkit/ChatCellGallery.h"

namespace {

constexpr double kWidth = 320, kHeight = 568, kScale = 2;

std::filesystem::path worldFolder() {
    return std::filesystem::temp_directory_path() / ("chat_cell_bench_" + std::to_string(::getpid()));
}

// The folder does not outlive the run. Registered first, so it runs after the shared
// instances and the embedded service (made later) are gone.
void removeWorldFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(worldFolder(), ignored);
}

// A fresh home with the in-process backend, and the server clock running.
void prepareWorld() {
    static bool ready = [] {
        auto dir = worldFolder();
        std::filesystem::create_directories(dir);
        auto settings = fnd::Settings::shared();
        settings->set("app_home", (dir / "home").string());
        settings->set("data_folder", (dir / "data").string());
        settings->set("keychain_folder", (dir / "keychain").string());
        fnd::Log::setEnabled(false);
        fnd::RunLoop::main().adoptCurrentThread();
        backend::setEmbeddedServerCode(servercode::appServerCode());
        backend::embeddedService();
        fnd::RunLoop::main().runUntil([] { return YVTimeSystem::sharedInstance()->curDateStr().has_value(); }, 5);
        XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
        return true;
    }();
    (void)ready;
}

struct Screen {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, kWidth, kHeight));
    std::vector<std::shared_ptr<XHMessageTableViewCell>> cells;  // the table's reuse pool
    std::vector<chatkittest::GalleryRow> rows = chatkittest::chatGallery();
    Screen() {
        window->setBackgroundColor(ui::Color::rgb(235, 236, 240));
        for (const auto& row : rows) {
            auto cell = XHMessageTableViewCell::initWithMessage(row.message, row.timestamp, "XHMessageCell");
            window->addSubview(cell);
            cells.push_back(cell);
        }
    }
    // One frame: every visible row measured, its cell reused and configured, laid out, painted.
    ui::ImagePtr frame(size_t shift) {
        double y = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto& row = rows[(i + shift) % rows.size()];
            auto& cell = cells[i];
            double h = XHMessageTableViewCell::calculateCellHeightWithMessage(*row.message, row.timestamp);
            cell->prepareForReuse();
            cell->setFrame(ui::Rect(0, y, kWidth, h));
            cell->configureCellWithMessage(row.message, row.timestamp);
            y += h;
        }
        window->layoutIfNeeded();
        return ui::Renderer::render(*window, kScale);
    }
};

void BM_ChatScreenFrame(benchmark::State& state) {
    prepareWorld();
    Screen screen;
    size_t shift = 0;
    for (auto _ : state) {
        auto image = screen.frame(shift++);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ChatScreenFrame)->Unit(benchmark::kMillisecond);

std::string text63k() {
    std::string text;
    while (text.size() < 63 * 1024) text += "这是一条很长很长的消息，我们明天一起去西湖边走走吧。";
    return text;
}

// The gallery's rows with new texts (marked with `mark`, so no cache knows them) and `newest`
// as the last, received row.
std::vector<chatkittest::GalleryRow> rowsEndingWith(const Screen& screen, const std::string& mark,
                                                    const std::string& newest) {
    const fnd::Date when{1449993600};
    std::vector<chatkittest::GalleryRow> rows = screen.rows;
    for (auto& row : rows)
        if (row.message->messageMediaType() == XHMessageMediaTypeText) {
            auto fresh = XHMessage::initWithText(mark + row.message->text(), "我", when);
            fresh->setBubbleMessageType(row.message->bubbleMessageType());
            fresh->setAttribute(row.message->attribute());
            fresh->setIsSpecial(row.message->isSpecial());
            fresh->setGender(row.message->gender());
            row.message = fresh;
        }
    auto last = XHMessage::initWithText(mark + newest, "小鱼", when);
    last->setBubbleMessageType(XHBubbleMessageTypeReceiving);
    rows.back().message = last;
    return rows;
}

// Measures, configures and places the rows with the newest `bottom` points below the window's
// bottom edge (0: scrolled to the newest), then paints the window.
ui::ImagePtr showRows(Screen& screen, const std::vector<chatkittest::GalleryRow>& rows, double bottom) {
    double total = 0;
    std::vector<double> heights;
    for (const auto& row : rows) {
        heights.push_back(XHMessageTableViewCell::calculateCellHeightWithMessage(*row.message, row.timestamp));
        total += heights.back();
    }
    double y = kHeight + bottom - total;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto& cell = screen.cells[i];
        cell->prepareForReuse();
        cell->setFrame(ui::Rect(0, y, kWidth, heights[i]));
        cell->configureCellWithMessage(rows[i].message, rows[i].timestamp);
        y += heights[i];
    }
    screen.window->layoutIfNeeded();
    return ui::Renderer::render(*screen.window, kScale);
}

// Opening a chat: every text new to the caches (a chat entered for the first time), the rows
// measured, configured and painted with the newest at the bottom. In one screen the newest row
// is a text of 63 KB (a bubble tens of thousands of points high, its end in sight); in the
// other it is an ordinary sentence. The goal: the long text opens as fast as any.
void openChat(benchmark::State& state, const std::string& newest) {
    prepareWorld();
    Screen screen;
    size_t opened = 0;
    for (auto _ : state) {
        const std::string mark = std::to_string(++opened) + "：";
        auto rows = rowsEndingWith(screen, mark, newest);
        benchmark::DoNotOptimize(showRows(screen, rows, 0));
    }
}

void BM_OpenChatWithA63KText(benchmark::State& state) { openChat(state, text63k()); }
BENCHMARK(BM_OpenChatWithA63KText)->Unit(benchmark::kMillisecond);

void BM_OpenChatOfShortTexts(benchmark::State& state) { openChat(state, "好的，那就明天见吧！"); }
BENCHMARK(BM_OpenChatOfShortTexts)->Unit(benchmark::kMillisecond);

// The newest text is one letter under 31,000 combining marks (62 KB, one cluster): a stranger
// can send it. Goal: it opens in under 100 ms, as a chat of short texts does.
std::string combiningMarks62k() {
    std::string text = "e";
    for (int i = 0; i < 31000; ++i) text += "\xCC\x81";  // U+0301
    return text;
}

// Every opening, in every repetition, has its own mark: no layout or picture kept from an
// earlier one serves it.
void BM_OpenChatWithA62KCluster(benchmark::State& state) {
    prepareWorld();
    Screen screen;
    static size_t opened = 0;
    const std::string cluster = combiningMarks62k();
    for (auto _ : state) {
        const std::string mark = "第" + std::to_string(++opened) + "次：";
        auto rows = rowsEndingWith(screen, mark, cluster);
        benchmark::DoNotOptimize(showRows(screen, rows, 0));
    }
}
BENCHMARK(BM_OpenChatWithA62KCluster)->Unit(benchmark::kMillisecond);

// A frame of a chat scrolled into the middle of a 63 KB text while the list moves: the rows lie
// between pixels, so the text is drawn afresh rather than from its kept pictures.
void BM_ScrollingThroughA63KText(benchmark::State& state) {
    prepareWorld();
    Screen screen;
    auto rows = rowsEndingWith(screen, "", text63k());
    double bottom = 20000.25;
    showRows(screen, rows, bottom);
    for (auto _ : state) {
        bottom += 7.5;  // a finger's move between two frames
        benchmark::DoNotOptimize(showRows(screen, rows, bottom));
    }
}
BENCHMARK(BM_ScrollingThroughA63KText)->Unit(benchmark::kMillisecond);

// Baseline: the same window painted with nothing in it.
void BM_EmptyScreenFrame(benchmark::State& state) {
    prepareWorld();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, kWidth, kHeight));
    window->setBackgroundColor(ui::Color::rgb(235, 236, 240));
    for (auto _ : state) {
        auto image = ui::Renderer::render(*window, kScale);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_EmptyScreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// The process ends as the app's does: the shared instances and the embedded service stop at exit.
int main(int argc, char** argv) {
    std::atexit(removeWorldFolder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
