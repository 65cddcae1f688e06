// This program's connection to its device's phoned (a Unix socket in the device folder). Opened at
// the first request; a program without a device (a plain unit test) simply has no connection.
#pragma once

#include <string>
#include <vector>

#include "platform/ipc/protocol.h"
#include "platform/ipc/wire.h"

namespace ipc {

std::string DeviceFolder();  // $VARNEL_DEVICE, else "device"
bool Connected();            // connects on first use; false when no phoned answers

// Sends a request and blocks until its reply arrives. False without a connection or when phoned
// hangs up first. Must not be called from an event handler.
bool Call(Request type, const Writer& payload, std::vector<uint8_t>* reply = nullptr);
// Sends a request that has no reply.
bool Send(Request type, const Writer& payload);

// Events from phoned run their handler on the connection's reader thread, in arrival order. A
// handler must be quick and must not make requests (it hands work to the owning thread).
using EventHandler = void (*)(Reader& payload);
void SetEventHandler(Event type, EventHandler handler);

uint32_t ProcessId();  // the device process id phoned gave this program (0 without a device)

// For test programs that connect with a chosen identity before anything else runs.
void SetIdentity(const std::u16string& device_path, const std::u16string& command_line);

}  // namespace ipc
