#pragma once

// The server's ENet side: one host on the listening address with two channels (reliable,
// unreliable), peers numbered by their slot, events handed to Server, sends carried out.

#include <cstdint>
#include <memory>
#include <string>

#include "services/server.h"

typedef struct _ENetHost ENetHost;

namespace services {

class EnetHost final : public Transport {
 public:
  // nullptr with `error` set when ENet cannot start or the address cannot be bound.
  static std::unique_ptr<EnetHost> listen(const std::string& address, uint16_t port, size_t maxPeers,
                                          std::string& error);
  ~EnetHost() override;

  // Waits up to timeoutMs for network events, hands every pending one to `server`, then sends
  // what the server queued.
  void poll(Server& server, uint32_t timeoutMs);

  void send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) override;
  void disconnect(uint32_t peer) override;

 private:
  EnetHost() = default;
  ENetHost* host_ = nullptr;
};

// Splits "HOST:PORT"; false for anything else (a port outside 1 to 65535 included).
bool parseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace services
