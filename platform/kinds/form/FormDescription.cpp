/*
 * Turns an object into the sections and rows a table form shows. formForObject() first merges each
 * listed entry with its property and the property's description into a Field, then place() adds
 * the Fields one by one, so their order decides which section a row lands in. A row gets copies of
 * the property's get and set functions and reads its value when asked, not while the form is
 * built. Sub-forms are built at once by the same recursion, so objects must not nest without end.
 */
#include "platform/kinds/form/FormDescription.h"

#include <cctype>

namespace kinds {

// A transformer decides the text whatever the type is, and its nullopt shows as empty. A password
// shows six stars for one character or for twenty, so its length stays hidden.
std::string FormRow::detailText() const {
    fnd::Value v = value();
    if (valueTransformer) return valueTransformer(v).value_or("");
    switch (type) {
        case FormFieldType::Password: return std::string(v.asString().size() ? 6 : 0, '*');
        case FormFieldType::Image:
        case FormFieldType::Form:
        case FormFieldType::Button: return "";
        default: return v.isNull() ? "" : v.asString();
    }
}

// The pointer goes into this form's vectors, so adding sections or rows can leave it dangling.
// Sub-forms behind a row are not searched.
const FormRow* Form::rowWithKey(const std::string& key) const {
    for (const auto& s : sections)
        for (const auto& r : s.rows)
            if (r.key == key) return &r;
    return nullptr;
}

const FormRow* Form::rowWithTitle(const std::string& title) const {
    for (const auto& s : sections)
        for (const auto& r : s.rows)
            if (r.title == title) return &r;
    return nullptr;
}

// Each capital after the first letter gets its own space, so "userID" becomes "User I D".
std::string FormDescription::titleForKey(const std::string& key) {
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (i == 0)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (std::isupper(static_cast<unsigned char>(c)))
            out += std::string(" ") + c;
        else
            out += c;
    }
    return out;
}

namespace {

// A field merged from its entry, the property it edits and the property's own description.
struct Field {
    FormFieldDescription description;
    const FormObject::Property* property = nullptr;
};

void place(const Field& field, std::vector<FormSection>& sections) {
    const auto& d = field.description;
    // The first field opens a section even without a header, so sections.back() is there for the
    // rest of the function.
    if (d.header || sections.empty()) sections.push_back({d.header, {}});
    FormRow row;
    row.key = d.key;
    row.action = d.action;
    row.options = d.options;
    row.valueTransformer = d.valueTransformer;
    if (const auto* p = field.property) {
        row.type = !d.options.empty() ? FormFieldType::Option : p->type;
        row.get = p->get;
        row.set = p->set;
        if (p->type == FormFieldType::Form && p->subform) {
            auto sub = FormDescription::formForObject(p->subform());
            if (d.isInline && sub) {
                // the sub-form's fields stand in place, in the section this field opened
                for (size_t i = 0; i < sub->sections.size(); ++i) {
                    // The sub-form's first header is dropped; only its later sections open new
                    // ones here. The rows reference is taken after the push, which may move the
                    // vector's elements.
                    if (i > 0) sections.push_back({sub->sections[i].header, {}});
                    auto& rows = sections.back().rows;
                    rows.insert(rows.end(), sub->sections[i].rows.begin(), sub->sections[i].rows.end());
                }
                return;
            }
            row.subform = sub;
        }
    } else {
        row.type = d.action.empty() ? FormFieldType::Text : FormFieldType::Button;
    }
    row.title = d.title.value_or(d.key.empty() ? "" : FormDescription::titleForKey(d.key));
    sections.back().rows.push_back(std::move(row));
}

}  // namespace

std::shared_ptr<Form> FormDescription::formForObject(const std::shared_ptr<FormObject>& object) {
    if (!object) return nullptr;
    // Fields point into this vector until place() has run, so it must not change before then.
    auto properties = object->formProperties();
    auto propertyNamed = [&](const std::string& name) -> const FormObject::Property* {
        for (const auto& p : properties)
            if (p.name == name) return &p;
        return nullptr;
    };
    auto withOwnDescription = [&](FormFieldDescription d) {
        if (!d.key.empty())
            if (auto own = object->fieldDescription(d.key)) {
                // the entry's attributes win over the property's own description
                FormFieldDescription merged = *own;
                merged.key = d.key;
                if (!d.options.empty()) merged.options = d.options;
                if (d.valueTransformer) merged.valueTransformer = d.valueTransformer;
                if (d.header) merged.header = d.header;
                if (d.title) merged.title = d.title;
                if (!d.action.empty()) merged.action = d.action;
                // An entry can turn inline on but not off, just as its empty options or action
                // leave the property's own in place.
                merged.isInline = merged.isInline || d.isInline;
                return merged;
            }
        return d;
    };

    std::vector<Field> fields;
    // An empty list gives no property rows; only nullopt falls back to the properties in their own
    // order.
    if (auto listed = object->fields()) {
        for (const auto& entry : *listed) {
            FormFieldDescription d;
            if (const auto* key = std::get_if<std::string>(&entry))
                d.key = *key;
            else
                d = std::get<FormFieldDescription>(entry);
            const auto* p = d.key.empty() ? nullptr : propertyNamed(d.key);
            if (!d.key.empty() && !p) continue;  // a key the object does not have
            fields.push_back({withOwnDescription(d), p});
        }
    } else {
        for (const auto& p : properties) {
            FormFieldDescription d;
            d.key = p.name;
            fields.push_back({withOwnDescription(d), propertyNamed(p.name)});
        }
    }
    // These get no property even when their key names one, so their rows have no get or set.
    if (auto extra = object->extraFields())
        for (const auto& d : *extra) fields.push_back({d, nullptr});

    auto form = std::make_shared<Form>();
    for (const auto& f : fields) place(f, form->sections);
    return form;
}

}  // namespace kinds
