/*
 * Sends an operator command to a running server as JSON in a POST with the operator key, then
 * replays the out, err and exit of the answer as if the command had run here. A server that cannot
 * be reached and one that refuses give different messages, but both end in kFailed.
 */
#include "tools/backend/Remote.h"

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/HttpTransfer.h"
#include "platform/foundation/Settings.h"
#include "tools/backend/Commands.h"

namespace backendcli {

int remoteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // front() needs at least one word, so the caller must not pass an empty list.
    if (args.front() == "init" || args.front() == "sample") {
        err << "`" << args.front() << "` runs only on the server's machine (with --data_folder=DIR)\n";
        return kUsage;
    }
    auto settings = fnd::Settings::shared();
    std::string url = settings->get("backend_url");
    std::string key = settings->get("backend_operator_key");
    if (key.empty()) {
        err << "commands over the network need the server's operator key: --backend_operator_key=KEY\n";
        return kUsage;
    }
    while (url.ends_with("/")) url.pop_back();
    fnd::UrlRequest request;
    request.method = "POST";
    // Trailing slashes were removed above, so exactly one stands before the path.
    request.url = url + "/operator";
    request.headers["Authorization"] = "Bearer " + key;
    request.headers["Content-Type"] = "application/json";
    std::string body = backend::Json{{"args", args}}.dump();
    request.body.assign(body.begin(), body.end());
    request.timeoutSeconds = 300;
    auto [response, error] = fnd::HttpTransfer::perform(request);
    if (error) {
        err << "cannot reach the server at " << url << ": " << error->description << "\n";
        return kFailed;
    }
    auto answer = backend::Answer::fromJson(backend::Json::parse(response->bodyText(), nullptr, false));
    if (!answer.ok()) {
        err << "the server refused: error " << answer.code << ": " << answer.message << "\n";
        return kFailed;
    }
    out << answer.body.value("out", std::string());
    err << answer.body.value("err", std::string());
    auto exit = answer.body.find("exit");
    // An answer without a whole-number exit counts as failed, so an incomplete reply does not pass
    // for success.
    return exit != answer.body.end() && exit->is_number_integer() ? exit->get<int>() : kFailed;
}

}  // namespace backendcli
