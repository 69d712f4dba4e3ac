/*
 * Turns a path and a parameter dictionary into a form-encoded request and runs it as an
 * XHOperationNetworkKit operation. The three verb methods differ only in the address and method
 * name they pass to run(), which builds the request, attaches the handlers and starts it. Nothing
 * is kept between calls: the base address and the body limit are read from the settings for each
 * request.
 */
#include "app/spare/XHHTTPClient.h"

#include "app/spare/XHURLEncoding.h"
#include "platform/foundation/Settings.h"

namespace {

// A value's text form: strings as they are, anything else as its JSON text.
std::string textForm(const fnd::Value& value) { return value.isString() ? value.asString() : value.toJsonString(); }

void run(const std::string& url, const std::string& method, const fnd::Dictionary& parameters,
         XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
         XHOperationNetworkKit::FailureHandler failureHandler) {
    auto op = XHOperationNetworkKit::initWithRequest(XHHTTPClient::requestWithURLString(url, method, parameters),
                                                     std::move(jsonSuccessHandler), std::move(failureHandler));
    // The local pointer ends with this function; the operation lives on because startRequest()
    // queues a closure that owns it.
    op->startRequest();
}

}  // namespace

std::string XHHTTPClient::baseAddress() { return fnd::Settings::shared()->get(kBaseUrlSetting); }

size_t XHHTTPClient::maxBodyBytes() {
    double configured =
        fnd::Settings::shared()->getDouble(kMaxBodyBytesSetting, static_cast<double>(kDefaultMaxBodyBytes));
    // Zero, negative and fractional settings below 1 fall back to the default, so a bad setting
    // can't make the limit zero.
    return configured >= 1 ? static_cast<size_t>(configured) : kDefaultMaxBodyBytes;
}

std::string XHHTTPClient::formBody(const fnd::Dictionary& parameters) {
    std::string body;
    for (const auto& [key, value] : parameters) {
        // The separator goes in from the second pair on: a=1 and b=2 give "a=1&b=2", and an empty
        // dictionary gives an empty body.
        if (!body.empty()) body += "&";
        body += XHURLEncoding::urlEncodedUTF8String(key) + "=" + XHURLEncoding::urlEncodedUTF8String(textForm(value));
    }
    return body;
}

fnd::UrlRequest XHHTTPClient::requestWithURLString(const std::string& url, const std::string& method,
                                                   const fnd::Dictionary& parameters) {
    fnd::UrlRequest request;
    request.url = url;
    request.method = method;
    request.timeoutSeconds = kTimeoutSeconds;
    request.maxBodyBytes = maxBodyBytes();
    std::string body = formBody(parameters);
    request.body.assign(body.begin(), body.end());
    return request;
}

void XHHTTPClient::GETPath(const std::string& path, const fnd::Dictionary& parameters,
                           XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                           XHOperationNetworkKit::FailureHandler failureHandler) {
    // Plain joining adds no slash, so either the base address or the path must bring it.
    run(baseAddress() + path, "GET", parameters, std::move(jsonSuccessHandler), std::move(failureHandler));
}

void XHHTTPClient::POSTPath(const std::string& path, const fnd::Dictionary& parameters,
                            XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                            XHOperationNetworkKit::FailureHandler failureHandler) {
    run(baseAddress() + path, "POST", parameters, std::move(jsonSuccessHandler), std::move(failureHandler));
}

void XHHTTPClient::DELETEPath(const std::string& path, const fnd::Dictionary& parameters,
                              XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                              XHOperationNetworkKit::FailureHandler failureHandler) {
    run(path, "POST", parameters, std::move(jsonSuccessHandler), std::move(failureHandler));
}
