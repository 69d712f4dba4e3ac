/*
 * Gathers what is declared about classes into three containers and answers look-ups from them:
 * class names in order, a flat list of fields with their kinds, and one layout for each exact
 * class name. The declaring calls append, and a layout comes into being the first time one of them
 * names its class. The look-ups insert nothing and hand out references, so declaring must be over
 * before anyone holds one. A class or field nobody declared gets a shared default instead of an
 * error.
 */
#include "platform/backend/service/hooks/Schema.h"

#include <algorithm>

#include "platform/backend/service/records/FieldOps.h"

namespace backend {

namespace {
const fieldschema::Field kAnyValue;
}  // namespace

// Runs before an app can declare anything, so these columns and indexes hold the first places in
// their layouts and an app's additions follow them.
Schema::Schema() {
    for (const char* cls : {"_User", "_Installation", "_Notification"}) addClass(cls);
    // Sign-in and the number checks look accounts up by these; a device finds its installation.
    for (const char* key : {"username", "mobilePhoneNumber"}) {
        addColumn("_User", {key, ""});
        addIndex("_User", {recordcolumns::Field{key, ""}.column()});
    }
    addColumn("_Installation", {"installationId", ""});
    addIndex("_Installation", {recordcolumns::Field{"installationId", ""}.column()});
}

std::shared_ptr<const Schema> Schema::plain() {
    static const auto plain = std::make_shared<const Schema>();
    return plain;
}

// A repeated name keeps its first place. The comparison is exact, so another letter case would be
// a second entry.
void Schema::addClass(const std::string& className) {
    if (std::find(classes_.begin(), classes_.end(), className) == classes_.end()) classes_.push_back(className);
}

// The class need not be in classes_: declaring a field, column or list does not add it there.
void Schema::setField(const std::string& className, const std::string& key, fieldschema::Field field) {
    fields_.push_back({className, key, std::move(field)});
}

void Schema::addColumn(const std::string& className, recordcolumns::Field field) {
    layouts_[className].columns.push_back(std::move(field));
}

void Schema::addIndex(const std::string& className, std::vector<std::string> columns) {
    layouts_[className].indexes.push_back(std::move(columns));
}

void Schema::dropIndexOnCreatedAtAlone(const std::string& className) { layouts_[className].createdAtAlone = false; }

void Schema::keepListAside(const std::string& className, const std::string& key) {
    layouts_[className].listsAside.push_back(key);
}

void Schema::setOwnList(const std::string& className, const std::string& key, ListServes serves) {
    layouts_[className].ownLists.push_back({key, serves});
}

// A name that is not a valid key names no field: it would enter the passes' SQL paths.
void Schema::setInstallationOwner(const std::string& key) { installationOwner_ = fieldops::validKey(key) ? key : ""; }

// The first matching declaration wins, so declaring a key again does not override it. The
// reference points into fields_, which a later setField may reallocate.
const fieldschema::Field& Schema::fieldOf(const std::string& className, const std::string& key) const {
    for (const auto& d : fields_)
        if (key == d.key && fieldops::sameClass(className, d.className)) return d.field;
    return kAnyValue;
}

std::vector<std::string> Schema::listFields(const std::string& className) const {
    std::vector<std::string> out;
    for (const auto& d : fields_)
        if (d.className == className &&
            (d.field.kind == fieldschema::Kind::pointerList || d.field.kind == fieldschema::Kind::idList))
            out.push_back(d.key);
    return out;
}

const Schema::Layout& Schema::layoutOf(const std::string& className) const {
    // Static, because callers keep references into it. Its createdAtAlone is true, so a class
    // without a layout still reports the index on createdAt alone.
    static const Layout none;
    auto it = layouts_.find(className);
    return it == layouts_.end() ? none : it->second;
}

const std::vector<recordcolumns::Field>& Schema::columnsOf(const std::string& className) const {
    return layoutOf(className).columns;
}

const std::vector<std::vector<std::string>>& Schema::indexesOf(const std::string& className) const {
    return layoutOf(className).indexes;
}

bool Schema::indexesCreatedAtAlone(const std::string& className) const { return layoutOf(className).createdAtAlone; }

const std::vector<std::string>& Schema::listsAside(const std::string& className) const {
    return layoutOf(className).listsAside;
}

const std::vector<std::string>& Schema::listsAsideOfAnyCase(const std::string& className) const {
    // Layouts with an empty list are passed over, so one spelling of the class without lists
    // cannot hide another that has them. Lists of two spellings are not merged: the first in the
    // map's order answers.
    for (const auto& [name, layout] : layouts_)
        if (!layout.listsAside.empty() && fieldops::sameClass(className, name)) return layout.listsAside;
    return layoutOf({}).listsAside;
}

const std::vector<Schema::OwnList>& Schema::ownListsOf(const std::string& className) const {
    for (const auto& [name, layout] : layouts_)
        if (!layout.ownLists.empty() && fieldops::sameClass(className, name)) return layout.ownLists;
    return layoutOf({}).ownLists;
}

}  // namespace backend
