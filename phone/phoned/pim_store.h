// The phone's own data that outlives a boot, in pim.db of the device folder (SQLite, owned by
// phoned): the contacts, the call log and the SIM card's phone book. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pim {

bool Open(const std::string& path);

struct Contact {
  uint32_t oid = 0;
  std::u16string file_as;
  std::u16string mobile;  // the contact's phone number
  std::u16string email;
  uint32_t picture_bytes = 0;
};

uint32_t AddContact(const Contact& contact, const std::vector<uint8_t>& picture);  // its oid
std::vector<Contact> Contacts();  // in the order they were added
std::optional<Contact> FindContact(uint32_t oid);
std::vector<uint8_t> ContactPicture(uint32_t oid);

struct CallRecord {
  uint64_t start = 0;  // FILETIME, UTC
  uint64_t end = 0;
  uint32_t flags = 0;  // CALLLOG_*
  std::u16string number;
  std::u16string name;
  std::u16string number_tag;
};

constexpr size_t kCallLogEntries = 200;  // older calls leave the log
void AddCall(const CallRecord& call);
std::vector<CallRecord> CallLog();  // newest first

constexpr uint32_t kSimEntries = 250;
// Entries 1..kSimEntries; false for an index outside them.
bool StoreSimEntry(uint32_t index, const std::u16string& number, const std::u16string& name);
struct SimEntry {
  std::u16string number;
  std::u16string name;
};
std::optional<SimEntry> FindSimEntry(uint32_t index);
uint32_t SimEntriesUsed();
uint32_t FirstFreeSimEntry();  // 0 when the card is full

}  // namespace pim
