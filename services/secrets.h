#pragma once

// Device secrets are never stored: the server keeps a random 16-byte salt and the keyed BLAKE2b
// hash (libsodium's crypto_generichash, 32 bytes) of the secret under that salt. A device secret
// holds 256 random bits, so a slow password hash would add nothing but CPU time per sign-in.

#include <array>
#include <cstdint>

#include "protocol/messages.h"

namespace services {

using Salt = std::array<uint8_t, 16>;
using SecretHash = std::array<uint8_t, 32>;

// Initialises libsodium; false when the library cannot start (no entropy source).
bool initSecrets();
Salt newSalt();
SecretHash hashSecret(const protocol::Secret& secret, const Salt& salt);
// Constant-time comparison of the secret's hash with the stored one.
bool secretMatches(const protocol::Secret& secret, const Salt& salt, const SecretHash& stored);

}  // namespace services
