// The message stores in the phone's database: the "SMS" and "MMS" stores and one store an e-mail
// account, each with the messages of its receive folder. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/protocol.h"

namespace msgstore {

struct Store {
  uint32_t id = 0;
  std::u16string name;
  ipc::MessageKind kind = ipc::MessageKind::Sms;
};

struct Message {
  uint32_t id = 0;
  uint32_t store = 0;
  std::u16string sender_name;
  std::u16string sender_address;
  std::u16string subject;
  uint64_t delivered = 0;  // FILETIME, UTC
  uint32_t flags = 0;      // MSGFLAG_*
};

bool Open();  // false when the database cannot hold the stores

std::vector<Store> Stores();  // in the order they were made
std::optional<Store> FindStore(uint32_t id);
// The store of that exact name, made with `kind` when there is none; 0 when it cannot be made.
uint32_t StoreNamed(const std::u16string& name, ipc::MessageKind kind);

uint32_t Add(const Message& message);          // its id; 0 on failure
std::vector<Message> InStore(uint32_t store);  // in the order they arrived
std::optional<Message> Find(uint32_t id);
bool SetFlags(uint32_t id, uint32_t flags);

// Unread messages (MSGFLAG_READ clear) of the stores of a kind, less those of the store named
// `except` (no store is left out when it is empty).
uint32_t UnreadCount(ipc::MessageKind kind, const std::u16string& except = u"");
std::vector<Message> Unread(ipc::MessageKind kind);  // All: every store

}  // namespace msgstore
