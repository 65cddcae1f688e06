// Pocket Outlook's calendar and tasks over phoned's: a folder reads its items in one request;
// sorting, restricting and the occurrences of recurring appointments are the collection's own.
#include "platform/outlook/calendar.h"

#include <algorithm>
#include <optional>

#include "platform/ipc/client.h"
#include "platform/outlook/item_data.h"
#include "platform/outlook/recurrence.h"
#include "platform/outlook/restriction.h"

// IFolder::QueryInterface answers to IID_IItem alone. IDispatch::QueryInterface answers to the
// appointment or the task id, depending on what its entry holds.
const IID IID_IItem = {
    0xFB8998D0, 0x38F0, 0x4D12, {0xAC, 0x56, 0x4E, 0xC8, 0xFC, 0xE9, 0xF3, 0xD5}};
const IID IID_IAppointment = {
    0x4C0B2D91, 0x6E7A, 0x4F3B, {0x9A, 0x31, 0x52, 0x8D, 0x17, 0x0C, 0xA4, 0x6E}};
const IID IID_ITask = {
    0x37C78CE0, 0x202C, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

namespace outlook {

// One item of a collection: an appointment (or one occurrence of it) or a task.
struct Entry {
  // Exactly one of these two is set. ValueOf relies on that: without an appointment it reads the
  // task unchecked. The occurrences of a series share one appointment and differ only in start and
  // end.
  std::shared_ptr<const ipc::Appointment> appointment;
  std::shared_ptr<const ipc::Task> task;
  // Tasks leave both times at 0.
  uint64_t start = 0;  // the occurrence's
  uint64_t end = 0;
};

namespace {

constexpr uint64_t kTicksAt1899 = 94353120000000000ull;   // 30 December 1899, as DATE 0
constexpr uint64_t kExpansionTicks = 366 * kTicksPerDay;  // occurrences either side of now

DATE DateOf(uint64_t ticks) {
  // Both numbers become double before the subtraction, because unsigned ticks would wrap for a
  // moment before 1899. One and a half days after the base gives 1.5, and half a day before it
  // gives -0.5.
  return (double(ticks) - double(kTicksAt1899)) / double(kTicksPerDay);
}

// The current local time, not UTC, in FILETIME ticks.
uint64_t LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME t{};
  SystemTimeToFileTime(&now, &t);
  return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// VARIANT_TRUE is -1, so a bool cannot simply be cast.
VARIANT_BOOL Flag(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT Copy(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The value a restriction or a sort compares; nothing for a property the item does not have.
std::optional<double> ValueOf(const Entry& e, Property p) {
  // Every value becomes a double, flags as 1 or 0, so that one comparison serves all properties.
  // Start and End come from the entry and not from the appointment, so each occurrence is compared
  // by its own time.
  if (e.appointment) {
    const ipc::Appointment& a = *e.appointment;
    switch (p) {
      case Property::Start:
        return DateOf(e.start);
      case Property::End:
        return DateOf(e.end);
      case Property::AllDayEvent:
        return a.all_day ? 1 : 0;
      case Property::IsRecurring:
        return a.recurring ? 1 : 0;
      case Property::ReminderSet:
        return a.reminder_set ? 1 : 0;
      default:
        return std::nullopt;
    }
  }
  switch (p) {
    case Property::DueDate:
      return DateOf(e.task->due);
    case Property::Complete:
      return e.task->complete ? 1 : 0;
    case Property::Importance:
      return double(e.task->importance);
    default:
      return std::nullopt;
  }
}

// True when the property belongs to the folder's kind of item. Whatever is not in the calendar
// list counts as a task property, so a new calendar property has to be added both here and in
// ValueOf. DueDate on the calendar gives false == true, which is refused.
bool OfFolder(int folder, Property p) {
  bool calendar = p == Property::Start || p == Property::End || p == Property::AllDayEvent ||
                  p == Property::IsRecurring || p == Property::ReminderSet;
  return calendar == (folder == olFolderCalendar);
}

bool Satisfies(const Entry& e, const std::vector<Condition>& conditions) {
  // All conditions have to hold, and the first that fails ends the test. With no conditions every
  // entry passes.
  for (const Condition& c : conditions) {
    std::optional<double> v = ValueOf(e, c.property);
    if (!v || !Holds(c.compare, *v, c.value)) return false;
  }
  return true;
}

}  // namespace
}  // namespace outlook

using outlook::Entry;

// ---- the application's folders

HRESULT IPOutlookApp2::GetDefaultFolder(int folder, IFolder** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!logged_on_) return E_FAIL;
  if (folder != olFolderCalendar && folder != olFolderTasks) return E_INVALIDARG;
  *result = new IFolder(folder, window_);
  return S_OK;
}

HRESULT IFolder::get_Items(IPOutlookItemCollection** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  auto* collection = new IPOutlookItemCollection;
  collection->folder_ = folder_;
  // The time is taken once, so each later Expand covers the same span however long the collection
  // is kept.
  collection->made_ = outlook::LocalNow();
  if (!collection->Read()) {
    collection->Release();
    return E_FAIL;
  }
  // Read fills only sources_; the entries that Count and Item see are made from them here.
  collection->Expand();
  *items = collection;
  return S_OK;
}

HRESULT IFolder::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IItem)) return E_NOINTERFACE;
  auto data = std::make_shared<outlook::ItemData>();
  // A folder number other than 0 marks the item as a folder's, and IItem::SetProps refuses items
  // without one.
  data->folder = uint32_t(folder_);
  data->window = window_;
  *object = new IItem(std::move(data));
  return S_OK;
}

ULONG IFolder::AddRef() { return ++references_; }
ULONG IFolder::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// A folder's item: its notification property is the one that can be set.
HRESULT IItem::SetProps(ULONG, WORD count, CEPROPVAL* values) {
  if (!values) return E_POINTER;
  if (!data_->folder) return E_NOTIMPL;
  // Each value is sent as it is reached, so when one is refused the subscriptions before it have
  // already been made.
  for (WORD i = 0; i < count; ++i) {
    if (values[i].propid != PIMPR_FOLDERNOTIFICATIONS) return E_INVALIDARG;
    ipc::OutlookSubscribe::Args subscribe{data_->folder, values[i].val.ulVal,
                                          uint32_t(data_->window)};
    if (ipc::Call<ipc::OutlookSubscribe>(subscribe).error) return E_FAIL;
  }
  return S_OK;
}

// ---- collections

bool IPOutlookItemCollection::Read() {
  if (folder_ == olFolderCalendar) {
    auto reply = ipc::Call<ipc::OutlookAppointments>();
    for (const ipc::Appointment& a : reply.appointments) {
      auto shared = std::make_shared<const ipc::Appointment>(a);
      // The entry starts with the appointment's own times; Expand makes further entries for its
      // occurrences. Items are appended, so Read is meant to run once for a collection.
      sources_.push_back(std::make_shared<const Entry>(Entry{shared, nullptr, a.start, a.end}));
    }
    return reply.error == 0;
  }
  auto reply = ipc::Call<ipc::OutlookTasks>();
  for (const ipc::Task& t : reply.tasks)
    sources_.push_back(
        std::make_shared<const Entry>(Entry{nullptr, std::make_shared<const ipc::Task>(t)}));
  return reply.error == 0;
}

// Rebuilds entries_ from sources_, which stay as they are, so recurrences can be switched on and
// off without another request. The rebuilt list is in source order, hence the call to Order at the
// end.
void IPOutlookItemCollection::Expand() {
  entries_.clear();
  for (const auto& source : sources_) {
    const ipc::Appointment* a = source->appointment.get();
    // Tasks, single appointments and, while recurrences are off, whole series go in as one entry
    // each.
    if (!a || !a->recurring || !recurrences_) {
      entries_.push_back(source);
      continue;
    }
    outlook::Series series{a->start, a->end, true, a->recurrence, a->until};
    // Ticks are unsigned, so a time less than 366 days after the start of the scale would wrap to
    // a huge value; the window then begins at 0.
    uint64_t from = made_ > outlook::kExpansionTicks ? made_ - outlook::kExpansionTicks : 0;
    for (const outlook::Occurrence& o :
         outlook::Occurrences(series, from, made_ + outlook::kExpansionTicks))
      entries_.push_back(
          std::make_shared<const Entry>(Entry{source->appointment, nullptr, o.start, o.end}));
  }
  Order();
}

void IPOutlookItemCollection::Order() {
  // A negative value means that no sort has been asked for, and the entries stay in source order.
  if (sort_property_ < 0) return;
  auto property = outlook::Property(sort_property_);
  // The sort is stable, so entries with equal values keep the order they had: sorting by Start and
  // then by AllDayEvent leaves each group in order of Start. Expand repeats only the last sort.
  std::stable_sort(entries_.begin(), entries_.end(), [&](const auto& a, const auto& b) {
    // The values are read without a check. This depends on Sort having refused properties of the
    // other folder, and on a collection holding one kind of item.
    double x = *outlook::ValueOf(*a, property), y = *outlook::ValueOf(*b, property);
    // Descending swaps the operands instead of negating the result. A negated comparison would put
    // equal values each before the other, which std::stable_sort does not permit.
    return descending_ ? y < x : x < y;
  });
}

HRESULT IPOutlookItemCollection::Sort(BSTR property, VARIANT_BOOL descending) {
  outlook::Property p{};
  // ParseProperty has to come before OfFolder, which reads the p it fills in. A refused property
  // leaves the earlier sort in force.
  if (!property || !outlook::ParseProperty(property, &p) || !outlook::OfFolder(folder_, p))
    return E_INVALIDARG;
  sort_property_ = int(p);
  descending_ = descending != VARIANT_FALSE;
  Order();
  return S_OK;
}

HRESULT IPOutlookItemCollection::put_IncludeRecurrences(VARIANT_BOOL include) {
  recurrences_ = include != VARIANT_FALSE;
  // The list is rebuilt, so an index used with Item before this call may now stand for another
  // entry.
  Expand();
  return S_OK;
}

HRESULT IPOutlookItemCollection::Restrict(BSTR restriction, IPOutlookItemCollection** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  std::vector<outlook::Condition> conditions;
  if (!restriction || !outlook::ParseRestriction(restriction, &conditions)) return E_INVALIDARG;
  // Every condition is checked before the new collection is made, so a restriction that names the
  // other folder's property is an error and not an empty result.
  for (const outlook::Condition& c : conditions)
    if (!outlook::OfFolder(folder_, c.property)) return E_INVALIDARG;
  auto* restricted = new IPOutlookItemCollection;
  restricted->folder_ = folder_;
  restricted->made_ = made_;
  // The entries are copied in their present order, so they need no new sort; the sort settings go
  // along for later use.
  restricted->sort_property_ = sort_property_;
  restricted->descending_ = descending_;
  // Its items are those found here (occurrences and all), whatever is asked of it later.
  for (const auto& entry : entries_)
    if (outlook::Satisfies(*entry, conditions)) restricted->sources_.push_back(entry);
  restricted->entries_ = restricted->sources_;
  *items = restricted;
  return S_OK;
}

HRESULT IPOutlookItemCollection::get_Count(int* count) {
  if (!count) return E_POINTER;
  *count = int(entries_.size());
  return S_OK;
}

HRESULT IPOutlookItemCollection::Item(int index, IDispatch** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  // Indexes start at 1: with 3 entries, 1 to 3 are valid and 1 is entries_[0]. The test against 1
  // comes first because a negative index cast to size_t would be huge.
  if (index < 1 || size_t(index) > entries_.size()) return E_INVALIDARG;
  *item = new IDispatch(entries_[size_t(index) - 1]);
  return S_OK;
}

ULONG IPOutlookItemCollection::AddRef() { return ++references_; }
ULONG IPOutlookItemCollection::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- items

HRESULT IDispatch::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Each successful call makes a new object over the same entry. The type has to fit what the
  // entry holds, so asking an appointment for IID_ITask leaves *object null and gives
  // E_NOINTERFACE.
  if (entry_->appointment && IsEqualGUID(iid, IID_IAppointment))
    *object = new IAppointment(entry_);
  else if (entry_->task && IsEqualGUID(iid, IID_ITask))
    *object = new ITask(entry_);
  return *object ? S_OK : E_NOINTERFACE;
}

ULONG IDispatch::AddRef() { return ++references_; }
ULONG IDispatch::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Defines a getter that checks the pointer before it evaluates the expression. The expression is
// pasted into the member function, so it can use entry_ directly.
#define OUTLOOK_GET(Class, Type, name, expression) \
  HRESULT Class::get_##name(Type* out) {           \
    if (!out) return E_POINTER;                    \
    *out = expression;                             \
    return S_OK;                                   \
  }

// An appointment's Start and End are the occurrence's, while the recurrence pattern reads the
// shared appointment and so describes the whole series. PatternStartDate takes off the remainder
// of the day: a start 3.4 days into the scale gives day 3, at midnight. An `until` of 0 means that
// the series has no end.
OUTLOOK_GET(IAppointment, DATE, Start, outlook::DateOf(entry_->start))
OUTLOOK_GET(IAppointment, DATE, End, outlook::DateOf(entry_->end))
OUTLOOK_GET(IAppointment, VARIANT_BOOL, AllDayEvent, outlook::Flag(entry_->appointment->all_day))
OUTLOOK_GET(IAppointment, VARIANT_BOOL, IsRecurring, outlook::Flag(entry_->appointment->recurring))
OUTLOOK_GET(IAppointment, VARIANT_BOOL, ReminderSet,
            outlook::Flag(entry_->appointment->reminder_set))
OUTLOOK_GET(IAppointment, LONG, Oid, LONG(entry_->appointment->oid))
OUTLOOK_GET(ITask, DATE, DueDate, outlook::DateOf(entry_->task->due))
OUTLOOK_GET(ITask, LONG, Importance, LONG(entry_->task->importance))
OUTLOOK_GET(ITask, VARIANT_BOOL, Complete, outlook::Flag(entry_->task->complete))
OUTLOOK_GET(ITask, LONG, Oid, LONG(entry_->task->oid))
OUTLOOK_GET(IRecurrencePattern, LONG, RecurrenceType, LONG(entry_->appointment->recurrence))
OUTLOOK_GET(IRecurrencePattern, DATE, PatternStartDate,
            outlook::DateOf(entry_->appointment->start -
                            entry_->appointment->start % outlook::kTicksPerDay))
OUTLOOK_GET(IRecurrencePattern, VARIANT_BOOL, NoEndDate,
            outlook::Flag(entry_->appointment->until == 0))
#undef OUTLOOK_GET

HRESULT IAppointment::get_Subject(BSTR* out) {
  // The appointment is not checked for null, because IDispatch::QueryInterface makes an
  // IAppointment only for an entry that has one. Copy deals with a null `out`.
  return outlook::Copy(entry_->appointment->subject, out);
}
HRESULT IAppointment::get_Location(BSTR* out) {
  return outlook::Copy(entry_->appointment->location, out);
}
HRESULT IAppointment::get_Body(BSTR* out) { return outlook::Copy(entry_->appointment->body, out); }
HRESULT ITask::get_Subject(BSTR* out) { return outlook::Copy(entry_->task->subject, out); }

// The pattern is given the same entry, so no request is needed, and each occurrence of a series
// leads to the same pattern.
HRESULT IAppointment::GetRecurrencePattern(IRecurrencePattern** pattern) {
  if (!pattern) return E_POINTER;
  *pattern = new IRecurrencePattern(entry_);
  return S_OK;
}

ULONG IAppointment::AddRef() { return ++references_; }
// Interface objects count their references separately: releasing the appointment does not release
// the IDispatch it was asked of, nor a pattern obtained from it.
ULONG IAppointment::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}
ULONG ITask::AddRef() { return ++references_; }
ULONG ITask::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}
ULONG IRecurrencePattern::AddRef() { return ++references_; }
ULONG IRecurrencePattern::Release() {
  // The remaining count is held in a local, since references_ cannot be read once the object is
  // deleted.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}
