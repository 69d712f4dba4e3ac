// A chat screen's frame: configure, measure and paint 10 mixed message cells (texts on both
// sides with links, a reveal request, voices, a photo, a location) on a 320 × 568 point
// screen at scale 2 (640 × 1136 pixels). Goal: under 4 ms a frame. The baseline paints the
// same screen with nothing configured (the window and its background only).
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
