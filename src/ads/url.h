#pragma once
// The privacy-policy link: opens the publisher's policy page in the system browser. The page
// address is a setting of the build (TRELVAN_PRIVACY_POLICY_URL); the device service opens it
// without a shell and refuses anything that is not a plain web address.

#include "platform/core/component.h"

namespace ads {

class url : public platform::Behaviour {
 public:
  // The policy page, as the build was configured.
  static const char* const kPolicyAddress;

  const char* typeName() const override { return "url"; }
  void tikla();
  // The menu's link is a 3D button: a tap on it opens the page.
  void onTap() override { tikla(); }
};

}  // namespace ads
