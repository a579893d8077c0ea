#pragma once

// Sign-in by proof of possession. The device secret never travels: the device derives an
// Ed25519 key pair from it (its seed is BLAKE2b-256 of the secret keyed with
// "trelvan sign-in key") and the server keeps only the public half. Each connection gets a
// fresh random nonce from the server (Challenge); the device signs signInMessage() of that nonce
// and its player id (0 when registering) and the server checks the signature with the stored
// key. A captured sign-in is worthless on another connection (another nonce) and on the same one
// (each nonce is taken once), and a stolen database holds only public keys.
//
// Only the layout lives here; the device signs in src/platform/services (device_key.h), the
// server checks in services/secrets.h, each through libsodium.

#include <array>
#include <cstdint>
#include <cstring>

namespace protocol {

inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kPublicKeySize = 32;
inline constexpr size_t kSignatureSize = 64;
using Nonce = std::array<uint8_t, kNonceSize>;
using PublicKey = std::array<uint8_t, kPublicKeySize>;
using Signature = std::array<uint8_t, kSignatureSize>;

inline constexpr char kSignInContext[] = "trelvan sign-in v1";  // 18 bytes, no terminator signed
inline constexpr char kSignInSeedKey[] = "trelvan sign-in key";
inline constexpr size_t kSignInMessageSize = sizeof kSignInContext - 1 + kNonceSize + 8;

// What is signed: the context, the nonce, the player id as u64 little-endian.
inline std::array<uint8_t, kSignInMessageSize> signInMessage(const Nonce& nonce, uint64_t playerId) {
  std::array<uint8_t, kSignInMessageSize> m{};
  constexpr size_t c = sizeof kSignInContext - 1;
  std::memcpy(m.data(), kSignInContext, c);
  std::memcpy(m.data() + c, nonce.data(), kNonceSize);
  for (size_t i = 0; i < 8; ++i) m[c + kNonceSize + i] = static_cast<uint8_t>(playerId >> (8 * i));
  return m;
}

}  // namespace protocol
