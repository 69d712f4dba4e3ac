// The one table from a failed backend call to what the Chinese screens say: the service's
// codes the screens meet, network failures, and anything else as a generic text. The service's
// own description never shows.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/TQErrorText.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace {

// One row of the table. The name becomes part of the generated test's name, so it has to be unique
// and made of letters, digits or underscores, as gtest requires. The text is compared with the
// whole result.
struct ErrorCase {
    const char* name;
    fnd::Error error;
    const char* text;
};
// gtest finds this overload through the namespace of ErrorCase, so it must stay beside the struct.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// The English description is a marker: the test searches the result for it, so a fallback that
// passed the description through would be caught.
fnd::Error service(int64_t code) { return fnd::Error(code, backend::kBackendErrorDomain, "the service's English text"); }
fnd::Error network(int64_t code) { return fnd::Error(code, fnd::kUrlErrorDomain, "The backend service cannot be reached."); }

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};

// Two checks on one result: it equals the expected text, and the error's own description is
// nowhere in it.
TEST_P(ErrorText, IsTheScreensChineseText) {
    const auto& c = GetParam();
    std::string text = tq::errorText(c.error);
    EXPECT_EQ(text, c.text);
    // An empty string is found at position 0 of any text, so without this guard the NoDescription
    // row would fail whatever the result was.
    if (!c.error.description.empty()) {
        EXPECT_EQ(text.find(c.error.description), std::string::npos);
    }
}

namespace errc = backend::errc;

// Code and domain decide together. The username and password mismatch code gives "密码错误" in the
// service's domain but the generic text in "SomeDomain". Code 5 from the service shares the text
// of the network failures, while 99999 and -5 fall through to the generic one.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    ::testing::Values(
        ErrorCase{"NotConnected", network(fnd::url_error::kNotConnected), "网络连接失败，请稍后再试"},
        ErrorCase{"TimedOut", network(fnd::url_error::kTimedOut), "网络连接失败，请稍后再试"},
        ErrorCase{"MessagingLost", service(5), "网络连接失败，请稍后再试"},
        ErrorCase{"CannotConnect", network(fnd::url_error::kCannotConnect), "网络连接失败，请稍后再试"},
        ErrorCase{"ConnectionFailed", service(errc::kConnectionFailed), "网络连接失败，请稍后再试"},
        ErrorCase{"WrongPassword", service(errc::kUsernamePasswordMismatch), "密码错误"},
        ErrorCase{"NumberNotRegistered", service(errc::kUserMobilePhoneNotFound), "手机号未注册"},
        ErrorCase{"NumberTaken", service(errc::kMobilePhoneTaken), "手机号已被使用"},
        ErrorCase{"NumberMissing", service(errc::kUserMobilePhoneMissing), "请输入手机号"},
        ErrorCase{"UsernameTaken", service(errc::kUsernameTaken), "这台设备已有账号"},
        ErrorCase{"PasswordMissing", service(errc::kPasswordMissing), "请输入密码"},
        ErrorCase{"TooManySms", service(errc::kTooManySmsRequests), "操作太频繁，请稍后再试"},
        ErrorCase{"TooManySignUps", service(errc::kTooManySignUps), "操作太频繁，请稍后再试"},
        ErrorCase{"TooManyNumberProbes", service(errc::kTooManyNumberProbes), "操作太频繁，请稍后再试"},
        ErrorCase{"TooManyInstallations", service(errc::kTooManyInstallations), "操作太频繁，请稍后再试"},
        ErrorCase{"UploadQuotaExceeded", service(errc::kUploadQuotaExceeded), "上传太多，请稍后再试"},
        ErrorCase{"TooManyWrongPasswords", service(errc::kTooManyFailedLogins), "尝试次数过多，请稍后再试"},
        ErrorCase{"WrongSmsCode", service(errc::kInvalidSmsCode), "验证码错误"},
        ErrorCase{"SessionEnded", service(errc::kInvalidSession), "登录已失效，请重新登录"},
        ErrorCase{"NotSignedIn", service(errc::kSessionMissing), "请先登录"},
        ErrorCase{"TooLarge", service(errc::kObjectTooLarge), "内容太长"},
        ErrorCase{"Forbidden", service(errc::kOperationForbidden), "没有权限进行此操作"},
        ErrorCase{"NotFound", service(errc::kObjectNotFound), "内容不存在或已被删除"},
        ErrorCase{"Internal", service(errc::kInternal), "服务器出错，请稍后再试"},
        ErrorCase{"UnknownCode", service(99999), "操作失败，请稍后再试"},
        ErrorCase{"NegativeCode", service(-5), "操作失败，请稍后再试"},
        // A known number in another domain is not the service's code.
        ErrorCase{"OtherDomain", fnd::Error(errc::kUsernamePasswordMismatch, "SomeDomain", "mismatch"),
                  "操作失败，请稍后再试"},
        ErrorCase{"NoDescription", fnd::Error(0, "", ""), "操作失败，请稍后再试"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
