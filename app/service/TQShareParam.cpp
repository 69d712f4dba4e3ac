/*
 * Keeps values shared across the run, filled partly at construction and partly on demand. The
 * constructor copies the place and identifier once, so a later sign-in changes them only through
 * the setters. A filter getter falls back to the user defaults while its slot is empty, and a
 * filter setter writes both. A word list goes from bundle file through UTF-16 decoding to a split
 * into pieces.
 */
#include "app/service/TQShareParam.h"

#include "app/model/TQCustomUser.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/service/Utf16Text.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<TQShareParam> TQShareParam::shareInstance() { return fnd::Singletons::shared<TQShareParam>(); }

TQShareParam::TQShareParam() {
    if (auto user = TQCustomUser::current()) {
        locationStr_ = user->locationStr();
        // For a signed-in user this slot holds the user name, not a device identifier.
        deviceUDID_ = user->record()->username();
    } else {
        deviceUDID_ = TQDeviceIdentifier::value();
    }
    randomNameDataInit();
}

// An absent stored value leaves the slot empty, so the next call asks the defaults again; once
// filled, the slot answers without them.
std::optional<std::string>& TQShareParam::filter(std::optional<std::string>& slot, const char* key) {
    if (!slot) {
        fnd::Value stored = fnd::UserDefaults::standard()->object(key);
        if (stored.isString() || stored.isNumber()) slot = stored.asString();
    }
    return slot;
}

void TQShareParam::storeFilter(std::optional<std::string>& slot, const char* key, std::optional<std::string> value) {
    slot = std::move(value);
    auto defaults = fnd::UserDefaults::standard();
    defaults->set(key, slot ? fnd::Value(*slot) : fnd::Value());
    defaults->synchronize();
}

std::optional<std::string> TQShareParam::selectGender() { return filter(selectGender_, kSelectGenderKey); }
void TQShareParam::setSelectGender(std::optional<std::string> value) {
    storeFilter(selectGender_, kSelectGenderKey, std::move(value));
}
std::optional<std::string> TQShareParam::selectSpecial() { return filter(selectSpecial_, kSelectSpecialKey); }
void TQShareParam::setSelectSpecial(std::optional<std::string> value) {
    storeFilter(selectSpecial_, kSelectSpecialKey, std::move(value));
}
std::optional<std::string> TQShareParam::selectChannelSpecial() {
    return filter(selectChannelSpecial_, kSelectChannelSpecialKey);
}
void TQShareParam::setSelectChannelSpecial(std::optional<std::string> value) {
    storeFilter(selectChannelSpecial_, kSelectChannelSpecialKey, std::move(value));
}

std::shared_ptr<TQConfig_Card> TQShareParam::getCardRandom() const {
    size_t n = cardConfigArray_.size();
    if (n == 0) return nullptr;
    // The empty check above also keeps the modulo from dividing by zero. With 5 cards, a draw of
    // 12 gives index 2. A failed draw returns null, just like an empty catalogue.
    auto r = fnd::crypto::randomInteger(0, 0xFFFFFFFFLL);
    if (!r) return nullptr;
    return cardConfigArray_[static_cast<size_t>(*r) % n];
}

std::optional<std::vector<std::string>> TQShareParam::loadWordList(const std::string& fileName,
                                                                   const std::string& separator) {
    std::string path = fnd::paths::resource(fileName);
    if (path.empty()) return std::nullopt;
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return std::nullopt;
    auto text = tq::decodeUtf16(*bytes);
    if (!text) return std::nullopt;
    return tq::splitText(*text, separator);
}

void TQShareParam::randomNameDataInit() {
    // A list that failed to load stays unset, so another call tries it again. The separator must
    // match the file's line ends: cutting "\r\n" text at "\n" would leave "\r" on the words.
    if (!name1Arr_) name1Arr_ = loadWordList("name1.txt", "\r\n");
    if (!name2Arr_) name2Arr_ = loadWordList("name2.txt", "\n");
    if (!name3Arr_) name3Arr_ = loadWordList("name3.txt", "\r\n");
}
