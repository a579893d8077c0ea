#pragma once
// The bridge to platform objects: the game creates an object of a platform class by its name
// and calls its methods by name with string arguments, as an engine's bridge to Java objects
// does. The platform side registers the classes it provides. An unknown class gives no object
// and an unknown method does nothing: calls across the bridge fail quietly.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PlatformObject {
 public:
  virtual ~PlatformObject() = default;
  // Calls `method` with `args`; false when the object has no such method (nothing happens).
  virtual bool call(std::string_view method, const std::vector<std::string>& args) = 0;
};

class Bridge {
 public:
  // Creates an object of the class with no constructor arguments.
  using Factory = std::function<std::shared_ptr<PlatformObject>()>;

  // Registers (or replaces) the class `className`.
  void registerClass(std::string className, Factory factory);
  // A new object of `className`; none when the class is unknown or cannot be created.
  std::shared_ptr<PlatformObject> create(std::string_view className) const;

 private:
  std::map<std::string, Factory, std::less<>> classes_;
};

}  // namespace platform
