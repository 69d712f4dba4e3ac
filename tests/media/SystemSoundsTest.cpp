/*
 * Checks short system sounds: a built-in id, unknown ids, and ids created from sound files.
 * Playing an id that is known adds it to a record, which the tests read back, and the built-in
 * sound is also followed to the audio output.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/sounds/SoundBundle.h"
#include "platform/media/sounds/SystemSounds.h"
#include "tests/support/TestEnvironment.h"

namespace {

class SystemSoundsTest : public testenv::Test {};

TEST_F(SystemSoundsTest, ReceivedMessageSoundIsABundledClipPlayedOnTheOutput) {
    media::SystemSounds::play(media::SystemSounds::kReceivedMessage);
    EXPECT_EQ(media::SystemSounds::played(), std::vector<uint32_t>{1007});
    auto played = media::AudioOutput::shared()->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_GT(played[0].duration, 0.1);
    EXPECT_LT(played[0].duration, 2.0);
    runFor(2);
    // The list is fetched again because the local copy was taken before the sound had run out.
    EXPECT_TRUE(media::AudioOutput::shared()->played()[0].finished);
}

TEST_F(SystemSoundsTest, UnknownIdsAreSilentAndTheRecordResetsWithTheSingletons) {
    media::SystemSounds::play(0);
    media::SystemSounds::play(4242);
    EXPECT_TRUE(media::SystemSounds::played().empty());
    media::SystemSounds::play(1007);
    EXPECT_EQ(media::SystemSounds::played().size(), 1u);
    // The record belongs to the singletons, so resetting them empties it.
    fnd::Singletons::reset();
    EXPECT_TRUE(media::SystemSounds::played().empty());
}

TEST_F(SystemSoundsTest, ASoundFileBecomesAnIdOfItsOwn) {
    auto created = media::SystemSounds::create(media::SoundBundle::path("pullrefresh", "aif"));
    ASSERT_FALSE(created.error) << created.error->description;
    // Ids made from files start at 4096, apart from built-in ones such as 1007.
    EXPECT_GE(created.soundId, 4096u);
    media::SystemSounds::play(created.soundId);
    EXPECT_EQ(media::SystemSounds::played(), std::vector<uint32_t>{created.soundId});
    media::SystemSounds::dispose(created.soundId);
    media::SystemSounds::play(created.soundId);
    // After dispose the id is unknown and playing it is silent; the one entry is from the play
    // before.
    EXPECT_EQ(media::SystemSounds::played().size(), 1u);

    auto missing = media::SystemSounds::create(fnd::paths::join(env.root(), "nothing.aif"));
    // A failed create answers id 0 together with an error, for a missing file and an unreadable
    // one alike.
    EXPECT_EQ(missing.soundId, 0u);
    EXPECT_TRUE(missing.error);
    std::string junk = fnd::paths::join(env.root(), "junk.aif");
    ASSERT_FALSE(fnd::paths::writeFileAtomically(junk, std::string("FORM not really a sound")));
    auto bad = media::SystemSounds::create(junk);
    EXPECT_EQ(bad.soundId, 0u);
    EXPECT_TRUE(bad.error);
}

}  // namespace
