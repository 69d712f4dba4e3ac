#pragma once

#include <string>

#include "app/spare/XHOperationNetworkKit.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/Value.h"

// A small client of a JSON web service. Parameters travel form-encoded in the body (also for
// GET); results arrive in the handlers on the main queue. The base address is the setting
// "spare_http_base_url"; a path is appended to it unchanged. A response body longer than the
// setting "spare_http_max_body_bytes" (default 16 MB) fails the request with an error.
class XHHTTPClient {
public:
    static constexpr const char* kBaseUrlSetting = "spare_http_base_url";
    static constexpr const char* kMaxBodyBytesSetting = "spare_http_max_body_bytes";
    static constexpr size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr double kTimeoutSeconds = 30;

    static void GETPath(const std::string& path, const fnd::Dictionary& parameters,
                        XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                        XHOperationNetworkKit::FailureHandler failureHandler);
    static void POSTPath(const std::string& path, const fnd::Dictionary& parameters,
                         XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                         XHOperationNetworkKit::FailureHandler failureHandler);
    // Sent as "POST" to the path itself (a full address), without the base address.
    static void DELETEPath(const std::string& path, const fnd::Dictionary& parameters,
                           XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                           XHOperationNetworkKit::FailureHandler failureHandler);

    static fnd::UrlRequest requestWithURLString(const std::string& url, const std::string& method,
                                                const fnd::Dictionary& parameters);
    static std::string baseAddress();
    static size_t maxBodyBytes();
    // The form body: key=value pairs joined by "&", each side percent-encoded, in the
    // dictionary's order.
    static std::string formBody(const fnd::Dictionary& parameters);
};
