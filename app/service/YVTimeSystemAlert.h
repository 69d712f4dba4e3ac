#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Shows the clock's failure alert and reports the index of the button it was dismissed with.
// The clock holds one; the default shows a ui::AlertView.
class YVTimeSystemAlert {
public:
    using Dismissed = std::function<void(int64_t buttonIndex)>;
    virtual ~YVTimeSystemAlert() = default;
    virtual void show(const std::string& title, const std::string& message, const std::string& button,
                      Dismissed dismissed) = 0;

    // The alert the clock uses unless told otherwise.
    static std::shared_ptr<YVTimeSystemAlert> makeDefault();
};
