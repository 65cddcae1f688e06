// What an item of Pocket Outlook holds in the program: phoned's record of it, read once when the
// item was made. Internal to platform/outlook/.
#pragma once

#include <optional>
#include <string>

#include "platform/ipc/protocol.h"
#include "platform/outlook/outlook.h"

namespace outlook {

struct ItemData {
  ipc::Contact contact;
  uint32_t folder = 0;  // a folder's item: olFolderCalendar or olFolderTasks
  LONG window = 0;      // the log-on window it subscribes
};

// The item's text property, if it has it.
std::optional<std::u16string> TextProperty(const ItemData& item, CEPROPID id);

}  // namespace outlook
