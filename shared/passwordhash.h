#pragma once

#include <QString>

// The stored form of a user's password: "$pbkdf2$" + salt + "$" + hash, where the salt is 12
// random bytes and the hash 18 bytes of PBKDF2-HMAC-SHA256 with 600 000 iterations, both in
// unpadded base64 (49 characters in all, within the 50 of the users table). A stored value
// that is not in this form is a password kept as typed and is compared as text.
namespace PasswordHash {

inline constexpr int kIterations = 600000;
inline constexpr int kSaltBytes = 12;
inline constexpr int kHashBytes = 18;

QString hash(const QString& password);
bool isHashForm(const QString& stored);
bool verify(const QString& password, const QString& stored);

} // namespace PasswordHash
