#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "platform/foundation/Archivable.h"

// One card of the catalogue the operator keeps in the backend; read-only for the app.
// The backend class follows the cached online parameter "ReviewSwitch": "TQConfig_Card" when
// it reads non-zero, "TQConfig_Card_Review" while it is 0 or was never fetched.
// In the catalogue cache a card is a keyed archive of its seven fields.
class TQConfig_Card : public backend::BackendObject, public fnd::Archivable {
public:
    static constexpr const char* kClassName = "TQConfig_Card";
    static constexpr const char* kReviewClassName = "TQConfig_Card_Review";

    static std::string parseClassName();
    TQConfig_Card() : backend::BackendObject(parseClassName()) {}

    TQ_INTEGER_FIELD(cardNo, setCardNo)
    TQ_STRING_FIELD(cardName, setCardName)
    TQ_STRING_FIELD(cardSkillName, setCardSkillName)
    TQ_STRING_FIELD(cardSkillDetail, setCardSkillDetail)
    TQ_INTEGER_FIELD(cardSkillCategory, setCardSkillCategory)
    TQ_STRING_FIELD(cardSkillResult, setCardSkillResult)
    TQ_STRING_FIELD(cardSkillLevel, setCardSkillLevel)

    // One name for the record and for the archive.
    std::string className() const override { return backend::BackendObject::className(); }
    void encode(fnd::KeyedArchiver& archiver) const override;
    bool decode(const fnd::KeyedUnarchiver& unarchiver) override;

    // Makes archived cards readable again (under both class names); idempotent.
    static void registerArchiveClass();
};
