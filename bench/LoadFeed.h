#pragma once

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/Service.h"

namespace benchload {

// The feed the served load reads and likes: `count` posts by one maker a minute apart (a tenth
// deleted, a fifth shapeshifted, in five cities), written in one transaction and analysed.
// Answers the ids of every thousandth post.
inline std::vector<std::string> fillFeed(backend::Service& service, int count, const std::string& makerId) {
    static const char* cities[] = {"北京", "上海", "广州", "深圳", "杭州"};
    std::vector<std::string> ids;
    std::lock_guard lock(service.lock());
    backend::Transaction tx(service.db());
    std::mt19937 random(42);
    const double start = 1449993600.0 - count * 60.0;
    for (int i = 0; i < count; ++i) {
        backend::Json doc{{"activityContent", "今天天气不错 #" + std::to_string(i)},
                          {"isDel", random() % 10 == 0 ? 1 : 0},
                          {"isSpecial", random() % 5 == 0 ? 1 : 0},
                          {"creatorGender", int(random() % 2)},
                          {"creatorLocation", cities[random() % 5]},
                          {"likes", backend::Json::array()},
                          {"likeNum", 0},
                          // Every post names its maker; this one no device signs in as.
                          {"creator", backend::Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", makerId}}}};
        auto made = service.records().create("TQActivity", doc, start + i * 60.0);
        if (made.error) std::abort();
        if (i % 1000 == 0) ids.push_back(made.value.objectId);
    }
    if (tx.commit()) std::abort();
    service.db().exec("ANALYZE");
    return ids;
}

}  // namespace benchload
