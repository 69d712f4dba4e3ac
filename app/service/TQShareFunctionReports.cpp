// The store link, the device's report and blacklist lists, and the empty skill-property record.
#include "app/service/TQShareFunction.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/app/Application.h"

namespace {

// Must stay the number that reportKeyForType maps to the blacklist key, since isInBlacklist and
// the choice of texts rely on it.
constexpr int64_t kBlacklistType = 3;

// Compares whole strings exactly, case included, and passes over entries that are not strings.
bool listHolds(const fnd::Array& list, const std::string& value) {
    for (const auto& entry : list)
        if (entry.isString() && entry.asString() == value) return true;
    return false;
}

}  // namespace

bool TQShareFunction::goForAppStore() {
    std::string url = fnd::Settings::shared()->get(kStoreUrlSetting);
    if (url.empty()) return false;
    return ui::Application::shared()->openURL(url);
}

const char* TQShareFunction::reportKeyForType(int64_t reportType) {
    switch (reportType) {
        case 0: return "keyReportActivity";
        case 1: return "keyReportComment";
        case 2: return "keyReportUser";
        case 3: return "keyReportBlacklist";
        default: return nullptr;
    }
}

std::string TQShareFunction::reportActionWithValue(const std::string& value, int64_t reportType) {
    const char* key = reportKeyForType(reportType);
    // Only the four types exist; any other lands with the reports, never in the blacklist.
    if (!key) key = reportKeyForType(0);
    // Taken from the type as given, not from the key: type 9 is stored under "keyReportActivity"
    // and answered with the report texts.
    bool blacklist = reportType == kBlacklistType;
    auto defaults = fnd::UserDefaults::standard();
    fnd::Array list = defaults->array(key);
    // Checked before anything is added, so a repeated value leaves the stored list unchanged and
    // is answered with the duplicate text.
    if (listHolds(list, value)) return blacklist ? "请勿重复加入黑名单" : "请勿重复举报";
    list.emplace_back(value);
    defaults->set(key, fnd::Value(std::move(list)));
    defaults->synchronize();
    return blacklist ? "加入黑名单成功" : "举报成功，24小时内我们进行处理";
}

// Looks for the nickname itself, so reportActionWithValue must have been given the nickname, not
// an id, with type 3.
bool TQShareFunction::isInBlacklist(const std::string& nickname) {
    return listHolds(fnd::UserDefaults::standard()->array(reportKeyForType(kBlacklistType)), nickname);
}

std::shared_ptr<TQSkillProperty> TQShareFunction::newSkillProperty() {
    std::shared_ptr<TQSkillProperty> property;
    for (int attempt = 0; attempt < kSkillPropertyAttempts; ++attempt) {
        // Every attempt starts from a fresh record and blocks until its save is answered, so a
        // caller may wait for up to three saves in a row.
        property = TQSkillProperty::object();
        if (property->save().ok()) break;
    }
    return property;
}
