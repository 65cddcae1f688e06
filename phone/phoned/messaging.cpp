// The messaging family: the SMS, MMS and e-mail stores (CE MAPI's requests), messages arriving
// from the network (an SMS or MMS from a contact's number under the contact's name) and read by
// the user, and what the device's messaging program keeps for
// others to watch: the unread counters under System\State\Messages (the SMS count also under
// HKLM, where some devices keep it), the last account that received a mail, the voice mails
// waiting, and a notification on the screen for each new message when its class asks for one.
// Message texts never reach the trace.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "phone/phoned/contacts.h"
#include "phone/phoned/device_time.h"
#include "phone/phoned/message_store.h"
#include "phone/phoned/notification_classes.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/registry_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/shell.h"
#include "phone/phoned/trace.h"
#include "platform/messaging/mapi.h"
#include "platform/shell/shell.h"

namespace families {
namespace {

using ipc::MessageKind;

constexpr const char16_t* kMessagesKey = u"System\\State\\Messages";
constexpr const char16_t* kSmsStore = u"SMS";
constexpr const char16_t* kMmsStore = u"MMS";
// The account the desktop synchronises: its mail is not "other" mail.
constexpr const char16_t* kSyncAccount = u"ActiveSync";

constexpr size_t kMaxSenderChars = 320;  // the longest mail address
constexpr size_t kMaxAccountChars = 64;
constexpr size_t kMaxTextChars = 1 << 20;
constexpr uint32_t kBubbleSeconds = 10;

// ---- entry ids: four flag bytes, then what the id names, the store and the message

enum class Names : uint32_t { Store = 0x52545356, Folder = 0x444C4656, Message = 0x47534D56 };
constexpr size_t kEntryBytes = 16;

ipc::bytes EntryId(Names names, uint32_t store, uint32_t message = 0) {
  ipc::bytes id(kEntryBytes, 0);
  std::memcpy(&id[4], &names, 4);
  std::memcpy(&id[8], &store, 4);
  std::memcpy(&id[12], &message, 4);
  return id;
}

// The store or message an entry id names; 0 for one that is not of that kind.
uint32_t Named(const ipc::bytes& id, Names names, size_t at) {
  Names got{};
  uint32_t number = 0;
  if (id.size() != kEntryBytes) return 0;
  std::memcpy(&got, &id[4], 4);
  std::memcpy(&number, &id[at], 4);
  return got == names ? number : 0;
}
uint32_t StoreNamedBy(const ipc::bytes& id) { return Named(id, Names::Store, 8); }
uint32_t MessageNamedBy(const ipc::bytes& id) { return Named(id, Names::Message, 12); }

ipc::Message Wire(const msgstore::Message& m) {
  return ipc::Message{EntryId(Names::Message, m.store, m.id),
                      m.sender_name,
                      m.sender_address,
                      m.subject,
                      m.delivered,
                      m.flags};
}

// ---- what the device shows others

struct Counter {
  uint64_t hive;
  const char16_t* key;  // under System\State\Messages
  uint32_t (*count)();
};

uint32_t UnreadSms() { return msgstore::UnreadCount(MessageKind::Sms); }
uint32_t UnreadMms() { return msgstore::UnreadCount(MessageKind::Mms); }
uint32_t UnreadMail() { return msgstore::UnreadCount(MessageKind::Mail); }
uint32_t UnreadOtherMail() { return msgstore::UnreadCount(MessageKind::Mail, kSyncAccount); }

const Counter kCounters[] = {
    {regstore::kCurrentUser, u"SMS\\Unread", UnreadSms},
    {regstore::kLocalMachine, u"SMS\\Unread", UnreadSms},
    {regstore::kCurrentUser, u"MMS\\Unread", UnreadMms},
    {regstore::kCurrentUser, u"TotalEmail\\Unread", UnreadMail},
    {regstore::kCurrentUser, u"OtherEmail\\Unread", UnreadOtherMail},
};
constexpr size_t kCounterCount = sizeof kCounters / sizeof kCounters[0];
std::optional<uint32_t> g_written[kCounterCount];  // what each counter holds now

std::u16string CounterKey(const char16_t* below) {
  return std::u16string(kMessagesKey) + u"\\" + below;
}

// Writes the counters that changed (a write the broker sees only when it changes something).
void WriteCounters() {
  for (size_t i = 0; i < kCounterCount; ++i) {
    uint32_t count = kCounters[i].count();
    if (g_written[i] == count) continue;
    if (registry::SetDword(kCounters[i].hive, CounterKey(kCounters[i].key), u"Count", count))
      g_written[i] = count;
  }
}

noteclass::Class ClassOf(MessageKind kind) {
  if (kind == MessageKind::Sms) return noteclass::Class::Sms;
  if (kind == MessageKind::Mms) return noteclass::Class::Mms;
  return noteclass::Class::Email;
}

const char16_t* BubbleTitle(MessageKind kind) {
  if (kind == MessageKind::Sms) return u"Text Message";
  if (kind == MessageKind::Mms) return u"MMS";
  return u"E-mail";
}

void ShowBubble(MessageKind kind, const msgstore::Message& m) {
  noteclass::Class c = ClassOf(kind);
  if (!(noteclass::Options(c) & noteclass::kBubble)) return;
  shell::Notification note;
  note.class_id = noteclass::Id(c);
  note.id = m.id;
  note.priority = SHNP_INFORM;
  note.duration_s = kBubbleSeconds;
  note.title = BubbleTitle(kind);
  note.html = m.sender_name;  // the text stays in the store
  shell::AddNotification(note);
}

void HideBubble(const msgstore::Message& m) {
  std::optional<msgstore::Store> store = msgstore::FindStore(m.store);
  if (store) shell::RemoveNotification(noteclass::Id(ClassOf(store->kind)), m.id);
}

void TraceMessage(const char* op, const msgstore::Message& m) {
  std::optional<msgstore::Store> store = msgstore::FindStore(m.store);
  trace::Write("message", trace::Json()
                              .Str("op", op)
                              .WStr("store", store ? store->name : u"")
                              .Num("id", m.id)
                              .WStr("from", m.sender_name)
                              .Num("flags", m.flags));
}

// The message as read: its flags gain MSGFLAG_READ.
bool MarkRead(msgstore::Message& m) {
  if ((m.flags & MSGFLAG_READ) || !msgstore::SetFlags(m.id, m.flags | MSGFLAG_READ)) return false;
  m.flags |= MSGFLAG_READ;
  HideBubble(m);
  return true;
}

// ---- the programs' requests

ipc::MessageStores::Reply OnStores(server::Client&, const ipc::MessageStores::Args&) {
  std::vector<msgstore::Store> stores = msgstore::Stores();
  if (stores.empty()) return {.error = ERROR_NOT_READY};  // the store did not open
  ipc::MessageStores::Reply reply;
  for (const msgstore::Store& s : stores)
    reply.stores.push_back({s.name, EntryId(Names::Store, s.id), EntryId(Names::Folder, s.id)});
  return reply;
}

ipc::MessageList::Reply OnList(server::Client&, const ipc::MessageList::Args& in) {
  uint32_t store = StoreNamedBy(in.store_id);
  if (!store || !msgstore::FindStore(store)) return {.error = ERROR_NOT_FOUND};
  ipc::MessageList::Reply reply;
  for (const msgstore::Message& m : msgstore::InStore(store)) reply.messages.push_back(Wire(m));
  return reply;
}

std::optional<msgstore::Message> MessageOf(const ipc::bytes& entry_id) {
  uint32_t id = MessageNamedBy(entry_id);
  return id ? msgstore::Find(id) : std::nullopt;
}

ipc::MessageGet::Reply OnGet(server::Client&, const ipc::MessageGet::Args& in) {
  std::optional<msgstore::Message> m = MessageOf(in.entry_id);
  if (!m) return {.error = ERROR_NOT_FOUND};
  return {.message = Wire(*m)};
}

ipc::MessageSetFlags::Reply OnSetFlags(server::Client&, const ipc::MessageSetFlags::Args& in) {
  std::optional<msgstore::Message> m = MessageOf(in.entry_id);
  if (!m) return {.error = ERROR_NOT_FOUND};
  if (!msgstore::SetFlags(m->id, in.flags)) return {.error = ERROR_GEN_FAILURE};
  if ((in.flags & MSGFLAG_READ) && !(m->flags & MSGFLAG_READ)) HideBubble(*m);
  m->flags = in.flags;
  TraceMessage("flags", *m);
  WriteCounters();
  return {};
}

ipc::MessageDisplay::Reply OnDisplay(server::Client&, const ipc::MessageDisplay::Args& in) {
  std::optional<msgstore::Message> m = MessageOf(in.entry_id);
  if (!m) return {.error = ERROR_NOT_FOUND};
  MarkRead(*m);
  TraceMessage("display", *m);
  WriteCounters();
  return {};
}

// ---- the network and the user (the phone command)

bool HasControl(const std::u16string& text) {
  for (char16_t c : text)
    if (c < 0x20) return true;
  return false;
}

// "Bob <bob@example.com>" or a plain address: the name shown and the address.
void SplitMailSender(const std::u16string& from, std::u16string* name, std::u16string* address) {
  size_t open = from.find(u'<');
  size_t close = from.find(u'>', open == std::u16string::npos ? 0 : open);
  if (open == std::u16string::npos || close == std::u16string::npos) {
    *name = *address = from;
    return;
  }
  *address = from.substr(open + 1, close - open - 1);
  std::u16string shown = from.substr(0, open);
  while (!shown.empty() && (shown.back() == u' ' || shown.back() == u'"')) shown.pop_back();
  while (!shown.empty() && (shown.front() == u' ' || shown.front() == u'"')) shown.erase(0, 1);
  *name = shown.empty() ? *address : shown;
}

uint32_t CheckArrival(const ipc::MessageArrive::Args& in) {
  if (in.kind == MessageKind::All || in.sender.empty() || in.sender.size() > kMaxSenderChars ||
      in.text.size() > kMaxTextChars)
    return ERROR_INVALID_PARAMETER;
  if (in.kind == MessageKind::Mail &&
      (in.account.empty() || in.account.size() > kMaxAccountChars || HasControl(in.account)))
    return ERROR_INVALID_PARAMETER;
  return 0;
}

ipc::MessageArrive::Reply OnArrive(server::Client&, const ipc::MessageArrive::Args& in) {
  if (uint32_t error = CheckArrival(in)) return {.error = error};
  std::u16string store_name = in.kind == MessageKind::Sms   ? kSmsStore
                              : in.kind == MessageKind::Mms ? kMmsStore
                                                            : in.account;
  msgstore::Message m;
  m.store = msgstore::StoreNamed(store_name, in.kind);
  if (!m.store) return {.error = ERROR_NOT_READY};
  if (in.kind == MessageKind::Mail) {
    SplitMailSender(in.sender, &m.sender_name, &m.sender_address);
  } else {
    // The messaging program names a number by its contact, and keeps the number in the address.
    std::optional<contacts::Match> contact = contacts::ByNumber(in.sender);
    m.sender_name = contact ? contact->name : in.sender;
    m.sender_address = u"\"" + m.sender_name + u"\" <" + in.sender + u">";
  }
  m.subject = in.text;
  m.delivered = devtime::NowUtc();
  m.flags = in.kind == MessageKind::Mms ? MSGFLAG_HASATTACH : 0;  // an MMS's parts are attachments
  m.id = msgstore::Add(m);
  if (!m.id) return {.error = ERROR_GEN_FAILURE};
  TraceMessage("arrive", m);
  if (in.kind == MessageKind::Mail)
    registry::SetString(regstore::kCurrentUser, kMessagesKey, u"Last Received Account", in.account);
  WriteCounters();
  ShowBubble(in.kind, m);
  return {.entry_id = EntryId(Names::Message, m.store, m.id)};
}

ipc::MessageReadAll::Reply OnReadAll(server::Client&, const ipc::MessageReadAll::Args& in) {
  uint32_t count = 0;
  for (msgstore::Message& m : msgstore::Unread(in.kind)) count += MarkRead(m);
  trace::Write("message",
               trace::Json().Str("op", "read").Num("kind", int64_t(in.kind)).Num("count", count));
  WriteCounters();
  return {.count = count};
}

ipc::Voicemail::Reply OnVoicemail(server::Client&, const ipc::Voicemail::Args& in) {
  registry::SetDword(regstore::kCurrentUser, CounterKey(u"VMail\\Total\\Unread"), u"Count",
                     in.count);
  trace::Write("voicemail", trace::Json().Num("count", in.count));
  return {};
}

void MakeVoicemailCounter() {
  uint64_t key = 0;
  bool created = false;
  regstore::Value value;
  regstore::OpenKey(regstore::kCurrentUser, CounterKey(u"VMail\\Total\\Unread"), true, &key,
                    &created);
  if (regstore::QueryValue(key, u"Count", &value))
    registry::SetDword(regstore::kCurrentUser, CounterKey(u"VMail\\Total\\Unread"), u"Count", 0);
}

}  // namespace

void InitMessaging() {
  if (msgstore::Open()) {
    msgstore::StoreNamed(kSmsStore, MessageKind::Sms);
    msgstore::StoreNamed(kMmsStore, MessageKind::Mms);
  }
  noteclass::WriteDefaults();
  MakeVoicemailCounter();
  WriteCounters();
  server::Handle<ipc::MessageStores>(OnStores);
  server::Handle<ipc::MessageList>(OnList);
  server::Handle<ipc::MessageGet>(OnGet);
  server::Handle<ipc::MessageSetFlags>(OnSetFlags);
  server::Handle<ipc::MessageDisplay>(OnDisplay);
  server::Handle<ipc::MessageArrive>(OnArrive);
  server::Handle<ipc::MessageReadAll>(OnReadAll);
  server::Handle<ipc::Voicemail>(OnVoicemail);
}

}  // namespace families
