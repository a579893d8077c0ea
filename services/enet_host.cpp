/*
 * Bridges ENet and Server: poll() turns network events into calls on Server, which answers through
 * send() and disconnect(). A peer is named by its slot in the host's peer array, so a number comes
 * back into use after its connection ends. listen() starts ENet, and it is shut down either on a
 * failure there or in the destructor.
 */
#include "services/enet_host.h"

#include <enet/enet.h>

#include <chrono>

namespace services {
namespace {

// A peer that answers nothing for this long is timed out (ENet's own retry limits between).
constexpr enet_uint32 kTimeoutMinMs = 3000;
constexpr enet_uint32 kTimeoutMaxMs = 8000;

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool parseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  // Searching from the right leaves colons inside the host alone: "::1:7777" gives host "::1" and
  // port 7777.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string p = text.substr(colon + 1);
  // Five digits at most keep std::stoi from overflowing, and the digit test refuses the sign or
  // leading space it would accept; "70000" passes here and falls to the range check.
  if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(p);
  if (value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

std::unique_ptr<EnetHost> EnetHost::listen(const std::string& address, uint16_t port, size_t maxPeers,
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
  h->host_ = enet_host_create(&addr, maxPeers, 2, 0, 0);
  if (!h->host_) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + " (in use, or not an address of this machine)";
    // h still has a null host_, so its destructor skips the shutdown and ENet is not stopped
    // twice.
    enet_deinitialize();
    return nullptr;
  }
  return h;
}

EnetHost::~EnetHost() {
  if (host_) {
    enet_host_destroy(host_);
    enet_deinitialize();
  }
}

void EnetHost::poll(Server& server, uint32_t timeoutMs) {
  ENetEvent ev;
  int rc = enet_host_service(host_, &ev, timeoutMs);
  while (rc > 0) {
    const uint32_t peer = static_cast<uint32_t>(ev.peer - host_->peers);
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(ev.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
        server.onConnect(peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // The span points into the ENet packet destroyed on the next line, so bytes needed later
        // must be copied.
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
    // Takes events already queued, without waiting, so the loop ends once they are drained.
    rc = enet_host_check_events(host_, &ev);
  }
  enet_host_flush(host_);
}

void EnetHost::send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) {
  if (peer >= host_->peerCount) return;
  ENetPeer* p = &host_->peers[peer];
  if (p->state != ENET_PEER_STATE_CONNECTED) return;
  const enet_uint32 flags = channel == protocol::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* pk = enet_packet_create(packet.data(), packet.size(), flags);
  // ENet owns the packet once it is queued; after a refusal it is still ours to free.
  if (enet_peer_send(p, channel, pk) != 0) enet_packet_destroy(pk);
}

void EnetHost::disconnect(uint32_t peer) {
  if (peer < host_->peerCount) enet_peer_disconnect_later(&host_->peers[peer], 0);
}

}  // namespace services
