// Message queues (one per thread), the loop calls, posting and sending within the program and to
// other programs through phoned, and timers. All state here is guarded by kernel::WaitMutex(), so
// that a queue is a waitable object like any other.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/kernel/device_clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/window/local.h"

namespace window {
namespace {

// A thread of this program waiting for a message it sent to be handled.
struct SendWait {
  bool done = false;
  LRESULT result = 0;
};

struct Sent {
  uint32_t send_id = 0;  // phoned's, for the answer; 0 when no other program waits
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  bool to_owner = false;
  std::shared_ptr<SendWait> local;  // a thread of this program waits
  std::function<void()> call;       // not a message: work queued for the thread (QueueCall)
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period_ms;
  uint64_t due_ms;  // device time
  TIMERPROC procedure;
};

struct Filter {
  HWND hwnd = nullptr;
  UINT first = 0;
  UINT last = 0;
  bool Matches(const MSG& m) const {
    if (hwnd && m.hwnd != hwnd) return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
  }
};

struct Queue : kernel::Object {
  Queue() : Object(kernel::Kind::MsgQueue) {}
  bool Waitable() const override { return true; }
  // A thread waiting for the answer to its send wakes only for that or for a message sent to it.
  bool Signaled(DWORD) const override {
    if (!sent.empty()) return true;
    if (waiting) return waiting->done;
    if (quit || timers_changed) return true;
    return std::any_of(posted.begin(), posted.end(),
                       [&](const MSG& m) { return filter.Matches(m); });
  }

  std::deque<MSG> posted;
  std::deque<Sent> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quit_code = 0;
  bool timers_changed = false;  // wakes the owner to look at the deadlines again
  Filter filter;                // what the owner's GetMessage is waiting for
  SendWait* waiting = nullptr;  // the send the owner waits on, while it waits
};

struct OwnWindow {
  DWORD thread;
  WNDPROC procedure;
  bool subclassed_elsewhere = false;
};

struct Subclass {
  DWORD thread;
  WNDPROC procedure;
};

struct State {
  std::map<DWORD, std::shared_ptr<Queue>> queues;  // by thread
  std::map<HWND, OwnWindow> windows;
  std::map<HWND, Subclass> subclasses;
  std::map<uint32_t, std::shared_ptr<SendWait>> remote_waits;  // by token
  // Other programs' windows a post reached: the next posts go without waiting for phoned, which
  // tells when one goes (handles are never used again).
  std::set<HWND> reached;
  std::set<HWND> gone;
  uint32_t next_token = 1;
  // A window's handle is phoned's the moment the window exists, and others may find it and post
  // to it before this program has it in its table: what comes meanwhile waits here.
  int registering = 0;
  std::deque<MSG> early_posted;
  std::deque<Sent> early_sent;
};

// Lives until exit: the connection's reader thread may deliver events at any time.
State& S() {
  static State* state = new State;
  return *state;
}

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(kernel::WaitMutex()); }

std::shared_ptr<Queue>& QueueOfLocked(DWORD thread) {
  std::shared_ptr<Queue>& q = S().queues[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

std::shared_ptr<Queue> MyQueue() {
  DWORD me = GetCurrentThreadId();
  auto lock = Lock();
  return QueueOfLocked(me);
}

// The thread whose procedure sees a message for the window first; 0 when not in this program.
DWORD TargetThreadLocked(HWND hwnd, bool to_owner) {
  if (!to_owner) {
    auto sub = S().subclasses.find(hwnd);
    if (sub != S().subclasses.end()) return sub->second.thread;
  }
  auto own = S().windows.find(hwnd);
  return own == S().windows.end() ? 0 : own->second.thread;
}

uint64_t Now() { return device_clock::NowMs(); }

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return MSG{hwnd, message, wparam, lparam, DWORD(Now()), POINT{0, 0}};
}

ipc::Msg Wire(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return {Handle(hwnd), message, uint64_t(wparam), int64_t(lparam)};
}

void Answer(uint32_t send_id, LRESULT result) {
  ipc::Send<ipc::WindowSendReply>({send_id, int64_t(result)});
}

// ---- events from phoned (on the connection's reader thread: quick, no requests)

void OnPosted(const ipc::WindowPosted::Args& posted) {
  const ipc::Msg& d = posted.msg;
  HWND hwnd = FromHandle(d.hwnd);
  {
    auto lock = Lock();
    DWORD thread = TargetThreadLocked(hwnd, false);
    MSG msg = MakeMsg(hwnd, d.message, WPARAM(d.wparam), LPARAM(d.lparam));
    if (thread)
      QueueOfLocked(thread)->posted.push_back(msg);
    else if (S().registering)
      S().early_posted.push_back(msg);
  }
  kernel::NotifyWaiters();
}

void OnSent(const ipc::WindowSent::Args& sent) {
  Sent s;
  s.send_id = sent.send_id;
  s.to_owner = sent.to_owner;
  s.hwnd = FromHandle(sent.msg.hwnd);
  s.message = sent.msg.message;
  s.wparam = WPARAM(sent.msg.wparam);
  s.lparam = LPARAM(sent.msg.lparam);
  bool queued = false;
  {
    auto lock = Lock();
    if (DWORD thread = TargetThreadLocked(s.hwnd, s.to_owner)) {
      QueueOfLocked(thread)->sent.push_back(s);
      queued = true;
    } else if (S().registering) {
      S().early_sent.push_back(s);
      queued = true;
    }
  }
  if (queued)
    kernel::NotifyWaiters();
  else if (s.send_id)
    Answer(s.send_id, 0);  // the window went away here: the sender must not wait
}

void OnSendDone(const ipc::WindowSendDone::Args& done) {
  {
    auto lock = Lock();
    auto it = S().remote_waits.find(done.token);
    if (it == S().remote_waits.end()) return;
    it->second->done = true;
    it->second->result = LRESULT(done.result);
    S().remote_waits.erase(it);
  }
  kernel::NotifyWaiters();
}

void OnGone(const ipc::WindowGone::Args& gone) {
  auto lock = Lock();
  S().reached.erase(FromHandle(gone.hwnd));
  S().gone.insert(FromHandle(gone.hwnd));
}

void OnSubclassed(const ipc::WindowSubclassed::Args& subclassed) {
  auto lock = Lock();
  auto it = S().windows.find(FromHandle(subclassed.hwnd));
  if (it != S().windows.end()) it->second.subclassed_elsewhere = subclassed.on;
}

// ---- handling

// Answers 0 when the procedure never returns normally (its thread was terminated inside it).
struct SentAnswer {
  const Sent& sent;
  bool answered = false;
  void Give(LRESULT result) {
    answered = true;
    if (sent.local) {
      {
        auto lock = Lock();
        sent.local->done = true;
        sent.local->result = result;
      }
      kernel::NotifyWaiters();
    } else if (sent.send_id) {
      Answer(sent.send_id, result);
    }
  }
  ~SentAnswer() {
    if (!answered) Give(0);
  }
};

void HandleSent(const Sent& sent) {
  if (sent.call) {
    sent.call();
    return;
  }
  SentAnswer answer{sent};
  answer.Give(Deliver(sent.hwnd, sent.message, sent.wparam, sent.lparam, sent.to_owner));
}

std::optional<Sent> TakeSentLocked(Queue& q) {
  if (q.sent.empty()) return std::nullopt;
  Sent s = std::move(q.sent.front());
  q.sent.pop_front();
  return s;
}

// Waits on the calling thread's queue for at most timeout_ms (INFINITE: until signalled).
void WaitQueue(const std::shared_ptr<Queue>& q, DWORD timeout_ms) {
  std::shared_ptr<kernel::Object> objects[] = {q};
  kernel::WaitObjects(objects, false, timeout_ms);
}

// The answer, while this thread handles what is sent to it meanwhile; false when `timeout_ms` of
// device time pass first.
bool WaitForAnswer(const std::shared_ptr<SendWait>& wait, DWORD timeout_ms, LRESULT* result) {
  std::shared_ptr<Queue> q = MyQueue();
  const uint64_t deadline = timeout_ms == INFINITE ? UINT64_MAX : Now() + timeout_ms;
  for (;;) {
    std::optional<Sent> sent;
    {
      auto lock = Lock();
      if (wait->done) {
        *result = wait->result;
        return true;
      }
      sent = TakeSentLocked(*q);
    }
    if (sent) {
      HandleSent(*sent);
      continue;
    }
    struct Waiting {  // cleared however the wait ends (a terminated thread too)
      Queue& q;
      Waiting(Queue& queue, SendWait* wait) : q(queue) {
        auto lock = Lock();
        q.waiting = wait;
      }
      ~Waiting() {
        auto lock = Lock();
        q.waiting = nullptr;
      }
    } waiting(*q, wait.get());
    const uint64_t now = Now();
    if (now >= deadline) return false;
    WaitQueue(q, timeout_ms == INFINITE ? INFINITE
                                        : DWORD(std::min<uint64_t>(deadline - now, INFINITE - 1)));
  }
}

enum class Got { Message, Quit, Nothing };

// Under the lock: the next posted message, WM_QUIT, or a due timer, in that order. *next_due
// gets the earliest timer deadline when nothing is there.
Got TakeLocked(Queue& q, MSG* out, const Filter& filter, bool remove,
               std::optional<uint64_t>* next_due) {
  auto posted = std::find_if(q.posted.begin(), q.posted.end(),
                             [&](const MSG& m) { return filter.Matches(m); });
  if (posted != q.posted.end()) {
    *out = *posted;
    if (remove) q.posted.erase(posted);
    return Got::Message;
  }
  if (q.quit) {
    *out = MakeMsg(nullptr, WM_QUIT, WPARAM(q.quit_code), 0);
    if (remove) q.quit = false;
    return Got::Quit;
  }
  Timer* due = nullptr;
  for (Timer& t : q.timers) {
    if (!filter.Matches(MakeMsg(t.hwnd, WM_TIMER, 0, 0))) continue;
    if (!due || t.due_ms < due->due_ms) due = &t;
  }
  if (!due) return Got::Nothing;
  uint64_t now = Now();
  if (due->due_ms > now) {
    *next_due = due->due_ms;
    return Got::Nothing;
  }
  *out = MakeMsg(due->hwnd, WM_TIMER, due->id, LPARAM(reinterpret_cast<intptr_t>(due->procedure)));
  if (remove) due->due_ms = now + due->period_ms;
  return Got::Message;
}

// One turn of GetMessage / PeekMessage: handles sent messages, then looks for a message.
Got Turn(const std::shared_ptr<Queue>& q, MSG* msg, const Filter& filter, bool remove,
         std::optional<uint64_t>* next_due) {
  for (;;) {
    std::optional<Sent> sent;
    {
      auto lock = Lock();
      sent = TakeSentLocked(*q);
      if (!sent) {
        q->timers_changed = false;
        q->filter = filter;
        return TakeLocked(*q, msg, filter, remove, next_due);
      }
    }
    HandleSent(*sent);
  }
}

void EnsureQueueLocked(DWORD thread) { QueueOfLocked(thread); }

// The window is in the table now: what came for it early joins its thread's queue, in order.
void TakeEarlyLocked(HWND hwnd) {
  auto move = [hwnd](auto& early, auto queue_of) {
    for (auto it = early.begin(); it != early.end();) {
      if (it->hwnd != hwnd) {
        ++it;
        continue;
      }
      queue_of(*it).push_back(std::move(*it));
      it = early.erase(it);
    }
  };
  move(S().early_posted, [](const MSG& m) -> std::deque<MSG>& {
    return QueueOfLocked(TargetThreadLocked(m.hwnd, false))->posted;
  });
  move(S().early_sent, [](const Sent& s) -> std::deque<Sent>& {
    return QueueOfLocked(TargetThreadLocked(s.hwnd, s.to_owner))->sent;
  });
}

}  // namespace

// ---- the program's window table

void Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    ipc::SetEventHandler<ipc::WindowPosted>(OnPosted);
    ipc::SetEventHandler<ipc::WindowSent>(OnSent);
    ipc::SetEventHandler<ipc::WindowSendDone>(OnSendDone);
    ipc::SetEventHandler<ipc::WindowSubclassed>(OnSubclassed);
    ipc::SetEventHandler<ipc::WindowGone>(OnGone);
  });
}

void AddOwnWindow(HWND hwnd, WNDPROC procedure) {
  DWORD me = GetCurrentThreadId();
  auto lock = Lock();
  S().windows[hwnd] = OwnWindow{me, procedure};
  EnsureQueueLocked(me);
  TakeEarlyLocked(hwnd);
}

void RemoveOwnWindow(HWND hwnd) {
  auto lock = Lock();
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return;
  Queue& q = *QueueOfLocked(it->second.thread);
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
  S().windows.erase(it);
}

bool IsOwnWindow(HWND hwnd) {
  auto lock = Lock();
  return S().windows.count(hwnd) != 0;
}

WNDPROC OwnProcedure(HWND hwnd) {
  auto lock = Lock();
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : it->second.procedure;
}

WNDPROC SetOwnProcedure(HWND hwnd, WNDPROC procedure) {
  auto lock = Lock();
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return nullptr;
  return std::exchange(it->second.procedure, procedure);
}

WNDPROC SubclassProcedure(HWND hwnd) {
  auto lock = Lock();
  auto it = S().subclasses.find(hwnd);
  return it == S().subclasses.end() ? nullptr : it->second.procedure;
}

void SetSubclassProcedure(HWND hwnd, WNDPROC procedure) {
  DWORD me = GetCurrentThreadId();
  auto lock = Lock();
  if (!procedure) {
    S().subclasses.erase(hwnd);
    return;
  }
  S().subclasses[hwnd] = Subclass{me, procedure};
  EnsureQueueLocked(me);
  TakeEarlyLocked(hwnd);
}

Registering::Registering() {
  auto lock = Lock();
  ++S().registering;
}

// The last registration ended: what is left came for windows that never arrived.
Registering::~Registering() {
  std::deque<Sent> unanswered;
  {
    auto lock = Lock();
    if (--S().registering > 0) return;
    S().early_posted.clear();
    unanswered.swap(S().early_sent);
  }
  for (const Sent& s : unanswered)
    if (s.send_id) Answer(s.send_id, 0);
}

// ---- delivery

LRESULT Deliver(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_owner) {
  WNDPROC procedure = nullptr;
  bool elsewhere = false;
  {
    auto lock = Lock();
    auto sub = S().subclasses.find(hwnd);
    auto own = S().windows.find(hwnd);
    if (!to_owner && sub != S().subclasses.end()) {
      procedure = sub->second.procedure;
    } else if (own != S().windows.end()) {
      elsewhere = !to_owner && own->second.subclassed_elsewhere;
      procedure = own->second.procedure;
    }
  }
  if (elsewhere) return SendRemote(hwnd, message, wparam, lparam, false);
  return procedure ? procedure(hwnd, message, wparam, lparam) : 0;
}

namespace {

// Through phoned to another program; false when no answer came within `timeout_ms`.
bool SendRemoteWithin(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_owner,
                      DWORD timeout_ms, LRESULT* result) {
  *result = 0;
  auto wait = std::make_shared<SendWait>();
  uint32_t token;
  {
    auto lock = Lock();
    token = S().next_token++;
    if (S().next_token == 0) S().next_token = 1;
    S().remote_waits[token] = wait;
  }
  struct Forget {
    uint32_t token;
    ~Forget() {
      auto lock = Lock();
      S().remote_waits.erase(token);
    }
  } forget{token};
  if (!ipc::Send<ipc::WindowSend>(
          {token, Wire(hwnd, message, wparam, lparam), GetCurrentThreadId(), to_owner}))
    return false;
  return WaitForAnswer(wait, timeout_ms, result);
}

}  // namespace

LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_owner) {
  LRESULT result = 0;
  SendRemoteWithin(hwnd, message, wparam, lparam, to_owner, INFINITE, &result);
  return result;
}

void DeliverAll(const std::vector<ipc::Msg>& deliveries) {
  DWORD me = GetCurrentThreadId();
  for (const ipc::Msg& d : deliveries) {
    HWND hwnd = FromHandle(d.hwnd);
    WPARAM wparam = WPARAM(d.wparam);
    LPARAM lparam = LPARAM(d.lparam);
    bool mine;
    {
      auto lock = Lock();
      DWORD thread = TargetThreadLocked(hwnd, false);
      mine = thread == me;
      if (thread && !mine) {
        QueueOfLocked(thread)->sent.push_back(
            Sent{0, hwnd, d.message, wparam, lparam, false, nullptr, {}});
      }
    }
    if (mine)
      Deliver(hwnd, d.message, wparam, lparam, false);
    else
      kernel::NotifyWaiters();
  }
}

void QueueCall(DWORD thread, std::function<void()> call) {
  {
    auto lock = Lock();
    Sent s;
    s.call = std::move(call);
    QueueOfLocked(thread)->sent.push_back(std::move(s));
  }
  kernel::NotifyWaiters();
}

}  // namespace window

using namespace window;

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg || (hwnd && !IsOwnWindow(hwnd) && !SubclassProcedure(hwnd))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  std::shared_ptr<Queue> q = MyQueue();
  Filter filter{hwnd, first, last};
  for (;;) {
    std::optional<uint64_t> next_due;
    Got got = Turn(q, msg, filter, true, &next_due);
    if (got == Got::Message) return msg->message == WM_QUIT ? FALSE : TRUE;  // a posted WM_QUIT too
    if (got == Got::Quit) return FALSE;
    DWORD timeout = INFINITE;
    if (next_due)
      timeout = DWORD(std::min<uint64_t>(*next_due - std::min(*next_due, Now()), INFINITE - 1));
    WaitQueue(q, timeout);
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  std::optional<uint64_t> next_due;
  Got got = Turn(MyQueue(), msg, Filter{hwnd, first, last}, (remove & PM_REMOVE) != 0, &next_due);
  return got == Got::Nothing ? FALSE : TRUE;
}

// Keys are delivered as the platform's WM_KEYDOWN / WM_KEYUP; no character messages are made.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
    procedure(msg->hwnd, WM_TIMER, msg->wParam, DWORD(Now()));
    return 0;
  }
  return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam, false);
}

void PostQuitMessage(int exit_code) {
  std::shared_ptr<Queue> q = MyQueue();
  {
    auto lock = Lock();
    q->quit = true;
    q->quit_code = exit_code;
  }
  kernel::NotifyWaiters();
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!hwnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool posted = false;
  bool reached = false;
  {
    auto lock = Lock();
    auto own = S().windows.find(hwnd);
    if (own != S().windows.end() && !own->second.subclassed_elsewhere) {
      QueueOfLocked(own->second.thread)->posted.push_back(MakeMsg(hwnd, message, wparam, lparam));
      posted = true;
    }
    reached = S().reached.count(hwnd) != 0;
  }
  if (posted) {
    kernel::NotifyWaiters();
    return TRUE;
  }
  ipc::WindowPost::Args post{Wire(hwnd, message, wparam, lparam), GetCurrentThreadId()};
  if (reached && ipc::Send<ipc::WindowPost>(post)) return TRUE;
  uint32_t error = Request<ipc::WindowPost>(post).error;
  if (error == ERROR_DEVICE_NOT_CONNECTED) return FALSE;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  auto lock = Lock();
  if (!S().gone.count(hwnd)) S().reached.insert(hwnd);
  return TRUE;
}

namespace {

// SendMessage with a limit on the wait; false when the answer did not come in time.
bool SendWithin(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD timeout_ms,
                LRESULT* result) {
  *result = 0;
  if (!hwnd) return false;
  DWORD me = GetCurrentThreadId();
  std::shared_ptr<SendWait> wait;
  DWORD thread = 0;
  {
    auto lock = Lock();
    thread = TargetThreadLocked(hwnd, false);
    auto own = S().windows.find(hwnd);
    bool elsewhere =
        own != S().windows.end() && own->second.subclassed_elsewhere && !S().subclasses.count(hwnd);
    if (elsewhere) thread = 0;
    if (thread && thread != me) {
      wait = std::make_shared<SendWait>();
      QueueOfLocked(thread)->sent.push_back(
          Sent{0, hwnd, message, wparam, lparam, false, wait, {}});
    }
  }
  if (thread == me) {
    *result = Deliver(hwnd, message, wparam, lparam, false);
    return true;
  }
  if (wait) {
    kernel::NotifyWaiters();
    return WaitForAnswer(wait, timeout_ms, result);
  }
  Start();
  return SendRemoteWithin(hwnd, message, wparam, lparam, false, timeout_ms, result);
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  SendWithin(hwnd, message, wparam, lparam, INFINITE, &result);
  return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT,
                           UINT timeout_ms, DWORD_PTR* result) {
  LRESULT answer = 0;
  if (!SendWithin(hwnd, message, wparam, lparam, timeout_ms, &answer)) {
    SetLastError(hwnd ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (result) *result = DWORD_PTR(answer);
  return 1;
}

UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name || !*name) return 0;
  return Request<ipc::WindowRegisterMessage>({name}).message;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC procedure) {
  {
    auto lock = Lock();
    auto own = S().windows.find(hwnd);
    if (own == S().windows.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    Queue& q = *QueueOfLocked(own->second.thread);
    uint64_t due = Now() + elapse_ms;
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q.timers.end())
      q.timers.push_back(Timer{hwnd, id, elapse_ms, due, procedure});
    else
      *it = Timer{hwnd, id, elapse_ms, due, procedure};
    q.timers_changed = true;
  }
  kernel::NotifyWaiters();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto lock = Lock();
  auto own = S().windows.find(hwnd);
  if (own == S().windows.end()) return FALSE;
  return std::erase_if(QueueOfLocked(own->second.thread)->timers,
                       [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) != 0;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LONG_PTR value = LONG_PTR(reinterpret_cast<intptr_t>(procedure));
  if (IsOwnerToken(value)) return SendRemote(hwnd, message, wparam, lparam, true);
  return procedure ? procedure(hwnd, message, wparam, lparam) : 0;
}
