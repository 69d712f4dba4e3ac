#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/service/records/FieldSchema.h"
#include "platform/backend/service/records/RecordColumns.h"

namespace backend {

// The classes a service keeps and how: its own ("_User", "_Installation", "_Notification")
// and those an app's server code declares (ServerCode):
// - the classes made when the service opens (others are the operator's to make);
// - the fields that hold references, with their kinds (fieldschema judges a client's values);
// - how the store keeps a class: fields in columns of their own with the indexes on them
//   (recordcolumns), and lists kept one entry a row (recordarrays);
// - the lists of a class whose records are their users' own that serve the owner alone, or
//   also whoever asks for the record with the list included (OwnLists);
// - the field of "_Installation" that names the user signed in on a device, by which pushes
//   are addressed (none: devices push nothing).
// Declared once, before the service opens; read by every connection after.
class Schema {
public:
    // The service's own classes, with the columns and indexes of its own look-ups.
    Schema();
    static std::shared_ptr<const Schema> plain();

    void addClass(const std::string& className);
    void setField(const std::string& className, const std::string& key, fieldschema::Field field);
    // Columns and indexes go after those declared before: an index is named by its place.
    void addColumn(const std::string& className, recordcolumns::Field field);
    // Its columns' names ("createdAt", "updatedAt", recordcolumns::Field::column()).
    void addIndex(const std::string& className, std::vector<std::string> columns);
    // For a class whose indexes all start with a field and end with createdAt: one index fewer
    // to write per record.
    void dropIndexOnCreatedAtAlone(const std::string& className);
    void keepListAside(const std::string& className, const std::string& key);
    // Whom a list of a record that is its user's own serves, besides the operator.
    enum class ListServes { owner, ownerAndIncluders };
    struct OwnList {
        std::string key;
        ListServes serves;
    };
    void setOwnList(const std::string& className, const std::string& key, ListServes serves);
    void setInstallationOwner(const std::string& key);

    const std::vector<std::string>& classes() const { return classes_; }
    // The field's kind; any letter case of the class finds it.
    const fieldschema::Field& fieldOf(const std::string& className, const std::string& key) const;
    // The class's fields that hold lists of pointers or ids, in the order declared.
    std::vector<std::string> listFields(const std::string& className) const;
    // By the class's exact name, as its table is named.
    const std::vector<recordcolumns::Field>& columnsOf(const std::string& className) const;
    const std::vector<std::vector<std::string>>& indexesOf(const std::string& className) const;
    bool indexesCreatedAtAlone(const std::string& className) const;
    const std::vector<std::string>& listsAside(const std::string& className) const;
    // The same for any letter case of the class's name.
    const std::vector<std::string>& listsAsideOfAnyCase(const std::string& className) const;
    // Any letter case of the class finds them.
    const std::vector<OwnList>& ownListsOf(const std::string& className) const;
    const std::string& installationOwner() const { return installationOwner_; }

private:
    struct Declared {
        std::string className;
        std::string key;
        fieldschema::Field field;
    };
    struct Layout {
        std::vector<recordcolumns::Field> columns;
        std::vector<std::vector<std::string>> indexes;
        bool createdAtAlone = true;
        std::vector<std::string> listsAside;
        std::vector<OwnList> ownLists;
    };
    const Layout& layoutOf(const std::string& className) const;

    std::vector<std::string> classes_;
    std::vector<Declared> fields_;
    std::map<std::string, Layout> layouts_;  // exact class name
    std::string installationOwner_;
};

}  // namespace backend
