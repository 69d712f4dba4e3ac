#include "servercode/AppSchema.h"

namespace servercode {

namespace {

using backend::fieldschema::Kind;

struct Reference {
    const char* className;
    const char* key;
    Kind kind;
    const char* pointsTo;
};

// The app's record model: who each reference points at.
constexpr Reference kReferences[] = {
    {"TQActivity", "creator", Kind::pointer, "_User"},
    {"TQActivity", "channel", Kind::pointer, "TQChannel"},
    {"TQActivity", "likes", Kind::pointerList, "_User"},
    {"TQActivity", "comments", Kind::pointerList, "TQComment"},
    {"TQActivity", "activityPhoto", Kind::file, ""},
    {"TQChannel", "creator", Kind::pointer, "_User"},
    {"TQChannel", "channelCustomImage", Kind::file, ""},
    {"TQComment", "activity", Kind::pointer, "TQActivity"},
    {"TQComment", "commentCreator", Kind::pointer, "_User"},
    {"TQComment", "toUser", Kind::pointer, "_User"},
    {"_User", "skillProperty", Kind::pointer, "TQSkillProperty"},
    {"_User", "followChannels", Kind::pointerList, "TQChannel"},
    {"_User", "activityArray", Kind::pointerList, "TQActivity"},
    {"_User", "convArray", Kind::idList, ""},
    {"_User", "avatar", Kind::file, ""},
    {"_Installation", "owner", Kind::pointer, "_User"},
    {"ZTQChannelRank", "channelId", Kind::pointer, "TQChannel"},
    {"ZTQChannelRank", "rankImage", Kind::file, ""},
    {"ZTQChannelRecommend", "channelId", Kind::pointer, "TQChannel"},
};

std::string col(const char* key, const char* subPath = "") { return backend::recordcolumns::Field{key, subPath}.column(); }

void addColumns(backend::Schema& schema, const char* className, std::initializer_list<backend::recordcolumns::Field> fields) {
    for (const auto& f : fields) schema.addColumn(className, f);
}

// The feeds with every mix of the gender, appearance and city conditions, a channel's
// activities newest, hottest or in stored order. Every list of activities the app reads tests
// isDel, and these indexes start with it and give the order by date: no index on createdAt alone.
void activityLayout(backend::Schema& schema) {
    addColumns(schema, "TQActivity",
               {{"isDel", ""}, {"creatorGender", ""}, {"isSpecial", ""}, {"creatorLocation", ""}, {"channel", "objectId"}, {"hotNum", ""}});
    const std::string del = col("isDel"), gender = col("creatorGender"), special = col("isSpecial"),
                      city = col("creatorLocation"), channel = col("channel", "objectId");
    for (auto index : std::initializer_list<std::vector<std::string>>{
             {del, "createdAt"},
             {del, gender, special, city, "createdAt"},
             {del, gender, special, "createdAt"},
             {del, special, city, "createdAt"},
             {del, gender, city, "createdAt"},
             {del, city, "createdAt"},
             {del, special, "createdAt"},
             {channel, del, "createdAt"},
             {channel, del, col("hotNum")},
             {del, gender, "createdAt"},
             {channel, del}})
        schema.addIndex("TQActivity", std::move(index));
    schema.dropIndexOnCreatedAtAlone("TQActivity");
    // A like or a comment writes one row of these.
    schema.keepListAside("TQActivity", "likes");
    schema.keepListAside("TQActivity", "comments");
}

// The channel lists newest, hottest and by appearance; a post's comments; user look-ups by
// nickname; pushes by owner; the catalogue by card.
void otherLayouts(backend::Schema& schema) {
    addColumns(schema, "TQChannel", {{"channelContentSum", ""}, {"isSpecial", ""}});
    for (auto index : std::initializer_list<std::vector<std::string>>{
             {"updatedAt"}, {col("channelContentSum")}, {col("isSpecial"), "updatedAt"}, {col("isSpecial"), col("channelContentSum")}})
        schema.addIndex("TQChannel", std::move(index));
    schema.addColumn("TQComment", {"activity", "objectId"});
    schema.addIndex("TQComment", {col("activity", "objectId")});
    schema.addColumn("_User", {"nickname", ""});
    schema.addIndex("_User", {col("nickname")});
    schema.keepListAside("_User", "followChannels");
    schema.keepListAside("_User", "activityArray");
    // A user's followed channels and conversations serve him alone, his posts whoever opens his
    // profile (asking for the user with his posts included).
    using Serves = backend::Schema::ListServes;
    schema.setOwnList("_User", "followChannels", Serves::owner);
    schema.setOwnList("_User", "convArray", Serves::owner);
    schema.setOwnList("_User", "activityArray", Serves::ownerAndIncluders);
    schema.addColumn("_Installation", {"owner", "objectId"});
    schema.addIndex("_Installation", {col("owner", "objectId")});
    for (const char* catalogue : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        schema.addColumn(catalogue, {"cardNo", ""});
        schema.addIndex(catalogue, {col("cardNo")});
    }
}

}  // namespace

void declareSchema(backend::Schema& schema) {
    for (const char* cls : {"TQActivity", "TQChannel", "TQComment", "TQSkillProperty"}) schema.addClass(cls);
    for (const auto& r : kReferences) schema.setField(r.className, r.key, {r.kind, r.pointsTo});
    // Pushes are addressed to the installations whose owner is the user signed in on them.
    schema.setInstallationOwner("owner");
    activityLayout(schema);
    otherLayouts(schema);
}

}  // namespace servercode
