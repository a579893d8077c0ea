#pragma once

// The device's sign-in key (protocol/proof.h): the Ed25519 key pair derived from the device
// secret, through libsodium. The secret key exists only while a signature is made.

#include <array>
#include <cstdint>

#include "protocol/proof.h"

namespace platform {

protocol::PublicKey devicePublicKey(const std::array<uint8_t, 32>& secret);
protocol::Signature signSignIn(const std::array<uint8_t, 32>& secret, const protocol::Nonce& nonce, uint64_t playerId);

}  // namespace platform
