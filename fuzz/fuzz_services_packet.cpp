// The server's packet decoding and handling: each input is a little conversation of packets
// from three connections, on both channels, against a server with an in-memory store. The
// first connections register and quick-match so that room and relay paths are reached too.

#include <cstdint>
#include <cstring>

#include "platform/services/device_key.h"
#include "services/fake_transport.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/sqlite_store.h"

namespace {

struct World {
  World() {
    services::initSecrets();
    std::string error;
    store = services::SqliteStore::open(":memory:", error);
    services::ServerSettings settings;
    settings.clock = [] { return int64_t{1704672000}; };
    server = std::make_unique<services::Server>(*store, net, settings);
    for (uint32_t p = 0; p < 3; ++p) server->onConnect(p);
    for (uint32_t p = 0; p < 2; ++p) {
      protocol::Secret secret{};
      secret.fill(static_cast<uint8_t>(p + 1));
      const auto challenge = net.take<protocol::Challenge>(p);
      protocol::Register r{p, "Player" + std::to_string(p), platform::devicePublicKey(secret),
                           platform::signSignIn(secret, challenge.at(0).nonce, 0)};
      server->onPacket(p, 0, protocol::encode(r), 0);
      server->onPacket(p, 0, protocol::encode(protocol::QuickMatch{p, 1, 1, 0}), 0);
    }
  }
  testsupport::FakeTransport net;
  std::unique_ptr<services::SqliteStore> store;
  std::unique_ptr<services::Server> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World w;
  // Framing of the input: [peer & channel byte][u16 length][bytes]... until the input ends.
  int64_t ms = 0;
  while (size >= 3) {
    const uint8_t route = data[0];
    size_t n = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    data += 3;
    size -= 3;
    if (n > size) n = size;
    const uint32_t peer = route % 4;  // peer 3 never connected
    const uint8_t channel = (route >> 2) & 3;
    if (route & 0x80) {
      w.server->onDisconnect(peer, route & 0x40);
      w.server->onConnect(peer);
    }
    w.server->onPacket(peer, channel, {data, n}, ms);
    ms += 7;
    data += n;
    size -= n;
    w.net.sent.clear();
  }
  return 0;
}
