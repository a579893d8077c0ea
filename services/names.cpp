/*
 * Checks length first, so front() and back() never meet an empty name, then walks the characters,
 * remembering the previous one to catch double spaces.
 */
#include "services/names.h"

namespace services {

bool validDisplayName(std::string_view name) {
  if (name.size() < 3 || name.size() > 16) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  char prev = 0;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ' ';
    if (!ok || (c == ' ' && prev == ' ')) return false;
    prev = c;
  }
  return true;
}

}  // namespace services
