/*
 * Exercises the shared audio session: the output route a category selects, the notice that lets
 * other audio resume, and an injected failure. Calls that can fail hand back an optional error, so
 * ASSERT_FALSE around a call means it succeeded and EXPECT_TRUE means an error came back. The
 * tests drive the session and then read the effect from the audio output, the notification centre
 * or the session itself.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioSession.h"
#include "tests/support/TestEnvironment.h"

namespace {

class AudioSessionTest : public testenv::Test {
protected:
    std::shared_ptr<media::AudioSession> session = media::AudioSession::shared();
};

TEST_F(AudioSessionTest, TheCategoryPicksEarpieceOrLoudspeaker) {
    EXPECT_EQ(session->category(), media::AudioSessionCategory::SoloAmbient);
    auto output = media::AudioOutput::shared();
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::PlayAndRecord));
    EXPECT_EQ(output->route(), media::AudioRoute::Earpiece);
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::Playback));
    EXPECT_EQ(output->route(), media::AudioRoute::Speaker);
}

TEST_F(AudioSessionTest, DeactivationTellsOthersOnlyWhenAsked) {
    int told = 0;
    // The block counts through a reference to a local, so the observer must be gone before that
    // local is; hence the removal at the end.
    fnd::NotificationCenter::defaultCenter()->addObserver(this, media::kAudioSessionOthersMayResumeNotification,
                                                         [&](const fnd::Notification&) { ++told; });
    ASSERT_FALSE(session->setActive(true));
    ASSERT_FALSE(session->setActive(false));
    EXPECT_EQ(told, 0);
    ASSERT_FALSE(session->setActive(true));
    ASSERT_FALSE(session->setActive(false, media::kAudioSessionSetActiveNotifyOthersOnDeactivation));
    EXPECT_EQ(told, 1);
    ASSERT_FALSE(session->setActive(false, media::kAudioSessionSetActiveNotifyOthersOnDeactivation));
    EXPECT_EQ(told, 1) << "already inactive";
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(AudioSessionTest, ASimulatedFailureIsAnsweredAndChangesNothing) {
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::Playback));
    session->setSimulatedFailure(fnd::Error(561017449, media::kAudioErrorDomain, "session busy"));
    auto e = session->setCategory(media::AudioSessionCategory::PlayAndRecord);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 561017449);
    // The injected error answers a second, different call too: it stays in force until cleared and
    // is not used up by the first.
    EXPECT_TRUE(session->setActive(true));
    EXPECT_EQ(session->category(), media::AudioSessionCategory::Playback);
    EXPECT_FALSE(session->isActive());
    session->setSimulatedFailure(std::nullopt);
    EXPECT_FALSE(session->setActive(true));
    EXPECT_TRUE(session->isActive());
}

}  // namespace
