/*
 * Runs one ENet host for a Server: poll() turns network events into onConnect, onPacket and
 * onDisconnect calls and flushes what was queued meanwhile. During poll() ENet shows each incoming
 * datagram to refuseConnect(), which drops connection attempts over the per-address limits before
 * they take a slot; sweepHandshakes() frees slots whose handshake stalls. A peer number is its
 * index in host_->peers, and handshakeSince_ runs parallel to that array. listen() starts ENet and
 * shuts it down again if it fails; after that the destructor does.
 */
#include "services/enet_host.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace services {
namespace {

// A peer that answers nothing for this long is timed out (ENet's own retry limits between).
constexpr enet_uint32 kTimeoutMinMs = 3000;
constexpr enet_uint32 kTimeoutMaxMs = 8000;

// The host whose poll() runs on this thread, for ENet's intercept callback (which gets only
// the ENet host).
thread_local EnetHost* tPolling = nullptr;

// A return of 1 makes ENet discard the datagram, 0 lets it handle it as usual.
int ENET_CALLBACK intercept(ENetHost*, ENetEvent*) { return tPolling && tPolling->refuseConnect() ? 1 : 0; }

// Steady clock, so a change of the system time neither refills a bucket nor expires a handshake;
// only differences between two readings mean anything.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool parseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string p = text.substr(colon + 1);
  // At most five digits keeps stoi within int; 99999 gets through here and fails the range test
  // below.
  if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(p);
  if (value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

std::string addressText(uint32_t enetHost) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = enetHost;  // ENet keeps the address in network order, as in_addr does
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::unique_ptr<EnetHost> EnetHost::listen(const std::string& address, uint16_t port, const HostLimits& limits,
                                           std::string& error) {
  if (enet_initialize() != 0) {
    error = "ENet cannot start";
    return nullptr;
  }
  ENetAddress addr{};
  if (enet_address_set_host_ip(&addr, address.c_str()) != 0 && enet_address_set_host(&addr, address.c_str()) != 0) {
    error = "cannot resolve the listening address " + address;
    enet_deinitialize();
    return nullptr;
  }
  addr.port = port;
  std::unique_ptr<EnetHost> h(new EnetHost());
  h->host_ = enet_host_create(&addr, limits.maxPeers, 2, 0, 0);
  if (!h->host_) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + " (in use, or not an address of this machine)";
    // The destructor skips its cleanup while host_ is null, so ENet is shut down here.
    enet_deinitialize();
    return nullptr;
  }
  h->limits_ = limits;
  h->host_->duplicatePeers = limits.peersPerAddress;
  h->host_->maximumPacketSize = limits.maxPacketBytes;
  h->host_->maximumWaitingData = limits.maxWaitingBytes;
  h->host_->intercept = intercept;
  enet_socket_set_option(h->host_->socket, ENET_SOCKOPT_RCVBUF, limits.receiveBufferBytes);
  h->handshakeSince_.assign(h->host_->peerCount, -1);
  return h;
}

EnetHost::~EnetHost() {
  if (host_) {
    enet_host_destroy(host_);
    enet_deinitialize();
  }
}

bool EnetHost::refuseConnect() {
  // Only a CONNECT command to no peer yet opens a slot; everything else goes on to ENet.
  const uint8_t* d = host_->receivedData;
  const size_t n = host_->receivedDataLength;
  if (n < 2) return false;
  // The first two bytes carry the peer id and flags in network order. 0x8FFF, say, has all twelve
  // id bits set, meaning no peer yet, and the sent-time flag, so the header is 4 bytes long and
  // the command is at d[4].
  uint16_t peerField = 0;
  std::memcpy(&peerField, d, 2);
  peerField = ENET_NET_TO_HOST_16(peerField);
  if ((peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
  const size_t header = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  if (n <= header || (d[header] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;

  const uint32_t from = host_->receivedAddress.host;
  const int64_t now = steadyMs();
  Bucket& b = connectBuckets_[from];
  if (b.lastMs == 0) {
    b.tokens = limits_.connectsPerSecond;
  } else {
    // Refills for the time passed, up to a full bucket: at 20 a second, 150 ms add 3 tokens.
    // Refused attempts move lastMs too, but the fraction gained stays in tokens.
    b.tokens = std::min(limits_.connectsPerSecond,
                        b.tokens + limits_.connectsPerSecond * static_cast<double>(now - b.lastMs) / 1000.0);
  }
  b.lastMs = now;
  if (b.tokens < 1.0) {
    ++drops_.connectRate;
    logDrop("connection attempts too often");
    return true;
  }
  // Spent before the count below, so an attempt refused for holding too many connections costs a
  // token too.
  b.tokens -= 1.0;
  size_t held = 0;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == from) ++held;
  }
  // The new attempt has no slot yet, so with a limit of 16 the 17th is refused.
  if (held >= limits_.peersPerAddress) {
    ++drops_.perAddress;
    logDrop("too many connections from one address");
    return true;
  }
  return false;
}

void EnetHost::logDrop(const char* reason) {
  const int64_t now = steadyMs();
  if (!log_ || now - lastLogMs_ < 1000) return;
  lastLogMs_ = now;
  log_("refused " + std::to_string(drops_.total()) + " connection attempts so far (per address " +
       std::to_string(drops_.perAddress) + ", too often " + std::to_string(drops_.connectRate) +
       ", handshake not completed " + std::to_string(drops_.halfOpen) + "); latest: " + reason + " from " +
       addressText(host_->receivedAddress.host));
}

void EnetHost::sweepHandshakes(int64_t now) {
  if (now - lastSweepMs_ < 250) return;
  lastSweepMs_ = now;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    const bool shaking = p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                         p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
                         p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
    if (!shaking) {
      handshakeSince_[i] = -1;
    } else if (handshakeSince_[i] < 0) {
      // Timed from the first sweep that sees the handshake, so a slot is held slightly longer than
      // handshakeMs.
      handshakeSince_[i] = now;
    } else if (now - handshakeSince_[i] > limits_.handshakeMs) {
      handshakeSince_[i] = -1;
      ++drops_.halfOpen;
      // Raises no event, and none is needed: the server first hears of a peer through onConnect,
      // after its handshake.
      enet_peer_reset(&p);
      if (log_ && now - lastLogMs_ >= 1000) {
        lastLogMs_ = now;
        log_("freed " + std::to_string(drops_.halfOpen) + " slots of handshakes never completed so far");
      }
    }
  }
  // Forget the connection-rate buckets of addresses that have been quiet for 10 s: a full
  // bucket is what a new address gets anyway.
  if (connectBuckets_.size() > 1024)
    std::erase_if(connectBuckets_, [&](const auto& kv) { return now - kv.second.lastMs > 10000; });
}

void EnetHost::poll(Server& server, uint32_t timeoutMs) {
  tPolling = this;
  server.tick(steadyMs());
  ENetEvent ev;
  int rc = enet_host_service(host_, &ev, timeoutMs);
  while (rc > 0) {
    const uint32_t peer = static_cast<uint32_t>(ev.peer - host_->peers);
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(ev.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
        // The wait above may have taken up to timeoutMs, and onConnect takes no time of its own.
        server.tick(steadyMs());
        server.onConnect(peer, addressText(ev.peer->address.host));
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // The span points into ENet's packet, freed on the next line: the server must copy what it
        // keeps.
        server.onPacket(peer, ev.channelID, {ev.packet->data, ev.packet->dataLength}, steadyMs());
        enet_packet_destroy(ev.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        // A timeout arrives as a disconnect with data 0; a client that closes its connection
        // sends kCleanDisconnect.
        server.onDisconnect(peer, ev.data != protocol::kCleanDisconnect);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    rc = enet_host_check_events(host_, &ev);
  }
  const int64_t now = steadyMs();
  server.tick(now);
  sweepHandshakes(now);
  // Sends what the handlers and tick() queued now instead of at the next poll().
  enet_host_flush(host_);
  tPolling = nullptr;
}

void EnetHost::send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) {
  if (peer >= host_->peerCount) return;
  ENetPeer* p = &host_->peers[peer];
  if (p->state != ENET_PEER_STATE_CONNECTED) return;
  const enet_uint32 flags = channel == protocol::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* pk = enet_packet_create(packet.data(), packet.size(), flags);
  // ENet takes ownership of the packet only when the send succeeds.
  if (enet_peer_send(p, channel, pk) != 0) enet_packet_destroy(pk);
}

void EnetHost::disconnect(uint32_t peer) {
  if (peer < host_->peerCount) enet_peer_disconnect_later(&host_->peers[peer], 0);
}

void EnetHost::close(uint32_t peer) {
  // Drops the peer at once, unsent packets included. ENet raises no event for this, so poll()
  // makes no onDisconnect call for it.
  if (peer < host_->peerCount) enet_peer_disconnect_now(&host_->peers[peer], 0);
}

}  // namespace services
