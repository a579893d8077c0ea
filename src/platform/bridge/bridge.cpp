/*
 * Stores one factory per class name and runs it at each create; an empty factory counts as an
 * unknown class.
 */
#include "platform/bridge/bridge.h"

namespace platform {

void Bridge::registerClass(std::string className, Factory factory) {
  classes_[std::move(className)] = std::move(factory);
}

std::shared_ptr<PlatformObject> Bridge::create(std::string_view className) const {
  auto it = classes_.find(className);
  if (it == classes_.end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace platform
