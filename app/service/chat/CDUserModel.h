/*
 * Read-only view of a user through which chat code can show someone without depending on the
 * concrete record class. Text comes back by reference, so an implementation must return strings
 * that outlive the call, such as members, and not temporaries.
 */
#pragma once

#include <cstdint>
#include <string>

// What the chat shows of a user. Missing text reads empty.
class CDUserModel {
public:
    // Virtual so that deleting an implementation through a CDUserModel pointer runs its own
    // destructor.
    virtual ~CDUserModel() = default;
    virtual const std::string& userId() const = 0;
    virtual const std::string& avatarUrl() const = 0;
    virtual const std::string& cardAvatarStr() const = 0;
    virtual const std::string& username() const = 0;
    virtual const std::string& nickname() const = 0;
    virtual int64_t gender() const = 0;
    virtual const std::string& locationStr() const = 0;
    virtual int64_t cardNo() const = 0;
    virtual const std::string& cardNumber() const = 0;
    virtual const std::string& userTitle() const = 0;
    virtual const std::string& avatarTag() const = 0;
    virtual const std::string& avatarTagEndDate() const = 0;
    virtual const std::string& userTitleEndDate() const = 0;
    virtual const std::string& autoMessageEndDate() const = 0;
};
