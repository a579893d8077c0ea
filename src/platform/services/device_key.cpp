/*
 * Derives an Ed25519 key pair from the device secret on each call, then returns its public half or
 * signs a sign-in message with its secret half. No key is stored: the same secret gives the same
 * pair, so signatures match the public key handed out earlier.
 */
#include "platform/services/device_key.h"

#include <sodium.h>

namespace platform {
namespace {

void keyPair(const std::array<uint8_t, 32>& secret, protocol::PublicKey& pk,
             std::array<uint8_t, crypto_sign_SECRETKEYBYTES>& sk) {
  // Idempotent; the derivation below needs no random source, so its answer does not matter.
  if (sodium_init() < 0) return;
  std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
  // The seed is a keyed hash of the secret, so the raw secret is not itself the signing seed.
  crypto_generichash(seed.data(), seed.size(), secret.data(), secret.size(),
                     reinterpret_cast<const uint8_t*>(protocol::kSignInSeedKey), sizeof protocol::kSignInSeedKey - 1);
  crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
  sodium_memzero(seed.data(), seed.size());
}

}  // namespace

protocol::PublicKey devicePublicKey(const std::array<uint8_t, 32>& secret) {
  protocol::PublicKey pk{};
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  keyPair(secret, pk, sk);
  // A plain memset just before the buffer goes out of scope could be optimised away;
  // sodium_memzero is not.
  sodium_memzero(sk.data(), sk.size());
  return pk;
}

protocol::Signature signSignIn(const std::array<uint8_t, 32>& secret, const protocol::Nonce& nonce, uint64_t playerId) {
  protocol::PublicKey pk{};
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  keyPair(secret, pk, sk);
  const auto m = protocol::signInMessage(nonce, playerId);
  protocol::Signature sig{};
  crypto_sign_detached(sig.data(), nullptr, m.data(), m.size(), sk.data());
  sodium_memzero(sk.data(), sk.size());
  return sig;
}

}  // namespace platform
