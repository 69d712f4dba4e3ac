// Start-up of a device whose user is signed in, on the seeded embedded backend: from the
// application delegate's launch to the first painted frame of the main screens. The split:
// "signin_ms" (the delegate's launch: SDK, clock, parameters, classes, chat service, silent
// sign-in, main storyboard, messaging open) and "paint_ms" (layout and the first frame).
// Goal: under 200 ms in all. The baseline is a repaint of the same screen (a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/model/TQCustomUser.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/render/Renderer.h"
#include "servercode/AppServerCode.h"

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::filesystem::path deviceFolder() {
    return std::filesystem::temp_directory_path() / ("startup_bench_" + std::to_string(::getpid()));
}

// The device folder does not outlive the run. Registered first, so it runs after the app's
// shared instances and the embedded service (made later) are gone.
void removeDeviceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(deviceFolder(), ignored);
}

// A device folder with the quick start's account signed in and the first run behind it.
void prepareDevice() {
    static bool ready = [] {
        auto dir = deviceFolder();
        std::filesystem::remove_all(dir);
        for (const char* sub : {"home", "data", "keychain"}) std::filesystem::create_directories(dir / sub);
        ::setenv("APP_APP_HOME", (dir / "home").c_str(), 1);
        ::setenv("APP_DATA_FOLDER", (dir / "data").c_str(), 1);
        ::setenv("APP_KEYCHAIN_FOLDER", (dir / "keychain").c_str(), 1);
        fnd::Singletons::reset();
        fnd::RunLoop::main().adoptCurrentThread();
        backend::setEmbeddedServerCode(servercode::appServerCode());
        backend::embeddedService();
        auto name = TQDeviceIdentifier::value().value_or("bench-device");
        auto user = backend::BackendUser::user();
        user->setUsername(name);
        user->setPassword("bench-password");
        TQCustomUser(user).setNickname("基准");
        user->signUp();
        TQAccountPassword::setPassword(name, "bench-password");
        fnd::UserDefaults::standard()->set(AppDelegate::kUserFirstChat, fnd::Value(true));
        fnd::UserDefaults::standard()->synchronize();
        return true;
    }();
    (void)ready;
}

// A new run of the app on the device: every shared instance made again from disk; the
// embedded service (the remote service's stand-in) is up before the app starts.
void restart() {
    auto app = ui::Application::shared();
    app->terminate();
    app->setDelegate(nullptr);
    fnd::Singletons::reset();
    fnd::RunLoop::main().reset();
    fnd::RunLoop::main().adoptCurrentThread();
    backend::setEmbeddedServerCode(servercode::appServerCode());
    backend::embeddedService();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    prepareDevice();
    double signin = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restart();
        state.ResumeTiming();
        double t0 = nowMs();
        auto delegate = std::make_shared<AppDelegate>();
        auto app = ui::Application::shared();
        app->setDelegate(delegate);
        app->launch();
        double t1 = nowMs();
        auto frame = ui::Renderer::renderScreen();
        double t2 = nowMs();
        benchmark::DoNotOptimize(frame);
        if (!delegate->thirdTabBarVC()) state.SkipWithError("the main screens were not shown");
        signin += t1 - t0;
        paint += t2 - t1;
        state.PauseTiming();
        fnd::RunLoop::main().runFor(0);
        state.ResumeTiming();
    }
    state.counters["signin_ms"] = benchmark::Counter(signin / state.iterations());
    state.counters["paint_ms"] = benchmark::Counter(paint / state.iterations());
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Baseline: one more frame of the main screens once they are up.
void BM_RepaintMainScreen(benchmark::State& state) {
    prepareDevice();
    restart();
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared()->setDelegate(delegate);
    ui::Application::shared()->launch();
    fnd::RunLoop::main().runFor(0);
    for (auto _ : state) benchmark::DoNotOptimize(ui::Renderer::renderScreen());
}
BENCHMARK(BM_RepaintMainScreen)->Unit(benchmark::kMillisecond);

}  // namespace

// The process ends as the app's does: the shared instances go at exit, under the launched app.
int main(int argc, char** argv) {
    std::atexit(removeDeviceFolder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
