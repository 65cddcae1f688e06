// Named events and mutexes shared by every program of the device. Each program keeps its own
// object and mirrors the state phoned broadcasts; phoned keeps the names, who holds them, and an
// event's state.
#pragma once

#include <string>

namespace named {

// Sets a named event from the device itself (the notification database), as SetEvent would.
// False when no program holds an event of that name.
bool SetEvent(const std::u16string& name);

}  // namespace named
