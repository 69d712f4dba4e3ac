#include "app/service/TQLocationManager.h"

#include "app/model/TQCustomUser.h"
#include "app/service/TQShareParam.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kChina = "CN";
}  // namespace

std::shared_ptr<TQLocationManager> TQLocationManager::init() {
    auto made = std::make_shared<TQLocationManager>();
    made->start();
    return made;
}

TQLocationManager::~TQLocationManager() {
    if (manager_) manager_->stopUpdatingLocation();
}

void TQLocationManager::start() {
    manager_ = std::make_shared<media::LocationManager>();
    manager_->setDelegate(weak_from_this());
    manager_->setDesiredAccuracy(media::kLocationAccuracyBest);
    manager_->setDistanceFilter(media::kDistanceFilterNone);
    // Every supported system needs the when-in-use question before the first fix.
    manager_->requestWhenInUseAuthorization();
    manager_->startUpdatingLocation();
}

void TQLocationManager::didUpdateToLocation(media::LocationManager&, const media::Location& newLocation,
                                            const media::Location&) {
    location_ = newLocation;
    auto geocoder = std::make_shared<media::Geocoder>();
    std::weak_ptr<TQLocationManager> weak = weak_from_this();
    // The geocoder rides along with its own request.
    geocoder->reverseGeocodeLocation(newLocation, [weak, geocoder](std::vector<media::Placemark> placemarks,
                                                                   fnd::MaybeError) {
        if (auto self = weak.lock()) self->placemarksFound(placemarks);
    });
}

void TQLocationManager::placemarksFound(const std::vector<media::Placemark>& placemarks) {
    // No placemark: updates go on, and the next location tries again.
    if (placemarks.empty()) return;
    const media::Placemark& place = placemarks.front();
    const std::optional<std::string>& country = place.ISOcountryCode();
    const std::optional<std::string>& city = place.locality();
    fnd::Log::line("当前位置：" + city.value_or("(null)"));

    // A placemark that lacks the city or the country code says nothing about them: the
    // stored city and the shared string keep their values rather than being erased.
    bool hasCity = city && !city->empty();
    bool hasCountry = country && !country->empty();
    if (auto user = TQCustomUser::current(); user && hasCity) {
        if (user->locationStr() != city) {
            user->setLocationStr(city);
            // Blocking save on the main thread; a failure keeps the new city in memory only.
            user->record()->save();
        }
    }

    auto param = TQShareParam::shareInstance();
    if (country == kChina) {
        // Inside China the first place of the run (or the stored one) stays.
        if (!param->locationStr() && hasCity) param->setLocationStr(city);
    } else if (hasCountry) {
        param->setLocationStr(country);
    }
    if (manager_) manager_->stopUpdatingLocation();
}
