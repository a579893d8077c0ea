#pragma once

// Counters kept in the preferences (money, charges, drinks) are ints: what is added to them
// stops at the int's end instead of wrapping round to a debt.

#include <climits>

namespace playerdata {

constexpr int saturatingAdd(int value, int add) {
  if (add > 0 && value > INT_MAX - add) return INT_MAX;
  if (add < 0 && value < INT_MIN - add) return INT_MIN;
  return value + add;
}

}  // namespace playerdata
