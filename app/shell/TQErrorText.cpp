/*
 * Turns a failed call's error into the text a screen shows. The error's domain decides first; only
 * a backend error goes on to a search by code through a constant table, and a code without a row
 * gets the generic text. A call changes no state, so it can be repeated freely.
 */
#include "app/shell/TQErrorText.h"

#include <cstdint>
#include <utility>

#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace tq {

namespace {

struct CodeText {
    int64_t code;
    const char* text;
};

namespace errc = backend::errc;

// The entry screens' own texts for 210, 211 and 214 stay the same wherever the code comes.
constexpr CodeText kBackendTexts[] = {
    {errc::kInternal, "服务器出错，请稍后再试"},
    {errc::kConnectionFailed, kNetworkErrorText},
    {backend::ImClient::kErrorConnectionLost, kNetworkErrorText},
    {errc::kObjectNotFound, "内容不存在或已被删除"},
    {errc::kObjectTooLarge, "内容太长"},
    {errc::kOperationForbidden, "没有权限进行此操作"},
    {errc::kScriptFailed, "服务器出错，请稍后再试"},
    {errc::kUsernameMissing, "账号信息不完整"},
    {errc::kPasswordMissing, "请输入密码"},
    {errc::kUsernameTaken, "这台设备已有账号"},
    {errc::kSessionMissing, "请先登录"},
    {errc::kInvalidSession, "登录已失效，请重新登录"},
    {errc::kUsernamePasswordMismatch, "密码错误"},
    {errc::kUserMobilePhoneNotFound, "手机号未注册"},
    {errc::kUserMobilePhoneMissing, "请输入手机号"},
    {errc::kMobilePhoneTaken, "手机号已被使用"},
    {errc::kTooManyFailedLogins, "尝试次数过多，请稍后再试"},
    {errc::kTooManySmsRequests, "操作太频繁，请稍后再试"},
    {errc::kTooManySignUps, "操作太频繁，请稍后再试"},
    {errc::kTooManyNumberProbes, "操作太频繁，请稍后再试"},
    {errc::kTooManyInstallations, "操作太频繁，请稍后再试"},
    {errc::kUploadQuotaExceeded, "上传太多，请稍后再试"},
    {errc::kInvalidSmsCode, "验证码错误"},
};

}  // namespace

std::string errorText(const fnd::Error& error) {
    if (error.domain == fnd::kUrlErrorDomain) return kNetworkErrorText;
    // Codes have meaning only within their domain: a number from elsewhere that happens to equal a
    // row's code must not pick up that row's text.
    if (error.domain != backend::kBackendErrorDomain) return kGenericErrorText;
    // The first matching row wins, so a second row for the same code would have no effect.
    for (const auto& [code, text] : kBackendTexts)
        if (code == error.code) return text;
    return kGenericErrorText;
}

}  // namespace tq
