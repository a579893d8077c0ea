#pragma once

// A bare ENet client speaking the services protocol, for the loopback tests and the relay
// benchmark and the hostile client. Connects to 127.0.0.1 only.

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/services/device_key.h"
#include "protocol/messages.h"

namespace testsupport {

class EnetTestClient {
 public:
  struct Packet {
    uint8_t channel;
    std::vector<uint8_t> bytes;
  };

  // `from`: the loopback address to send from (127.0.0.1 when null), so that a test can play
  // clients of several addresses.
  explicit EnetTestClient(const char* from = nullptr) {
    ENetAddress bind{};
    if (from) enet_address_set_host_ip(&bind, from);
    host_ = enet_host_create(from ? &bind : nullptr, 1, protocol::kChannelCount, 0, 0);
  }
  ~EnetTestClient() {
    if (peer_) {
      enet_peer_disconnect_now(peer_, protocol::kCleanDisconnect);
    }
    if (host_) enet_host_destroy(host_);
  }
  EnetTestClient(const EnetTestClient&) = delete;
  EnetTestClient& operator=(const EnetTestClient&) = delete;

  bool connect(uint16_t port, int timeoutMs = 3000) {
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = port;
    peer_ = enet_host_connect(host_, &addr, protocol::kChannelCount, 0);
    if (!peer_) return false;
    ENetEvent ev;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (enet_host_service(host_, &ev, 20) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return true;
    }
    // Frees the host's only peer slot, so connect can be called again on the same client while a
    // server is still starting.
    enet_peer_reset(peer_);
    peer_ = nullptr;
    return false;
  }

  // Nothing is sent once the server has closed the connection.
  void sendRaw(const std::vector<uint8_t>& bytes, uint8_t channel = protocol::kReliableChannel) {
    if (!peer_) return;
    const enet_uint32 flags = channel == protocol::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
    enet_host_flush(host_);
  }
  template <class M>
  void send(const M& m, uint8_t channel = protocol::kReliableChannel) {
    sendRaw(protocol::encode(m), channel);
  }

  // Services the connection for up to timeoutMs and keeps what arrives; false when the server
  // closed the connection.
  bool pump(int timeoutMs) {
    ENetEvent ev;
    // Only this first call waits; the loop then drains events that are already queued.
    int rc = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    while (rc > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        inbox_.push_back({ev.channelID, {ev.packet->data, ev.packet->data + ev.packet->dataLength}});
        // A received packet belongs to the caller, and the inbox holds its own copy of the bytes.
        enet_packet_destroy(ev.packet);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        peer_ = nullptr;
        return false;
      }
      rc = enet_host_check_events(host_, &ev);
    }
    return true;
  }

  // The first packet of type M within timeoutMs (earlier packets of other types are kept).
  template <class M>
  std::optional<M> waitFor(int timeoutMs = 3000, uint8_t* channel = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
        if (!it->bytes.empty() && it->bytes[0] == static_cast<uint8_t>(M::kType)) {
          auto m = protocol::decode<M>(it->bytes);
          if (channel) *channel = it->channel;
          // The packet is removed even when decoding failed, so a malformed one yields nullopt at
          // once instead of being found again.
          inbox_.erase(it);
          return m;
        }
      }
      if (std::chrono::steady_clock::now() >= end || !pump(10)) return std::nullopt;
    }
  }

  // The nonce of the latest Challenge: every one that arrived, waiting for one when none has.
  std::optional<protocol::Nonce> freshNonce(int timeoutMs = 3000) {
    std::optional<protocol::Nonce> n;
    while (auto c = waitFor<protocol::Challenge>(n ? 0 : timeoutMs)) n = c->nonce;
    return n;
  }
  // Signs up (name "" lets the server name the account) or signs in with the key of `secret`.
  std::optional<protocol::SignInResult> registerAs(const std::string& name, const protocol::Secret& secret,
                                                   int timeoutMs = 3000) {
    const auto n = freshNonce(timeoutMs);
    if (!n) return std::nullopt;
    send(protocol::Register{++request_, name, platform::devicePublicKey(secret), platform::signSignIn(secret, *n, 0)});
    return waitFor<protocol::SignInResult>(timeoutMs);
  }
  std::optional<protocol::SignInResult> signInAs(uint64_t id, const protocol::Secret& secret, int timeoutMs = 3000) {
    const auto n = freshNonce(timeoutMs);
    if (!n) return std::nullopt;
    send(protocol::SignIn{++request_, id, platform::signSignIn(secret, *n, id)});
    return waitFor<protocol::SignInResult>(timeoutMs);
  }

  ENetHost* host() { return host_; }
  std::deque<Packet>& inbox() { return inbox_; }

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::deque<Packet> inbox_;
  uint32_t request_ = 0;
};

}  // namespace testsupport
