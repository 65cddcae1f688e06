// phone player: the stand-in music player Pondle (phone/pondle/). `install` lays it down in its own
// folder with the installer's record the service looks it up by; `play`, `pause`, `stop` and
// `quit` hand it a request and wait until its values show it; with no argument its values.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"
#include "platform/platform.h"
#include "platform/registry/value_text.h"

namespace cli {
namespace {

constexpr const char kPlayerPath[] = "\\Program Files\\Pondle\\pondle.exe";
constexpr LPCWSTR kPlayerFolder = u"\\Program Files\\Pondle";
constexpr LPCWSTR kInstallRecord = u"Security\\AppInstall\\Tolvane Pondle";
constexpr LPCWSTR kValuesKey = u"Software\\Tolvane\\Pondle";
// Lies below kValuesKey and holds one request. While the key exists the request is still waiting,
// which is what WaitTaken() looks at.
constexpr LPCWSTR kRemoteKey = u"Software\\Tolvane\\Pondle\\Remote";
// Posted to the window of a running player after a request has been written.
constexpr UINT kRemote = WM_APP + 1;
constexpr int kAnswerMs = 5000;

// The size is in bytes and includes the terminating zero: "abc" is stored as (3 + 1) * 2 = 8
// bytes.
void SetText(HKEY key, LPCWSTR name, const std::u16string& text) {
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                DWORD((text.size() + 1) * sizeof(char16_t)));
}

// Request() asks this before it connects, so the device folder is put into the environment here
// too.
bool Installed() {
  ::setenv("VARNEL_DEVICE", DeviceFolder().c_str(), 1);
  return GetFileAttributes(utf::ToUtf16(kPlayerPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int InstallPlayer() {
  const std::filesystem::path binary = std::filesystem::path(BuildDir()) / "phone" / "pondle";
  // The stub is laid down first, since Install() makes no connection for it; the record is a
  // registry write and waits for ConnectAsTool().
  if (int rc = Install({"--program", kPlayerPath, binary.string()})) return rc;
  if (!ConnectAsTool()) return 1;
  HKEY record = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kInstallRecord, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &record, nullptr) != ERROR_SUCCESS)
    return Fail("player: cannot write the installer's record");
  SetText(record, u"InstallDir", kPlayerFolder);
  RegCloseKey(record);
  return 0;
}

std::u16string ReadTitle() {
  WCHAR title[MAX_PATH] = {};
  // The size offered is one character short of the buffer, so the last one stays zero and the
  // title ends even if it was stored without a terminator. A title that does not fit fails the
  // query and reads as empty.
  DWORD size = sizeof(title) - sizeof(WCHAR), type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kValuesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  if (RegQueryValueEx(key, u"CurrentTitle", nullptr, &type, reinterpret_cast<BYTE*>(title),
                      &size) != ERROR_SUCCESS)
    title[0] = 0;
  RegCloseKey(key);
  return title;
}

// The request is taken once the player has deleted it.
bool WaitTaken() {
  // Up to 5000 / 20 = 250 looks. Only the sleeps are counted, so the real wait can be slightly
  // longer.
  for (int waited = 0; waited < kAnswerMs; waited += 20) {
    HKEY key = nullptr;
    // A failure to open is taken to mean that the key is gone.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRemoteKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return true;
    RegCloseKey(key);
    ::usleep(20000);
  }
  return false;
}

// Installs the player if need be, writes the request to the registry, then wakes or starts the
// player and waits until the key is gone. For "play", titles must not be empty, because its first
// entry is compared at the end; Player() sees to that.
int Request(const std::string& command, const Args& titles, const std::string& artist,
            const std::string& album, const std::string& picture) {
  if (!Installed() && InstallPlayer() != 0) return 1;
  if (!ConnectAsTool()) return 1;
  HWND player = FindWindow(u"Pondle", u"Pondle");
  // With no player running there is nothing to quit, and going on would start one just to end it.
  if (command == "quit" && !player) return 0;
  HKEY request = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kRemoteKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &request, nullptr) != ERROR_SUCCESS)
    return Fail("player: cannot write the request");
  SetText(request, u"Command", utf::ToUtf16(command));
  std::u16string list;
  // A list of strings, each ended by a zero, with one more zero after the last: "A" and "B" become
  // A, 0, B, 0. The extra zero below closes the list, and without titles it is the whole value.
  for (const std::string& title : titles) list += utf::ToUtf16(title) + u'\0';
  list += u'\0';
  // The size comes from list.size(), since the zeros inside would cut short a length found by
  // searching for the end.
  RegSetValueEx(request, u"Titles", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                DWORD(list.size() * sizeof(char16_t)));
  SetText(request, u"Artist", utf::ToUtf16(artist));
  SetText(request, u"Album", utf::ToUtf16(album));
  SetText(request, u"Picture", utf::ToUtf16(picture));
  RegCloseKey(request);
  // The request is complete and its key closed before the player hears of it. A running player
  // gets a message; one started here gets no message or argument, so the registry is its only
  // source.
  if (player) {
    PostMessage(player, kRemote, 0, 0);
  } else if (Run({kPlayerPath}) != 0) {
    return 1;
  }
  if (!WaitTaken()) return Fail("player: Pondle did not take the request");
  // Taking the request does not prove that the title plays, so the player's own value is compared.
  // Only the first title is checked.
  if (command == "play" && ReadTitle() != utf::ToUtf16(titles[0]))
    return Fail("player: Pondle does not play " + titles[0]);
  return 0;
}

// The player's values as JSON, and whether its window is up.
int Show() {
  if (!ConnectAsTool()) return 1;
  HKEY key = nullptr;
  std::string json = "{\"running\": ";
  json += FindWindow(u"Pondle", u"Pondle") ? "true" : "false";
  // If the key is not there, only "running" is printed.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kValuesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (LPCWSTR name : {u"CurrentTitle", u"CurrentArtist", u"CurrentAlbumName", u"CurrentAlbum",
                         u"Status", u"MusicVolume"}) {
      DWORD type = 0, size = 0;
      // The first query, without a buffer, yields the size and the second fetches the data. A
      // value that is not set is left out of the JSON.
      if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
      std::vector<uint8_t> data(size);
      RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
      json += ", " + regtext::Quote(utf::ToUtf8(name)) + ": " + regtext::DataJson(type, data);
    }
    RegCloseKey(key);
  }
  std::printf("%s}\n", json.c_str());
  return 0;
}

}  // namespace

int Player(Args args) {
  if (args.empty()) return Show();
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "install") return args.empty() ? InstallPlayer() : Fail("player install");
  std::string artist, album, picture;
  // The options come out before the titles are counted, so "play --artist A" is refused for want
  // of a title and whatever remains in args is a title.
  TakeOption(args, "--artist", &artist);
  TakeOption(args, "--album", &album);
  TakeOption(args, "--picture", &picture);
  if (command == "play") {
    if (args.empty())
      return Fail(
          "player play TITLE [TITLE...] [--artist A] [--album NAME] [--picture DEVICEPATH]");
    return Request(command, args, artist, album, picture);
  }
  if (command == "pause" || command == "stop" || command == "quit") {
    if (!args.empty()) return Fail("player " + command + " takes no argument");
    return Request(command, {}, "", "", "");
  }
  return Fail("player [install | play TITLE... | pause | stop | quit]");
}

}  // namespace cli
