// The phone command: the one interface to a device for people, scripts and tests. Each family of
// subcommands lives in its own file and is listed in main.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ipc/client.h"

namespace cli {

using Args = std::vector<std::string>;

std::string DeviceFolder();  // absolute
std::string BuildDir();      // the build the phone command belongs to
bool ConnectAsTool();        // connects to the device's phoned; prints an error when it is down
int Fail(const std::string& message);  // prints "phone: message" to stderr, returns 1
// A device error code in words: "error 1013 (ERROR_CANTWRITE: the registry cannot be written)".
std::string ErrorText(DWORD error);
int PrintJson(ipc::Request request);    // runs a request whose reply is one JSON string, prints it

// Option helpers: "--name VALUE" anywhere in args; removes what they read.
bool TakeFlag(Args& args, const std::string& name);
bool TakeOption(Args& args, const std::string& name, std::string* value);

int Boot(Args args);
int Halt(Args args);
int Reset(Args args);
int Trace(Args args);
int Wait(Args args);
int Clock(Args args);
int Install(Args args);
int Run(Args args);
int Reg(Args args);
int Windows(Args args);
int Box(Args args);
int Key(Args args);
int Tap(Args args);
int Drag(Args args);
int Power(Args args);
int Battery(Args args);
int Shot(Args args);
int Rotate(Args args);
int LoseSurfaces(Args args);
int Notifications(Args args);
int View(Args args);

}  // namespace cli
