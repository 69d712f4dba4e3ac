/*
 * Follows a position fix from the location services to two places: the city in the user's record,
 * and a shared string for the running app. Each activation starts a manager at a set coordinate
 * and waits until it stops updating; the tests then read the record back from the service. The
 * city follows the user from fix to fix, while the shared string keeps its first city inside China
 * and changes to a country code abroad.
 */
#include <gtest/gtest.h>

#include "app/model/TQCustomUser.h"
#include "app/service/TQLocationManager.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/media/location/LocationServices.h"
#include "tests/app/AppTest.h"

namespace {

constexpr media::Coordinate kShanghai{31.2304, 121.4737};
constexpr media::Coordinate kBeijing{39.9042, 116.4074};
constexpr media::Coordinate kTokyo{35.6762, 139.6503};
// A point whose placemark has neither city nor country.
constexpr media::Coordinate kOpenSea{0, -140};

class LocationTest : public apptest::AppTest {
protected:
    // A signed-in user whose record holds `stored` as its city (nothing: no city).
    void signInWithCity(std::optional<std::string> stored) {
        user = signUp("walker");
        TQCustomUser(user).setLocationStr(stored);
        ASSERT_TRUE(user->save().ok());
    }

    // One activation at `where`: runs until the manager has stopped updating.
    std::shared_ptr<TQLocationManager> activateAt(media::Coordinate where) {
        // Time moves on first, so a save during this activation would leave a different updatedAt
        // from the one a test noted before.
        fnd::Clock::shared().advance(10);
        // The position must be in place before init(), which starts the updating.
        media::LocationServices::shared()->setCurrentCoordinate(where);
        auto manager = TQLocationManager::init();
        EXPECT_TRUE(runUntil([&] { return manager->location() && !manager->isUpdating(); }));
        return manager;
    }

    // Queries the service instead of using `user`, so a city set locally but never saved does not
    // pass.
    std::shared_ptr<backend::BackendObject> stored() {
        auto found = backend::BackendQuery::userQuery().getObjectWithId(user->objectId());
        EXPECT_TRUE(found.ok());
        return found.value;
    }
    std::optional<std::string> storedCity() {
        auto record = stored();
        // A record without the field gives nothing, which differs from a stored empty string.
        if (!record || !record->has("locationStr")) return std::nullopt;
        return record->getString("locationStr");
    }
    const std::optional<std::string>& shared() { return TQShareParam::shareInstance()->locationStr(); }

    std::shared_ptr<backend::BackendUser> user;
};

TEST_F(LocationTest, FirstFixInChinaSetsBothAndLaterCitiesOnlyTheUsers) {
    signInWithCity(std::nullopt);
    ASSERT_FALSE(shared());
    auto first = activateAt(kShanghai);
    EXPECT_EQ(storedCity(), "上海市");
    EXPECT_EQ(shared(), "上海市");
    EXPECT_EQ(first->location()->coordinate, kShanghai);

    activateAt(kBeijing);  // the next activation, in another Chinese city
    EXPECT_EQ(storedCity(), "北京市");
    EXPECT_EQ(TQCustomUser(user).locationStr(), "北京市");
    EXPECT_EQ(shared(), "上海市");
}

TEST_F(LocationTest, StoredCityKeepsTheSharedStringForTheRun) {
    signInWithCity("广州市");
    // No activation has run yet: the shared string already starts from the user's stored city, and
    // so the Shanghai fix below leaves it alone.
    EXPECT_EQ(shared(), "广州市");
    activateAt(kShanghai);
    EXPECT_EQ(storedCity(), "上海市");
    EXPECT_EQ(shared(), "广州市");
}

TEST_F(LocationTest, AbroadTheSharedStringIsTheCountryCode) {
    signInWithCity("上海市");
    activateAt(kTokyo);
    EXPECT_EQ(storedCity(), "东京");
    EXPECT_EQ(shared(), "JP");
    activateAt(kShanghai);  // back home: the shared string stays as the country code left it
    EXPECT_EQ(shared(), "JP");
}

TEST_F(LocationTest, SameCityIsNotSavedAgain) {
    signInWithCity("北京市");
    auto before = stored()->updatedAt();
    activateAt(kBeijing);
    EXPECT_EQ(stored()->updatedAt(), before);
    EXPECT_EQ(storedCity(), "北京市");
}

TEST_F(LocationTest, APlacemarkWithoutCityOrCountryKeepsThePreviousValues) {
    signInWithCity("上海市");
    auto before = stored()->updatedAt();
    activateAt(kOpenSea);
    EXPECT_EQ(storedCity(), "上海市");  // not erased, and not saved again
    EXPECT_EQ(stored()->updatedAt(), before);
    EXPECT_EQ(TQCustomUser(user).locationStr(), "上海市");
    EXPECT_EQ(shared(), "上海市");      // the same-city feed keeps its city

    activateAt(kTokyo);
    activateAt(kOpenSea);  // abroad too: the country code stays
    EXPECT_EQ(shared(), "JP");
    EXPECT_EQ(storedCity(), "东京");
}

TEST_F(LocationTest, WithoutAUserOnlyTheSharedStringChanges) {
    activateAt(kTokyo);
    EXPECT_EQ(shared(), "JP");
}

TEST_F(LocationTest, RefusedLocationWritesNothing) {
    signInWithCity("上海市");
    media::LocationServices::shared()->setAuthorizationAnswer(media::AuthorizationStatus::Denied);
    media::LocationServices::shared()->setCurrentCoordinate(kTokyo);
    auto manager = TQLocationManager::init();
    // A refusal brings no fix to wait for, so the loop runs for a fixed time. Tokyo is set as the
    // position because a leaked fix would show as "东京" and "JP".
    runFor(5);
    EXPECT_FALSE(manager->location());
    EXPECT_EQ(storedCity(), "上海市");
    EXPECT_EQ(shared(), "上海市");
}

}  // namespace
