// The card catalogue: loaded from its enciphered cache, or fetched when the operator raised
// its version or no cache can be read; then looked up by card number.
#include "app/service/TQShareFunction.h"

#include "app/model/LooseValue.h"
#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQNetworkAction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVFileSystem.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace {

// Used both to read the operator's version in carConfigInit and to record it in catalogueFetched;
// the comparison makes sense only while both use the same key.
constexpr const char* kVersionParameter = "VersionOfCardConfig";

// Serves the log line only: a version may be held as text or as a number, and both have to be
// printable.
std::string describe(const fnd::Value& value) {
    return value.isString() ? value.asString() : std::to_string(value.asInt());
}

// Elements that are not cards are dropped and the order is kept, which matters because
// fetchCardObjectByNo takes the first card with a given number.
std::vector<std::shared_ptr<TQConfig_Card>> cardsOf(const fnd::Value& object) {
    std::vector<std::shared_ptr<TQConfig_Card>> cards;
    for (const auto& element : object.asArray())
        if (auto card = element.as<TQConfig_Card>()) cards.push_back(std::move(card));
    return cards;
}

// Ties a skill category to its two pictures: the guide is loaded as an image by
// getCardCategoryGuideImage, the menu is handed out as a bare name by getCardCategorySkillImage.
struct SkillImages {
    int64_t category;
    const char* guide;
    const char* menu;
};
constexpr SkillImages kSkillImages[] = {
    {tq::kSkillCategoryClear, "guide_chat_skill_clear", "skill_clear"},
    {tq::kSkillCategoryHeadwear, "guide_chat_skill_head", "skill_head"},
    {tq::kSkillCategoryAutoVoice, "guide_chat_skill_voice", "skill_voice"},
    {tq::kSkillCategoryTitle, "guide_chat_skill_name", "skill_name"},
};

// The pointer leads into the constant table, so it stays valid and must not be freed. It is null
// without a card or for a category that has no row, and both callers then return nothing.
const SkillImages* skillImagesFor(const std::shared_ptr<TQConfig_Card>& card) {
    if (!card) return nullptr;
    for (const auto& entry : kSkillImages)
        if (entry.category == card->cardSkillCategory()) return &entry;
    return nullptr;
}

}  // namespace

std::shared_ptr<TQShareFunction> TQShareFunction::defaultFunc() {
    auto shared = fnd::Singletons::shared<TQShareFunction>();
    // Registered first, so that anything the first load asks for finds this instance.
    if (!shared->started_) {
        // Set before the load starts, since a call of defaultFunc from within that load would
        // otherwise start it again.
        shared->started_ = true;
        shared->carConfigInit();
    }
    return shared;
}

std::string TQShareFunction::cardConfigPath() {
    return fnd::paths::join(YVFileSystem::defaultFS()->documentPath(), kCacheFileName);
}

void TQShareFunction::carConfigInit() {
    fnd::Log::line("carConfigInit");
    // Start-up and the activity tab both ask for a load; one fetch serves both.
    if (fetching_) return;
    auto param = TQShareParam::shareInstance();
    fnd::Value operatorVersion;
    if (const auto& online = param->onlineParamDict()) operatorVersion = (*online)[kVersionParameter];
    const fnd::Value& takenOver = param->versionOfCardConfig();
    // With either version missing nothing is compared, and a readable cache is taken whatever its
    // age; only an unreadable one then leads to a fetch.
    if (!operatorVersion.isNull() && !takenOver.isNull()) {
        fnd::Log::line("------version:" + describe(operatorVersion) + ",preVersion:" + describe(takenOver));
        // Compared as integers, so 10 is newer than 9, which a text comparison would deny. Equal
        // or lower operator versions, such as 6 against 6, go on to the cache.
        if (tq::integerOf(operatorVersion) > tq::integerOf(takenOver)) {
            getOnlineCardConfigObject();
            return;
        }
    }
    if (auto cached = YVFileSystem::defaultFS()->loadObjectFromFilePath(cardConfigPath())) {
        // Taking the cache leaves the recorded version as it is and posts no notification.
        param->setCardConfigArray(cardsOf(*cached));
        return;
    }
    getOnlineCardConfigObject();
}

void TQShareFunction::getOnlineCardConfigObject() {
    // Raised before the request goes out, so that an answer can only lower it afterwards; raised
    // later, it could stay set after an immediate answer and block further loads.
    fetching_ = true;
    // The pending request does not keep this object alive. The object must be owned by a
    // shared_ptr, as the one from defaultFunc is; otherwise the pointer is empty and the answer is
    // dropped.
    std::weak_ptr<TQShareFunction> weak = weak_from_this();
    TQNetworkAction action;
    action.fetchCardConfigWithBlock([weak](auto cards, fnd::MaybeError error) {
        if (auto self = weak.lock()) self->catalogueFetched(std::move(cards), std::move(error));
    });
}

void TQShareFunction::catalogueFetched(std::optional<std::vector<std::shared_ptr<TQConfig_Card>>> cards,
                                       fnd::MaybeError error) {
    // Lowered for both outcomes and before the alert appears, or the reload from its button would
    // return at once in carConfigInit.
    fetching_ = false;
    // Cards that arrive together with an error count as a failure too; the catalogue in memory,
    // the cache file and the recorded version then stay untouched.
    if (!cards || error) {
        fnd::Log::line("card catalogue fetch failed: " + (error ? error->localizedDescription() : "no catalogue"));
        showFetchFailureAlert();
        return;
    }
    auto param = TQShareParam::shareInstance();
    // Replaced before the notification is posted, so that observers looking up a card already find
    // the new catalogue.
    param->setCardConfigArray(*cards);
    fnd::Array archived;
    archived.reserve(cards->size());
    for (const auto& card : *cards) archived.emplace_back(fnd::ObjectPtr(card));
    YVFileSystem::defaultFS()->saveObject(fnd::Value(std::move(archived)), cardConfigPath());
    fnd::NotificationCenter::defaultCenter()->post(kFetchCardConfigNotification);
    // Recorded on success only: after a failed fetch of a newer version, the next load still sees
    // the difference and fetches again.
    param->setVersionOfCardConfig(backend::OnlineParameters::parameterForKey(kVersionParameter));
}

void TQShareFunction::showFetchFailureAlert() {
    // The member keeps the alert owned while it is up and lets the dismissal recognise it by
    // address; the alert gets only a weak pointer back to this object.
    failureAlert_ = std::make_shared<ui::AlertView>("友情提示", "配置信息获取失败", weak_from_this(), "重新加载");
    failureAlert_->show();
}

void TQShareFunction::didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) {
    if (failureAlert_.get() == &alert) failureAlert_.reset();
    // The retry goes through carConfigInit and not straight to the fetch, so the version rule, the
    // cache and the running-fetch check apply again.
    if (buttonIndex == 0) carConfigInit();
}

std::string TQShareFunction::getRandomCardNumber() {
    std::string serial;
    for (int i = 0; i < 4; ++i) {
        // Each digit is drawn on its own, so 0, 0, 4, 2 gives "0042". A draw that fails counts as
        // 0, which keeps the length at four.
        auto digit = fnd::crypto::randomInteger(0, 9);
        serial += char('0' + (digit ? *digit : 0));
    }
    fnd::Log::line("random card number: " + serial);
    return serial;
}

std::shared_ptr<TQConfig_Card> TQShareFunction::fetchCardObjectByNo(int64_t cardNo) const {
    for (const auto& card : TQShareParam::shareInstance()->cardConfigArray())
        if (card && card->cardNo() == cardNo) return card;
    return nullptr;
}

std::shared_ptr<TQConfig_Card> TQShareFunction::getCurrentCardConfig() const {
    auto user = TQCustomUser::current();
    if (!user) return nullptr;
    // Looked up anew on every call, so a catalogue just fetched takes effect without any update of
    // the user.
    return fetchCardObjectByNo(user->cardNo());
}

ui::ImagePtr TQShareFunction::getCardCategoryGuideImage() const {
    const SkillImages* images = skillImagesFor(getCurrentCardConfig());
    return images ? ui::Image::named(images->guide) : nullptr;
}

std::optional<std::string> TQShareFunction::getCardCategorySkillImage() const {
    const SkillImages* images = skillImagesFor(getCurrentCardConfig());
    if (!images) return std::nullopt;
    return std::string(images->menu);
}

std::optional<std::string> TQShareFunction::getCurrentSpecialName() const {
    auto user = TQCustomUser::current();
    if (!user) return std::nullopt;
    // cardNumber is the user's serial text, cardNo the key into the catalogue. A serial "0042" and
    // a card named "Fox" give "Fox#0042".
    auto serial = user->cardNumber();
    auto card = fetchCardObjectByNo(user->cardNo());
    if (!serial || !card) return std::nullopt;
    auto name = card->cardName();
    if (!name) return std::nullopt;
    return *name + "#" + *serial;
}
