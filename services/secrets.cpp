/*
 * Wraps libsodium for sign-in: it draws random salts and nonces, hashes a device secret under its
 * salt and checks signatures over a nonce.
 */
#include "services/secrets.h"

#include <sodium.h>

namespace services {

// sodium_init() returns 1 when the library already runs, so a repeated call still succeeds.
bool initSecrets() { return sodium_init() >= 0; }

Salt newSalt() {
  Salt s;
  randombytes_buf(s.data(), s.size());
  return s;
}

SecretHash hashSecret(const protocol::Secret& secret, const Salt& salt) {
  SecretHash h;
  crypto_generichash(h.data(), h.size(), secret.data(), secret.size(), salt.data(), salt.size());
  return h;
}

protocol::Nonce newNonce() {
  protocol::Nonce n;
  randombytes_buf(n.data(), n.size());
  return n;
}

bool verifySignIn(const protocol::PublicKey& key, const protocol::Signature& signature, const protocol::Nonce& nonce,
                  uint64_t playerId) {
  // The message is rebuilt from this nonce and player id, so a signature made over another pair
  // fails.
  const auto m = protocol::signInMessage(nonce, playerId);
  return crypto_sign_verify_detached(signature.data(), m.data(), m.size(), key.data()) == 0;
}

bool secretMatches(const protocol::Secret& secret, const Salt& salt, const SecretHash& stored) {
  const SecretHash h = hashSecret(secret, salt);
  return sodium_memcmp(h.data(), stored.data(), h.size()) == 0;
}

}  // namespace services
