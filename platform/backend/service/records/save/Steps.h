#pragma once

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/save/Save.h"
#include "platform/foundation/Error.h"

// The steps of a save, in the order RecordsHandler::save runs them; each refuses the save with
// an error, and whatever the steps in the transaction wrote is taken back.
namespace backend::save {

// The class as stored (a client writes only the classes the store has) and the changes in their
// one form (canonical::changes): what every later step judges is what the store keeps.
fnd::MaybeError canonicalForm(Save& save);

// A client's changes of the fields that hold references, each of its kind (fieldschema).
fnd::MaybeError fieldSchema(Save& save);

// Who may write what (AccessRules, with the app's settings), and the service's own classes'
// rules: an account's secrets kept apart, a device's installation found again, asks about a
// mobile number counted (before the transaction, so a refused ask counts). An update's record is
// read here, without its lists.
fnd::MaybeError accessRules(Save& save);

// A new record takes room in the store: refused at its reserve (StoreReserve). An update stays
// within its record's bounds and goes on.
fnd::MaybeError storeReserve(Save& save);

// The class's own hooks before the store (ClassHooks::beforeSave), for a client's save.
fnd::MaybeError hooksBefore(Save& save);

// The counted fields taken out of a client's changes (CountedFields::prepare).
fnd::MaybeError countersBefore(Save& save);

// The save's condition, the account's own parts (sign-up, unique names, password, phone), and the
// record written (`saved`).
fnd::MaybeError store(Save& save);

// The class's own hooks after the store (ClassHooks::afterSave).
fnd::MaybeError hooksAfter(Save& save);

// The counted fields made to agree with what they count (CountedFields::settle).
fnd::MaybeError countersAfter(Save& save);

// The transaction committed and the record answered.
Answer afterCommit(Save& save, Transaction& transaction);

}  // namespace backend::save
