// The restriction texts of Pocket Outlook's items collections: conditions on an item's properties,
// joined by AND, as "[End] > <46013 " or "[Complete] = FALSE AND [DueDate] = <46014". A value is
// TRUE, FALSE or a number (a date as days since 30 December 1899), which may follow a "<" as the
// device's date texts are written. Names and words compare without case.
#pragma once

#include <string_view>
#include <vector>

namespace outlook {

enum class Property {
  Start,
  End,
  AllDayEvent,
  IsRecurring,
  ReminderSet,
  DueDate,
  Complete,
  Importance
};
enum class Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct Condition {
  Property property;
  Compare compare;
  double value;  // TRUE 1, FALSE 0
};

// A property's name in brackets ("[Start]"), as Sort takes it.
bool ParseProperty(std::u16string_view text, Property* property);
// False for a text that is not such a restriction (nothing is added then).
bool ParseRestriction(std::u16string_view text, std::vector<Condition>* conditions);
bool Holds(Compare compare, double left, double right);

}  // namespace outlook
