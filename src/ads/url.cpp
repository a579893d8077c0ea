/*
 * Passes an address fixed at compile time to the device service.
 */
#include "ads/url.h"

#include "platform/device/device.h"

namespace ads {

const char* const url::kPolicyAddress = TRELVAN_PRIVACY_POLICY_URL;

void url::tikla() { device().openURL(kPolicyAddress); }

}  // namespace ads
