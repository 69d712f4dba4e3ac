#pragma once

#include <memory>
#include <string>

#include "platform/kinds/fetch/RemoteFetcher.h"
#include "platform/kinds/image/PictureFolder.h"

// Chat attachments and avatars come from the backend's own file store only: a URL that names
// any other place is never fetched, so a stranger's message cannot make this device fetch
// from a host of his choosing (and learn when it is read) or fill it with what he serves.
class CDFileUrls {
public:
    // The backend's file URLs begin with this: the base URL the SDK's client speaks to (the
    // embedded service's, or the served backend's) followed by "/files/".
    static std::string filesPrefix();
    // Whether the URL names a file of that store (and nothing that could read as more).
    static bool isBackendFileUrl(const std::string& url);
    // The one remote fetcher, with this filter on it and pictureFolder() as the folder it keeps
    // pictures in: every fetch of the app goes through it.
    static std::shared_ptr<kinds::RemoteFetcher> fetcher();
    // The app's one folder of downloaded pictures, whoever asked for them: the chat kit's
    // shared picture cache's (Caches/<MD5 of its identifier "XHCacheManager">).
    static std::shared_ptr<kinds::PictureFolder> pictureFolder();
};
