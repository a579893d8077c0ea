#pragma once

// Sign-in checks. An account holds the public key of the device's sign-in key pair
// (protocol/proof.h) and is signed in by a signature over a fresh nonce. Accounts made before
// keep, until their next sign-in, a random 16-byte salt and the keyed BLAKE2b hash
// (crypto_generichash, 32 bytes) of the device secret under it: the one sign-in that moves them
// over carries the secret. A device secret holds 256 random bits, so a slow password hash would
// add nothing but CPU time.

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
protocol::Nonce newNonce();
bool verifySignIn(const protocol::PublicKey& key, const protocol::Signature& signature, const protocol::Nonce& nonce,
                  uint64_t playerId);

}  // namespace services
