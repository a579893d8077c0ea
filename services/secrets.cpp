/*
 * Hashes and checks device secrets with libsodium; initSecrets() must succeed before newSalt()
 * draws random bytes.
 */
#include "services/secrets.h"

#include <sodium.h>

namespace services {

// sodium_init() gives 1 when it already ran, so a repeated call counts as success.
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

bool secretMatches(const protocol::Secret& secret, const Salt& salt, const SecretHash& stored) {
  const SecretHash h = hashSecret(secret, salt);
  return sodium_memcmp(h.data(), stored.data(), h.size()) == 0;
}

}  // namespace services
