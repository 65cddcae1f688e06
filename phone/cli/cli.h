// The phone command: the one interface to a device for people, scripts and tests. Each family of
// subcommands lives in its own file and is listed in main.cpp.
#pragma once

#include <cstdio>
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
int Failed(uint32_t error);  // 0 for none; else prints what went wrong and returns 1

// Runs a request as the phone command: 0 when it was done, else 1 after saying why.
template <class R>
int Ask(const typename R::Args& request, typename R::Reply* reply = nullptr) {
  if (!ConnectAsTool()) return 1;
  typename R::Reply got = ipc::Call<R>(request);
  if (reply) *reply = got;
  return Failed(got.error);
}

// Runs a request whose reply is one JSON text, and prints it.
template <class R>
int PrintJson() {
  typename R::Reply reply;
  if (int rc = Ask<R>({}, &reply)) return rc;
  std::printf("%s\n", reply.json.c_str());
  return 0;
}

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
int Player(Args args);
int Storage(Args args);
int CallCommand(Args args);
int Calls(Args args);
int Contact(Args args);
int Sim(Args args);
int Volume(Args args);
int Sensor(Args args);
int Radio(Args args);
int App(Args args);
int StartMenu(Args args);
int Sms(Args args);
int Mms(Args args);
int Mail(Args args);
int Read(Args args);
int Voicemail(Args args);
int State(Args args);
int Appt(Args args);
int Task(Args args);
int Reminder(Args args);
int Weather(Args args);

}  // namespace cli
