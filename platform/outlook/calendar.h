// Pocket Outlook's calendar and tasks: the application's default folders, their items
// collections (sorted, restricted, and with each occurrence of a recurring appointment when asked),
// appointments with their recurrence patterns, and tasks. A folder reads its items from the
// device when it hands out its collection; everything after that is local to the program.
#pragma once

#include <memory>
#include <vector>

#include "platform/outlook/folders.h"
#include "platform/outlook/outlook.h"

typedef double DATE;  // local time in days since 30 December 1899
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// A folder's item: which of the folder's changes are posted to the log-on window
// (PIMFOLDERNOTIFICATION_*).
#define PIMPR_FOLDERNOTIFICATIONS ((CEPROPID)0x10010013)

extern const IID IID_IItem;
extern const IID IID_IAppointment;
extern const IID IID_ITask;

namespace outlook {
struct Entry;  // one item of a collection
}

// An occurrence's series.
class IRecurrencePattern {
 public:
  HRESULT get_RecurrenceType(LONG* type);    // OlRecurrenceType
  HRESULT get_PatternStartDate(DATE* date);  // the day of the first occurrence
  HRESULT get_NoEndDate(VARIANT_BOOL* no_end);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IAppointment;
  explicit IRecurrencePattern(std::shared_ptr<const outlook::Entry> entry)
      : entry_(std::move(entry)) {}
  ~IRecurrencePattern() = default;

  std::shared_ptr<const outlook::Entry> entry_;
  std::atomic<ULONG> references_{1};
};

// One appointment, or one occurrence of a recurring one (its own start and end). Texts are
// copies to free with SysFreeString.
class IAppointment {
 public:
  HRESULT get_Start(DATE* start);
  HRESULT get_End(DATE* end);
  HRESULT get_AllDayEvent(VARIANT_BOOL* all_day);
  HRESULT get_IsRecurring(VARIANT_BOOL* recurring);
  HRESULT get_ReminderSet(VARIANT_BOOL* reminder);
  HRESULT get_Subject(BSTR* subject);
  HRESULT get_Location(BSTR* location);
  HRESULT get_Body(BSTR* body);
  HRESULT get_Oid(LONG* oid);
  HRESULT GetRecurrencePattern(IRecurrencePattern** pattern);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IDispatch;
  explicit IAppointment(std::shared_ptr<const outlook::Entry> entry) : entry_(std::move(entry)) {}
  ~IAppointment() = default;

  std::shared_ptr<const outlook::Entry> entry_;
  std::atomic<ULONG> references_{1};
};

class ITask {
 public:
  HRESULT get_DueDate(DATE* due);  // 1 January 4501 for a task without one
  HRESULT get_Subject(BSTR* subject);
  HRESULT get_Importance(LONG* importance);  // OlImportance
  HRESULT get_Complete(VARIANT_BOOL* complete);
  HRESULT get_Oid(LONG* oid);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IDispatch;
  explicit ITask(std::shared_ptr<const outlook::Entry> entry) : entry_(std::move(entry)) {}
  ~ITask() = default;

  std::shared_ptr<const outlook::Entry> entry_;
  std::atomic<ULONG> references_{1};
};

// An item of a collection: IID_IAppointment or IID_ITask by the folder it came from.
class IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IPOutlookItemCollection;
  explicit IDispatch(std::shared_ptr<const outlook::Entry> entry) : entry_(std::move(entry)) {}
  ~IDispatch() = default;

  std::shared_ptr<const outlook::Entry> entry_;
  std::atomic<ULONG> references_{1};
};

// A folder's items. Property names are written in brackets ("[Start]"); Sort and Restrict take the
// properties of the folder's items only (E_INVALIDARG otherwise). With IncludeRecurrences, a
// recurring appointment is each of its occurrences from a year before the collection was made to
// a year after it; without, it is its first occurrence.
class IPOutlookItemCollection {
 public:
  HRESULT Sort(BSTR property, VARIANT_BOOL descending);
  HRESULT put_IncludeRecurrences(VARIANT_BOOL include);
  // A new collection of the items the restriction holds for (see restriction.h), in this order.
  HRESULT Restrict(BSTR restriction, IPOutlookItemCollection** items);
  HRESULT get_Count(int* count);
  HRESULT Item(int index, IDispatch** item);  // from 1
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IFolder;
  IPOutlookItemCollection() = default;
  ~IPOutlookItemCollection() = default;
  bool Read();    // the folder's items from the device
  void Expand();  // the entries from the items, with or without the occurrences
  void Order();

  int folder_ = 0;
  std::vector<std::shared_ptr<const outlook::Entry>> sources_;  // one entry an item of the folder
  std::vector<std::shared_ptr<const outlook::Entry>> entries_;  // what the collection holds
  uint64_t made_ = 0;                                           // local ticks when it was made
  bool recurrences_ = false;
  int sort_property_ = -1;  // an outlook::Property, or -1 for the folder's order
  bool descending_ = false;
  std::atomic<ULONG> references_{1};
};

class IFolder {
 public:
  HRESULT get_Items(IPOutlookItemCollection** items);
  // IID_IItem: the folder's item, whose PIMPR_FOLDERNOTIFICATIONS subscribes the log-on window.
  HRESULT QueryInterface(REFIID iid, void** object);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IPOutlookApp2;
  IFolder(int folder, LONG window) : folder_(folder), window_(window) {}
  ~IFolder() = default;

  int folder_;
  LONG window_;
  std::atomic<ULONG> references_{1};
};
