// One frame of the activity feed: the screen (title bar and the feed table with 5 filled rows:
// photos and themes, CJK text outlined over them, name pills, 180-pixel avatars, headwear, the
// gender icons, pins and badges the view model picks)
// laid out and painted at 640 × 1136 pixels. "FeedFrame" repaints the screen as it stands;
// "FeedFrameScrolled" moves the list by 10 points before each frame (rows leave and come back
// through the reuse pool). Goal: under 2 ms a frame. The baseline paints the same screen with
// empty rows (the table, the cards and the bars without pictures and text).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/model/TQCodes.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

namespace {

constexpr double kScale = 2;

ui::ImagePtr photo(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "sample_photo_%02d.jpg", n);
    auto bytes = fnd::paths::readFile(fnd::paths::join(fnd::paths::join(fnd::paths::resourceDir(), "photos"), name));
    return bytes ? ui::Image::fromData(*bytes) : nullptr;
}

struct Row {
    TQActivityViewModel model;
    ui::ImagePtr avatar, picture;
};

std::vector<Row> makeRows() {
    static const char* texts[] = {"今天的晚霞好美，下班路上停下来看了好久", "有没有人和我一样，周末只想在家睡觉",
                                  "新开的面馆味道不错，牛肉给得很足", "楼下的桂花开了，整条街都是香的",
                                  "第一次自己做蛋糕，虽然有点塌但是很好吃"};
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) {
        Row r;
        auto& m = r.model;
        m.setIsSpecial(i % 2 == 1);
        m.setNickname(i % 2 ? "狐仙#0042" : "云朵里的鱼");
        m.setTitle(std::string(i % 2 ? "夜行者" : "吃货"));
        // The pictures the view model gives a row (gender icon, pin, title pill, badge).
        const int64_t gender = i % 2 ? tq::kGenderFemale : tq::kGenderMale;
        m.setTitleIcon(TQGenderLook::stretchableTitleBackground(gender));
        m.setSpecialImage(i % 2 ? ui::Image::named("label_shapeshifting-") : nullptr);
        m.setGenderIcon(TQGenderLook::image(TQGenderLook::genderIconName(gender)));
        m.setLocationIcon(TQGenderLook::image(TQGenderLook::locationIconName(gender)));
        m.setActivityContent(std::string(texts[i]));
        m.setDetails("北京市 · 3条评论 · 刚刚");
        m.setLikeNumStr(std::to_string(i * 3));
        m.setLikeImage(ui::Image::named("dynamic_icon_like_default_35&30"));
        if (i % 2 == 0) m.setChannelName(std::string("周末去哪儿"));
        m.setAvatarTagImageArray(TQShareFunction::avatarTagImageViewAnimationArray(std::string("crown")));
        // A 180-pixel avatar as uploaded, and a full-size photo or a theme.
        auto full = photo(i + 1);
        r.avatar = full ? full->scaledToFill(ui::Size{180, 180}) : nullptr;
        r.picture = i % 2 ? ui::Image::named("theme_dynamic_" + std::to_string(i + 1) + ".jpg") : photo(i + 6);
        rows.push_back(std::move(r));
    }
    return rows;
}

class FeedSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit FeedSource(bool filled) : filled_(filled), rows_(makeRows()) {}
    long numberOfRowsInSection(ui::TableView&, long) override { return 5; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
        return TQActivityTableViewCell::kRowHeight;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath p) override {
        auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
            table.dequeueReusableCellWithIdentifier(TQActivityTableViewCell::kClassName));
        if (!cell) cell = TQActivityTableViewCell::cellInit();
        if (!filled_) return cell;
        const Row& r = rows_[static_cast<size_t>(p.row)];
        cell->fillWithViewModel(r.model, p.row);
        cell->headPhoto()->setImage(r.avatar);
        cell->activityPhoto()->setImage(r.picture);
        return cell;
    }

private:
    bool filled_;
    std::vector<Row> rows_;
};

struct Screen {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<FeedSource> source;

    explicit Screen(bool filled) {
        fnd::RunLoop::main().adoptCurrentThread();
        root = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 568));
        root->setBackgroundColor(ui::Color::rgb(239, 239, 239));
        auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 64));
        bar->setBackgroundColor(ui::Color::whiteColor());
        root->addSubview(bar);
        table = std::make_shared<ui::TableView>(ui::Rect(0, 64, 320, 568 - 64 - 49));
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        table->setBackgroundColor(ui::Color::rgb(239, 239, 239));
        source = std::make_shared<FeedSource>(filled);
        table->setDataSource(source);
        table->setDelegate(source);
        root->addSubview(table);
        table->reloadData();
        root->layoutIfNeeded();
    }

    void frame(ui::GraphicsContext& g) {
        root->layoutIfNeeded();
        ui::Renderer::paint(*root, g);
    }
};

void run(benchmark::State& state, bool filled, bool scroll) {
    Screen screen(filled);
    ui::ImagePtr target;
    double y = 0;
    auto canvas = ui::Image::draw(ui::Size{320, 568}, kScale, [&](ui::GraphicsContext& g) {
        for (auto _ : state) {
            if (scroll) {
                y = y == 0 ? 10 : 0;
                screen.table->setContentOffset(ui::Point{0, y + 300});
            }
            screen.frame(g);
        }
    });
    benchmark::DoNotOptimize(canvas);
}

void FeedFrame(benchmark::State& state) { run(state, true, false); }
void FeedFrameScrolled(benchmark::State& state) { run(state, true, true); }
void BaselineEmptyRows(benchmark::State& state) { run(state, false, false); }

BENCHMARK(FeedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(FeedFrameScrolled)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineEmptyRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
