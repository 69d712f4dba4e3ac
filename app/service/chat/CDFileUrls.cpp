/*
 * Decides which URLs the app may fetch and where the downloaded pictures go. The prefix comes from
 * the default client's transport at each call, so the check follows the server in use. fetcher()
 * puts that check and the picture folder on the shared fetcher and cache before handing it out.
 */
#include "app/service/chat/CDFileUrls.h"

#include <algorithm>

#include "platform/backend/sdk/Client.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/kinds/image/ImageCache.h"

namespace {
struct PictureFolderOfTheApp {
    // The singleton keeps this pointer, so fetcher() can compare folders by identity.
    std::shared_ptr<kinds::PictureFolder> folder = std::make_shared<kinds::PictureFolder>(
        fnd::paths::caches() + "/" + kinds::PictureFolder::nameOf("XHCacheManager").value_or(""));
};
}  // namespace

std::string CDFileUrls::filesPrefix() {
    auto client = backend::Client::defaultClient();
    auto transport = client ? client->transport() : nullptr;
    std::string base = transport ? transport->baseUrl() : std::string();
    // Without a base there is no prefix, and isBackendFileUrl then refuses every URL.
    if (base.empty()) return {};
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/files/";
}

bool CDFileUrls::isBackendFileUrl(const std::string& url) {
    const std::string prefix = filesPrefix();
    // A bare prefix is refused too: a file name must follow.
    if (prefix.empty() || url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return false;
    // Spaces, control characters and backslashes have no place in the URLs the store makes.
    return std::none_of(url.begin() + static_cast<std::ptrdiff_t>(prefix.size()), url.end(), [](char c) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character.
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '\\';
    });
}

std::shared_ptr<kinds::RemoteFetcher> CDFileUrls::fetcher() {
    auto fetcher = kinds::RemoteFetcher::shared();
    if (!fetcher->hasUrlFilter()) fetcher->setUrlFilter(isBackendFileUrl);
    auto pictures = kinds::ImageCache::shared();
    if (auto folder = pictureFolder(); pictures->folder() != folder) pictures->setFolder(folder);
    return fetcher;
}

std::shared_ptr<kinds::PictureFolder> CDFileUrls::pictureFolder() {
    return fnd::Singletons::shared<PictureFolderOfTheApp>()->folder;
}
