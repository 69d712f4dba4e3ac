/*
 * Stateless helpers that wrap platform services for the chat; whatever lasts between calls lives
 * in shared objects such as the user defaults, the queues and the application. The error helpers
 * are layered: alertMessageForError picks the text, alertError shows it, and both filterError
 * forms build on alertError, while logError writes to the log instead. compareNumeric decides both
 * whether upgradeWithBlock reports an upgrade and which margin call setTableViewMarginsZero makes.
 */
#include "app/service/chat/CDUtils.h"

#include <charconv>
#include <random>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/RefreshControl.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

// The empty delegate means nobody is told when the button is pressed; the alert is for information
// and cannot ask a question.
void CDUtils::alert(const std::string& message) {
    auto view = std::make_shared<ui::AlertView>(std::nullopt, message, std::weak_ptr<ui::AlertViewDelegate>{},
                                                std::string(kAlertButton));
    view->show();
}

std::string CDUtils::alertMessageForError(const fnd::Error& error) {
    // The code is tested before the domain, so a URL error that happens to carry code 5 gets the
    // chat service message, not the network one.
    if (error.code == kChatServiceErrorCode) return kChatServiceUnreachable;
    if (error.domain == fnd::kUrlErrorDomain) return kNetworkError;
    // Domain "X", code 7 and description "bad" give: Error Domain=X Code=7 "bad". Without a
    // description the quoted part is left out.
    std::string whole = "Error Domain=" + error.domain + " Code=" + std::to_string(error.code);
    if (!error.description.empty()) whole += " \"" + error.description + "\"";
    return whole;
}

// True means there was an error and it has been shown, so a caller can leave early on true. The
// one-argument filterError answers the other way round.
bool CDUtils::alertError(const fnd::MaybeError& error) {
    if (!error) return false;
    alert(alertMessageForError(*error));
    return true;
}

// True means no error, go on; false means the user has already been alerted, so the caller should
// not alert again.
bool CDUtils::filterError(const fnd::MaybeError& error) {
    if (!error) return true;
    alertError(error);
    return false;
}

// The callback runs synchronously and on success alone; after an error it is dropped, so cleanup
// needed in both cases must not be placed in it.
void CDUtils::filterError(const fnd::MaybeError& error, const Block& callback) {
    if (error) {
        alertError(error);
        return;
    }
    if (callback) callback();
}

void CDUtils::logError(const fnd::MaybeError& error, const Block& callback) {
    if (error) {
        fnd::Log::line(error->localizedDescription());
        return;
    }
    if (callback) callback();
}

// The indicator is switched off even without an error, which lets a completion handler call this
// unconditionally.
void CDUtils::hideNetworkIndicatorAndAlertError(const fnd::MaybeError& error) {
    hideNetworkIndicator();
    alertError(error);
}

std::string CDUtils::md5OfString(const std::string& text) { return fnd::crypto::md5Hex(text); }

// Stretches the image over the whole target size, so proportions change unless the caller passes a
// size of the same ratio. The screen's scale keeps the result sharp on dense displays.
ui::ImagePtr CDUtils::resizeImage(const ui::Image& image, ui::Size size) {
    return ui::Image::draw(size, ui::Screen::mainScreen()->scale(), [&](ui::GraphicsContext& ctx) {
        ctx.drawImage(image, ui::Rect{{0, 0}, size});
    });
}

ui::ImagePtr CDUtils::roundImage(const ui::Image& image, ui::Size size, double radius) {
    return ui::Image::draw(size, ui::Screen::mainScreen()->scale(), [&](ui::GraphicsContext& ctx) {
        ui::Rect rect{{0, 0}, size};
        // The clip has to be set before drawing, as it affects later drawing alone; the other way
        // round the corners would stay square.
        ctx.clipToPath(ui::BezierPath::roundedRect(rect, radius));
        ctx.drawImage(image, rect);
    });
}

// Queued, not run in place: the call returns without waiting, so whatever the block captures must
// stay valid until it runs.
void CDUtils::runInMainQueue(Block block) { fnd::DispatchQueue::main()->async(std::move(block)); }

void CDUtils::runInGlobalQueue(Block block) { fnd::DispatchQueue::global()->async(std::move(block)); }

void CDUtils::runAfterSecs(double seconds, Block block) {
    fnd::DispatchQueue::main()->asyncAfter(seconds, std::move(block));
}

void CDUtils::postNotification(const std::string& name) { fnd::NotificationCenter::defaultCenter()->post(name); }

std::shared_ptr<ui::ActivityIndicatorView> CDUtils::showIndicatorAtView(const std::shared_ptr<ui::View>& view) {
    auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    // Without a view the caller still gets a spinner, so the result needs no null check, but it is
    // neither attached nor started.
    if (!view) return indicator;
    ui::Size size = view->frame().size;
    // Subviews are placed in the parent's own coordinates, so the frame's size is used and its
    // origin ignored. A 320 by 480 view puts the centre at (160, 190).
    indicator->setCenter({size.width / 2, size.height / 2 - 50});
    view->addSubview(indicator);
    view->bringSubviewToFront(indicator);
    indicator->setHidden(false);
    indicator->startAnimating();
    return indicator;
}

void CDUtils::showNetworkIndicator() { ui::Application::shared()->setNetworkActivityIndicatorVisible(true); }

void CDUtils::hideNetworkIndicator() { ui::Application::shared()->setNetworkActivityIndicatorVisible(false); }

void CDUtils::pickImageFromPhotoLibraryAtController(const std::shared_ptr<ui::ViewController>& controller) {
    using media::ImagePickerController;
    using media::ImagePickerSourceType;
    auto types = ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType::PhotoLibrary);
    // A missing controller is treated like an unavailable library: the same alert and no picker.
    if (!controller || !ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary) ||
        types.empty()) {
        alert(kNoImagePicker);
        return;
    }
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
    picker->setMediaTypes(std::move(types));
    picker->setAllowsEditing(true);
    // The cast yields null when the controller does not implement the picker's delegate interface;
    // the picker is still presented then, but that controller receives no picked image.
    picker->setDelegate(std::dynamic_pointer_cast<media::ImagePickerControllerDelegate>(controller));
    controller->presentViewController(picker, true);
}

void CDUtils::setCellMarginsZero(const std::shared_ptr<ui::TableViewCell>& cell) {
    if (cell) cell->setLayoutMargins(ui::EdgeInsets{0, 0, 0, 0});
}

void CDUtils::setTableViewMarginsZero(const std::shared_ptr<ui::TableView>& tableView) {
    if (!tableView) return;
    // A numeric comparison matters here: as plain text "10.0" would sort before "8.0" and take the
    // branch for old systems.
    if (compareNumeric(ui::Device::currentDevice()->systemVersion(), "8.0") < 0) {
        tableView->setSeparatorInset(ui::EdgeInsets{0, 0, 0, 0});
    } else {
        tableView->setLayoutMargins(ui::EdgeInsets{0, 0, 0, 0});
    }
}

void CDUtils::stopRefreshControl(const std::shared_ptr<ui::Responder>& object) {
    if (auto control = std::dynamic_pointer_cast<ui::RefreshControl>(object)) control->endRefreshing();
}

std::string CDUtils::uuid() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static constexpr int64_t kCount = 62;
    static constexpr int kLength = 24;
    std::string out;
    out.reserve(kLength);
    for (int i = 0; i < kLength; ++i) {
        // Both bounds are inclusive, so the index runs from 0 to 61. kCount leaves out the
        // terminating zero byte that the array also holds.
        auto index = fnd::crypto::randomInteger(0, kCount - 1);
        if (!index) {
            // The secure generator failed: the system's entropy source still gives a usable id.
            std::random_device device;
            index = std::uniform_int_distribution<int64_t>(0, kCount - 1)(device);
        }
        out.push_back(kAlphabet[*index]);
    }
    return out;
}

void CDUtils::downloadWithUrl(const std::string& url, const std::string& path) {
    fnd::UrlRequest request;
    request.url = url;
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
    // Any status outside 200-299 counts as a failure, so the body of an error page is not written
    // to the path.
    bool loaded = response && !error && response->status >= 200 && response->status < 300;
    if (loaded && !fnd::paths::writeFileAtomically(path, response->body)) {
        fnd::Log::line("writeSucceed");
    } else {
        fnd::Log::line("error when download file");
    }
}

// Reads a leading decimal number and ignores the rest: "12ab" gives 12 and "-5" gives -5. Empty
// text, a leading space or plus sign, and numbers beyond 64 bits leave the initial 0, so a result
// of 0 does not tell a real zero from a failure.
int64_t CDUtils::int64OfStr(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string CDUtils::strOfInt64(int64_t value) { return std::to_string(value); }

std::string CDUtils::currentVersion() {
    std::string version = fnd::Settings::shared()->get(kVersionSetting);
    return version.empty() ? kDefaultVersion : version;
}

void CDUtils::upgradeWithBlock(const UpgradeBlock& block) {
    auto defaults = fnd::UserDefaults::standard();
    std::optional<std::string> oldVersion;
    // A missing or non-string entry leaves oldVersion empty, so a first run reports upgraded as
    // false and no old version.
    if (fnd::Value stored = defaults->object(kVersionKey); stored.isString()) oldVersion = stored.asString();
    std::string current = currentVersion();
    bool upgraded = oldVersion && compareNumeric(*oldVersion, current) < 0;
    if (block) block(upgraded, oldVersion, current);
    // Recorded after the block, which therefore still finds the old version in the defaults. It is
    // written without an upgrade too: going from "1.10" back to "1.9" reports false and stores
    // "1.9".
    defaults->set(kVersionKey, current);
}

int CDUtils::compareNumeric(const std::string& a, const std::string& b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Leading zeros do not count; then the longer run is the larger number.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Digit runs are compared by length and not converted, so long ones cannot overflow.
            // For "1.9" and "1.10" the runs 9 and 10 have lengths 1 and 2, giving -1.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            // At equal length, text order is number order. Runs equal but for leading zeros, such
            // as "01" and "1", count as the same and the walk goes on behind both.
            int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
        } else {
            // Compared as unsigned bytes, so that non-ASCII text sorts after ASCII whether or not
            // char is signed on the platform.
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // One text is a prefix of the other by now and the longer one is larger: "1.0" comes after
    // "1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
