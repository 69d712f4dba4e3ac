/*
 * Chooses the backend class of the cards and turns a card into a keyed archive and back. The
 * switch is read whenever parseClassName runs, and a card keeps the name it got at construction,
 * so cached archives may bear either name; registerArchiveClass therefore covers both.
 */
#include "app/model/TQConfig_Card.h"

#include "app/model/LooseValue.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

// Keeps absent and empty text apart: nullopt is archived as null, "" as a string.
fnd::Value stringOrNull(const std::optional<std::string>& text) { return text ? fnd::Value(*text) : fnd::Value(); }

std::optional<std::string> decodedString(const fnd::KeyedUnarchiver& u, const std::string& key) {
    return tq::stringOf(u.decodeValue(key));
}

}  // namespace

std::string TQConfig_Card::parseClassName() {
    // The switch may arrive as a number or as decimal text.
    int64_t review = tq::integerOf(backend::OnlineParameters::parameterForKey("ReviewSwitch"));
    // A switch of 1 or "1" gives "TQConfig_Card"; 0 gives "TQConfig_Card_Review".
    return review != 0 ? kClassName : kReviewClassName;
}

void TQConfig_Card::encode(fnd::KeyedArchiver& archiver) const {
    archiver.encodeInt64("config_cardNo", cardNo());
    archiver.encodeValue("config_cardName", stringOrNull(cardName()));
    archiver.encodeInt64("cardSkillCategory", cardSkillCategory());
    archiver.encodeValue("cardSkillDetail", stringOrNull(cardSkillDetail()));
    archiver.encodeValue("cardSkillLevel", stringOrNull(cardSkillLevel()));
    archiver.encodeValue("cardSkillResult", stringOrNull(cardSkillResult()));
    archiver.encodeValue("cardSkillName", stringOrNull(cardSkillName()));
}

// Values are looked up by key, so the order may differ from encode, but each key must match there
// in spelling and kind.
bool TQConfig_Card::decode(const fnd::KeyedUnarchiver& u) {
    setCardNo(u.decodeInt64("config_cardNo"));
    setCardName(decodedString(u, "config_cardName"));
    setCardSkillName(decodedString(u, "cardSkillName"));
    setCardSkillResult(decodedString(u, "cardSkillResult"));
    setCardSkillLevel(decodedString(u, "cardSkillLevel"));
    setCardSkillDetail(decodedString(u, "cardSkillDetail"));
    setCardSkillCategory(u.decodeInt64("cardSkillCategory"));
    return true;
}

void TQConfig_Card::registerArchiveClass() {
    auto make = [] { return fnd::ObjectPtr(std::make_shared<TQConfig_Card>()); };
    // Names already registered are skipped, which makes repeated calls harmless.
    for (const char* name : {kClassName, kReviewClassName})
        if (!fnd::KeyedArchive::isRegistered(name)) fnd::KeyedArchive::registerClass(name, make);
}
