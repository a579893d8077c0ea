#pragma once

// The server's ENet side: one host on the listening address with two channels (reliable,
// unreliable), peers numbered by their slot, events handed to Server, sends carried out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/server.h"

typedef struct _ENetHost ENetHost;

namespace services {

// What one address may hold of the host, and what a packet may be. A connection attempt over a
// limit is dropped before ENet gives it a peer slot.
struct HostLimits {
  size_t maxPeers = 4000;             // connections at once, every address together
  size_t peersPerAddress = 16;        // connections at once from one IP address, handshakes included
  double connectsPerSecond = 20;      // connection attempts per second from one IP address (burst as many)
  int64_t handshakeMs = 3000;         // a handshake not completed in this time frees its slot
  size_t maxPacketBytes = 4096;       // the largest message is a reliable room message of 1401 bytes
  size_t maxWaitingBytes = 64 * 1024; // per connection: received data waiting to be handed over
  int receiveBufferBytes = 4 << 20;   // the socket's kernel receive buffer (the kernel may cap it)
};

// Connection attempts the host dropped, by reason.
struct HostDrops {
  uint64_t perAddress = 0;   // the address already holds peersPerAddress connections
  uint64_t connectRate = 0;  // the address tried to connect too often
  uint64_t halfOpen = 0;     // handshakes not completed in time
  uint64_t total() const { return perAddress + connectRate + halfOpen; }
};

class EnetHost final : public Transport {
 public:
  // nullptr with `error` set when ENet cannot start or the address cannot be bound.
  static std::unique_ptr<EnetHost> listen(const std::string& address, uint16_t port, const HostLimits& limits,
                                          std::string& error);
  ~EnetHost() override;

  void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Waits up to timeoutMs for network events, hands every pending one to `server`, then sends
  // what the server queued.
  void poll(Server& server, uint32_t timeoutMs);

  void send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) override;
  void disconnect(uint32_t peer) override;
  void close(uint32_t peer) override;

  const HostDrops& drops() const { return drops_; }
  // Called by ENet for every datagram before it is read (a C callback, hence public).
  bool refuseConnect();

 private:
  struct Bucket {
    double tokens = 0;
    int64_t lastMs = 0;
  };
  EnetHost() = default;
  void sweepHandshakes(int64_t nowMs);
  void logDrop(const char* reason);

  ENetHost* host_ = nullptr;
  HostLimits limits_;
  HostDrops drops_;
  std::function<void(const std::string&)> log_;
  std::unordered_map<uint32_t, Bucket> connectBuckets_;  // by IPv4 address
  std::vector<int64_t> handshakeSince_;                  // by peer slot; -1 when not in a handshake
  int64_t lastSweepMs_ = 0;
  int64_t lastLogMs_ = -1000000;
};

// An IPv4 address as dotted text.
std::string addressText(uint32_t enetHost);

// Splits "HOST:PORT"; false for anything else (a port outside 1 to 65535 included).
bool parseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace services
