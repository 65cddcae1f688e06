// What Pocket Outlook's folders are known by across the device: the default folders, the
// patterns and importances their items keep, and the messages a folder's subscriber gets when
// another program changes it.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

enum OlDefaultFolders { olFolderCalendar = 9, olFolderContacts = 10, olFolderTasks = 13 };

enum OlRecurrenceType { olRecursDaily = 0, olRecursWeekly = 1, olRecursYearly = 5 };

enum OlImportance { olImportanceLow = 0, olImportanceNormal = 1, olImportanceHigh = 2 };

// PIMPR_FOLDERNOTIFICATIONS: which changes of a folder are posted to the log-on window.
#define PIMFOLDERNOTIFICATION_REMOTE 0x1u
#define PIMFOLDERNOTIFICATION_LOCAL 0x2u

namespace outlook {

// Posted for a change by another program: wParam the item's oid, lParam the folder.
constexpr UINT kItemCreatedRemote = 0x8000 + 261;
constexpr UINT kItemDeletedRemote = 0x8000 + 262;
constexpr UINT kItemChangedRemote = 0x8000 + 263;

// A task without a due date is due on 1 January 4501 (local FILETIME ticks).
constexpr uint64_t kNoDueDate = 915151392000000000ull;

}  // namespace outlook
