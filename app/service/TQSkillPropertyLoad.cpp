#include "app/service/TQSkillPropertyLoad.h"

#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Log.h"

void TQSkillPropertyLoad::forSignedInUser(const std::shared_ptr<backend::BackendUser>& user) {
    if (!user) return;
    TQCustomUser fields(user);
    auto property = fields.skillProperty();
    if (property && !property->isNew()) {
        // A log-in answers the user with a bare pointer to the record: read it whole. A failed
        // read keeps the pointer as it was.
        auto read = backend::BackendQuery::forSubclass<TQSkillProperty>(user->client())
                        .whereKeyEqualTo("objectId", fnd::Value(property->objectId()))
                        .getFirstObject();
        if (auto fresh = std::dynamic_pointer_cast<TQSkillProperty>(read.value)) fields.setSkillProperty(fresh);
        return;
    }
    fields.setSkillProperty(TQShareFunction::newSkillProperty());
    if (user->save().error) fnd::Log::line("sign-in: the user with a new skill property was not saved");
}
