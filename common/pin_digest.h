// The PIN's settings, shared by the programs: whether PasswordLock is on, and the stored form.
// SavedPassword holds libsodium's crypto_pwhash_str text (Argon2id with its own salt and limits)
// as REG_BINARY bytes. An older value of exactly four ASCII digits is still accepted and is
// replaced by a digest at the next save. Nothing here logs or keeps the PIN.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr size_t kPinDigits = 4;

// How PasswordLock reads. A fault never turns the PIN off: a value that is present but not a
// one-byte REG_BINARY 0 or 1, or a key or value that cannot be read, counts as on.
enum class PasswordLockReading { Off, On, Damaged };
PasswordLockReading ReadPasswordLock();
inline bool PasswordLockOn(PasswordLockReading reading) {
  return reading != PasswordLockReading::Off;
}

// The digest text of `pin` (the digits as ASCII); false when libsodium fails (out of memory).
bool MakePinDigest(const char* pin, size_t length, std::string* digest);
// `pin` matches the stored bytes: the digest's verification, or for the older form a
// constant-time comparison of the four digits.
bool VerifyPin(const BYTE* stored, size_t bytes, const char* pin, size_t length);
// The stored bytes are a digest this module can verify, or the older four digits.
bool IsValidStoredPin(const BYTE* stored, size_t bytes);
// The stored bytes are the older four digits, which the next save replaces by a digest.
bool IsLegacyPin(const BYTE* stored, size_t bytes);

// SavedPassword under the settings key; false when it is missing, of another type than
// REG_BINARY, or cannot be read.
bool ReadSavedPassword(std::vector<BYTE>* stored);
// Writes the digest of `pin` as SavedPassword; false when the digest or the write fails.
bool SavePinDigest(const char* pin, size_t length);
// SavedPassword is present and holds a valid stored PIN.
bool StoredPinReadable();
