/*
 * Carries out one blocking HTTP exchange on a fresh libcurl handle. perform turns the request into
 * handle options, then curl_easy_perform calls onBody and onHeader, which write through raw
 * pointers straight into the local response. The result code decides which half of the returned
 * pair is filled: the response with its status, or an error. The header list, the sink and the
 * request body are handed over as pointers, so they must stay alive and unmoved until the transfer
 * call returns.
 */
#include "platform/foundation/HttpTransfer.h"

#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace fnd {

namespace {

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Turns " text/html\r\n" into "text/html". The casts matter because isspace is undefined for
// negative values, which a plain char above 127 may have.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

struct BodySink {
    Data* body;
    size_t limit;  // 0: none
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t n = size * count;
    // With a limit of 100 and 90 bytes stored, a chunk of 20 is refused whole and the body stays
    // at 90. libcurl reports the short count as CURLE_WRITE_ERROR, which perform turns into the
    // length error.
    if (sink->limit && sink->body->size() + n > sink->limit) return 0;  // aborts the transfer
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

// Takes one header line per call. A repeated name keeps its last value, and a line without a
// colon, such as the blank one after the headers, is passed over but still counted as consumed, or
// libcurl would abort.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();  // a new response (after a redirect or a 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        (*headers)[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    return size * count;
}

int64_t urlErrorCode(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return url_error::kTimedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return url_error::kBadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION: return url_error::kCannotConnect;
        default: return url_error::kBadResponse;
    }
}

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::pair<std::optional<UrlResponse>, MaybeError> HttpTransfer::perform(const UrlRequest& request) {
    initLibrary();
    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    if (!curl) return {std::nullopt, Error(url_error::kBadResponse, kUrlErrorDomain, "cannot start a transfer")};
    CURL* c = curl.get();

    UrlResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListFree> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) return {std::nullopt, Error(url_error::kBadResponse, kUrlErrorDomain, "cannot build headers")};
        (void)headers.release();
        // Appending to a list that has entries returns the same head. Without the release above,
        // reset would free that list and keep a dangling pointer to it.
        headers.reset(grown);
    }
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        // A POST must not ask for "100 Continue": some servers never send it.
        curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    }

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (request.timeoutSeconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    BodySink sink{&response.body, request.maxBodyBytes};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // A plain GET needs no option, being libcurl's default. Setting POSTFIELDS makes the request a
    // POST, so PUT and other verbs are named through CUSTOMREQUEST, and a GET with a body gets its
    // verb put back below. A DELETE without a body skips the POSTFIELDS part.
    if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || !request.body.empty()) {
        if (request.method != "GET" && request.method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // libcurl does not copy these bytes. An empty vector may have a null data pointer, and
            // null would make libcurl ask its read callback for the body.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
            if (request.method == "GET") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
        }
    }

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_WRITE_ERROR && request.maxBodyBytes && response.body.size() <= request.maxBodyBytes)
        return {std::nullopt, Error(url_error::kDataLengthExceedsMaximum, kUrlErrorDomain, "response body too long")};
    if (rc != CURLE_OK) {
        std::string text = errorText[0] ? errorText : curl_easy_strerror(rc);
        return {std::nullopt, Error(urlErrorCode(rc), kUrlErrorDomain, text)};
    }
    // A 404 or 500 also arrives here with CURLE_OK, so callers must check the status themselves.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return {std::move(response), std::nullopt};
}

}  // namespace fnd
