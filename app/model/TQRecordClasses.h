#pragma once

// Registers the typed record classes with the backend SDK, so that queries hand back
// TQActivity, TQChannel, ... instead of plain records.
namespace tq {

// The six classes with fixed names, in start-up order: TQActivity, TQComment, TQChannel,
// ZTQChannelRank, ZTQChannelRecommend, TQSkillProperty.
void registerRecordClasses();
// The card class, under the name the cached "ReviewSwitch" selects now.
void registerCardClass();

}  // namespace tq
