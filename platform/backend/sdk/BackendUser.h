#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/sdk/BackendObject.h"

namespace backend {

class BackendUser;
using UserCallback = std::function<void(std::shared_ptr<BackendUser> user, fnd::MaybeError error)>;

// A user account, the record of class "_User". The password is write-only: it goes to the
// service at sign-up or save and never comes back. The signed-in user is the device's
// current user, kept on the device with its session token between runs.
class BackendUser : public BackendObject {
public:
    static std::string parseClassName() { return "_User"; }
    explicit BackendUser(std::shared_ptr<Client> client = nullptr);

    static std::shared_ptr<BackendUser> user(std::shared_ptr<Client> client = nullptr) {
        return std::make_shared<BackendUser>(std::move(client));
    }
    static std::shared_ptr<BackendUser> currentUser(std::shared_ptr<Client> client = nullptr);

    std::string username() const { return getString("username"); }
    void setUsername(const std::string& name) { set("username", name); }
    void setPassword(const std::string& password) { set("password", password); }
    std::string mobilePhoneNumber() const { return getString("mobilePhoneNumber"); }
    void setMobilePhoneNumber(const std::string& number) { set("mobilePhoneNumber", number); }
    bool mobilePhoneVerified() const { return getBool("mobilePhoneVerified"); }
    bool isAuthenticated() const;  // this record is the device's signed-in user

    // Creates the account and signs it in; a taken user name fails with 202.
    Result<bool> signUp();
    void signUpInBackground(BoolCallback callback = {});

    static Result<std::shared_ptr<BackendUser>> logIn(const std::string& username, const std::string& password,
                                                      std::shared_ptr<Client> client = nullptr);
    static void logInInBackground(const std::string& username, const std::string& password, UserCallback callback,
                                  std::shared_ptr<Client> client = nullptr);
    // 211: no account has the number; 210: wrong password.
    static Result<std::shared_ptr<BackendUser>> logInWithMobilePhoneNumber(const std::string& number,
                                                                           const std::string& password,
                                                                           std::shared_ptr<Client> client = nullptr);
    static void logInWithMobilePhoneNumberInBackground(const std::string& number, const std::string& password,
                                                       UserCallback callback, std::shared_ptr<Client> client = nullptr);
    static void logOut(std::shared_ptr<Client> client = nullptr);

    // SMS codes (six digits, valid ten minutes). A code is checked together with the number
    // this device last asked a code of that kind for; it is void after five wrong tries.
    static void requestPasswordResetWithPhoneNumber(const std::string& number, BoolCallback callback,
                                                    std::shared_ptr<Client> client = nullptr);
    // Sets a new password; does not sign in.
    static void resetPasswordWithSmsCode(const std::string& code, const std::string& newPassword,
                                         BoolCallback callback, std::shared_ptr<Client> client = nullptr);
    static void requestMobilePhoneVerify(const std::string& number, BoolCallback callback,
                                         std::shared_ptr<Client> client = nullptr);
    // Marks the phone of the code's account as verified (and the current user when it is that account).
    static void verifyMobilePhone(const std::string& code, BoolCallback callback,
                                  std::shared_ptr<Client> client = nullptr);

private:
    void erasePassword();
};

}  // namespace backend
