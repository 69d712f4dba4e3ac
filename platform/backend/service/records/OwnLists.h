#pragma once

#include <string>
#include <vector>

#include "platform/backend/service/hooks/Schema.h"

namespace backend::ownlists {

// The lists of a record that is its user's own which serve its owner, or whoever asks for that
// record itself with the list included (as the schema declares them). An answer carries a list
// only to whom it serves, so an included record brings a bounded part (a user never brings
// lists of his that serve others, however long he made them) and a page's size depends on the
// page. The operator is served every list.

// Where a record stands in an answer.
enum class Place { asked, included };

// The lists of `className` an answer leaves out of a record at `place`: `own` when the record
// is the reader's own, `includes` the answer's include paths (a list serving includers is
// answered when a path starts with it).
std::vector<std::string> leftOut(const Schema& schema, const std::string& className, Place place, bool own,
                                 const std::vector<std::string>& includes = {});
// Whether the class has such lists at all (its records are their users' own).
bool any(const Schema& schema, const std::string& className);

}  // namespace backend::ownlists
