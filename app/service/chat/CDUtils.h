#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"

namespace ui {
class ActivityIndicatorView;
class Responder;
class TableView;
class TableViewCell;
class View;
class ViewController;
}  // namespace ui

// The chat service's toolbox: alerts and error filtering, digests, images, dispatch, the
// network indicator, temporary ids, downloads and the version record.
class CDUtils {
public:
    using Block = std::function<void()>;
    using UpgradeBlock =
        std::function<void(bool upgraded, const std::optional<std::string>& oldVersion, const std::string& newVersion)>;

    static constexpr const char* kAlertButton = "好的";
    static constexpr const char* kChatServiceUnreachable = "未能连接聊天服务";
    static constexpr const char* kNetworkError = "网络连接发生错误";
    // Code 5 is the messaging client's "cannot reach the chat service", whatever its domain.
    static constexpr int64_t kChatServiceErrorCode = 5;
    static constexpr const char* kVersionKey = "version";
    // The setting that stands for the bundle's short version string.
    static constexpr const char* kVersionSetting = "bundle_short_version";
    static constexpr const char* kDefaultVersion = "1.0";
    static constexpr const char* kNoImagePicker = "no image picker available";

    // Alerts and errors (main thread).
    static void alert(const std::string& message);
    // The message alertError shows for an error: for any error but the two it names, the
    // whole description (domain, code and text), so nothing of it is lost.
    static std::string alertMessageForError(const fnd::Error& error);
    static bool alertError(const fnd::MaybeError& error);
    static bool filterError(const fnd::MaybeError& error);
    static void filterError(const fnd::MaybeError& error, const Block& callback);
    static void logError(const fnd::MaybeError& error, const Block& callback);
    static void hideNetworkIndicatorAndAlertError(const fnd::MaybeError& error);

    template <class T>
    static std::vector<T> setToArray(const std::set<T>& set) {
        return std::vector<T>(set.begin(), set.end());
    }
    template <class T>
    static std::vector<T> reverseArray(const std::vector<T>& array) {
        return std::vector<T>(array.rbegin(), array.rend());
    }
    static std::string md5OfString(const std::string& text);

    static ui::ImagePtr resizeImage(const ui::Image& image, ui::Size size);
    static ui::ImagePtr roundImage(const ui::Image& image, ui::Size size, double radius);

    static void runInMainQueue(Block block);
    static void runInGlobalQueue(Block block);
    static void runAfterSecs(double seconds, Block block);
    static void postNotification(const std::string& name);

    // A grey spinner on the view, centred 50 points above its middle, in front and turning.
    static std::shared_ptr<ui::ActivityIndicatorView> showIndicatorAtView(const std::shared_ptr<ui::View>& view);
    static void showNetworkIndicator();
    static void hideNetworkIndicator();

    // The photo library's picker (all its media types, editing allowed) presented over the
    // controller, which becomes its delegate when it is one; "no image picker available"
    // when the library is unavailable or offers nothing.
    static void pickImageFromPhotoLibraryAtController(const std::shared_ptr<ui::ViewController>& controller);
    static void setCellMarginsZero(const std::shared_ptr<ui::TableViewCell>& cell);
    // Before system 8.0 a zero separator inset, from 8.0 zero layout margins.
    static void setTableViewMarginsZero(const std::shared_ptr<ui::TableView>& tableView);
    // Ends the refreshing of a refresh control; anything else is left alone.
    static void stopRefreshControl(const std::shared_ptr<ui::Responder>& object);

    // 24 characters drawn uniformly from a-z, A-Z and 0-9 with the secure generator.
    static std::string uuid();

    // Blocking; logs the outcome only.
    static void downloadWithUrl(const std::string& url, const std::string& path);

    static int64_t int64OfStr(const std::string& text);
    static std::string strOfInt64(int64_t value);

    static std::string currentVersion();
    // Calls back with (old < current in numeric order, old, current), then records current.
    static void upgradeWithBlock(const UpgradeBlock& block);
    // Numeric string order: digit runs compare as numbers ("1.9" < "1.10"); <0, 0, >0.
    static int compareNumeric(const std::string& a, const std::string& b);
};
