/*
 * Turns a PIN into an Argon2id text, keeps it in the registry and checks entered PINs against it.
 * SavePinDigest hashes through MakePinDigest and then writes the value. For a check,
 * ReadSavedPassword supplies the bytes and VerifyPin chooses between the digest and the older four
 * digits. ReadPasswordLock separately tells whether the lock is on.
 */
#include "common/pin_digest.h"

#include <sodium.h>

#include <cstring>

#include "common/settings_store_values.h"

namespace {

// Modest limits: a phone checks a PIN in about a tenth of a second.
constexpr unsigned long long PinOpsLimit = 2;
// 8 MiB. The digest text carries its own limits, so changing these affects new digests only and
// stored ones still verify.
constexpr size_t PinMemLimit = 8u << 20;
constexpr const char* DigestPrefix = "$argon2id$";

bool SodiumReady() {
  // Initialises libsodium once per process and remembers the outcome, a failure included.
  // sodium_init returns 1 when it was already initialised, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

bool MakePinDigest(const char* pin, size_t length, std::string* digest) {
  if (!SodiumReady()) return false;
  char text[crypto_pwhash_STRBYTES];
  // A fresh random salt goes into each call, so the same PIN gives a different text every time;
  // digests can't be compared with each other.
  if (crypto_pwhash_str_alg(text, pin, length, PinOpsLimit, PinMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  digest->assign(text);
  sodium_memzero(text, sizeof(text));
  return true;
}

bool IsLegacyPin(const BYTE* stored, size_t bytes) {
  if (bytes != kPinDigits) return false;
  for (size_t i = 0; i < bytes; ++i)
    if (stored[i] < '0' || stored[i] > '9') return false;
  return true;
}

bool IsValidStoredPin(const BYTE* stored, size_t bytes) {
  if (IsLegacyPin(stored, bytes)) return true;
  size_t prefix = strlen(DigestPrefix);
  // Keeps at least one byte free for the terminator that VerifyPin needs.
  if (bytes <= prefix || bytes >= crypto_pwhash_STRBYTES) return false;
  if (memcmp(stored, DigestPrefix, prefix) != 0) return false;
  // A NUL inside would make libsodium see a shorter text than the one stored. This checks only the
  // form; a malformed digest fails later, in verification.
  return memchr(stored, 0, bytes) == nullptr;
}

bool VerifyPin(const BYTE* stored, size_t bytes, const char* pin, size_t length) {
  if (IsLegacyPin(stored, bytes)) {
    // The comparison reads four bytes of pin, so the length must be settled first.
    if (length != kPinDigits) return false;
    return sodium_memcmp(stored, pin, kPinDigits) == 0;
  }
  if (!IsValidStoredPin(stored, bytes) || !SodiumReady()) return false;
  // The stored bytes carry no terminator; the zero fill supplies it.
  char text[crypto_pwhash_STRBYTES] = {};
  memcpy(text, stored, bytes);
  return crypto_pwhash_str_verify(text, pin, length) == 0;
}

PasswordLockReading ReadPasswordLock() {
  HKEY key = nullptr;
  LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return PasswordLockReading::Off;
  if (opened != ERROR_SUCCESS) return PasswordLockReading::Damaged;
  BYTE data[4] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(data);
  LONG read = RegQueryValueEx(key, u"PasswordLock", nullptr, &type, data, &bytes);
  RegCloseKey(key);
  if (read == ERROR_FILE_NOT_FOUND) return PasswordLockReading::Off;
  // A DWORD 1 set by hand, for instance, has the wrong type and size and reads as Damaged, which
  // counts as on.
  if (read != ERROR_SUCCESS || type != REG_BINARY || bytes != 1 || data[0] > 1)
    return PasswordLockReading::Damaged;
  return data[0] ? PasswordLockReading::On : PasswordLockReading::Off;
}

bool ReadSavedPassword(std::vector<BYTE>* stored) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  DWORD size = 0, type = 0;
  bool read = false;
  // The store's type only: the same bytes under another type are not a stored PIN.
  if (RegQueryValueEx(key, u"SavedPassword", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size > 0 && size < crypto_pwhash_STRBYTES) {
    stored->resize(size);
    // The value may change between the two queries: a longer one fails the call, a shorter one
    // fails the size comparison.
    read = RegQueryValueEx(key, u"SavedPassword", nullptr, nullptr, stored->data(), &size) ==
               ERROR_SUCCESS &&
           size == stored->size();
  }
  RegCloseKey(key);
  return read;
}

bool SavePinDigest(const char* pin, size_t length) {
  std::string digest;
  // Hashing comes before the key is touched, so a failure here leaves the earlier PIN in place.
  if (!MakePinDigest(pin, length, &digest)) return false;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS)
    return false;
  // The size leaves out the terminator, as IsValidStoredPin refuses a NUL.
  bool written = RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(digest.data()),
                               DWORD(digest.size())) == ERROR_SUCCESS;
  RegFlushKey(key);
  RegCloseKey(key);
  return written;
}

bool StoredPinReadable() {
  std::vector<BYTE> stored;
  return ReadSavedPassword(&stored) && IsValidStoredPin(stored.data(), stored.size());
}
