#pragma once

// A Transport that keeps what the server sent, per peer, for the server tests and fuzzing.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "protocol/messages.h"
#include "services/server.h"

namespace testsupport {

class FakeTransport : public services::Transport {
 public:
  struct Sent {
    uint8_t channel;
    std::vector<uint8_t> bytes;
  };
  void send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) override {
    sent[peer].push_back({channel, {packet.begin(), packet.end()}});
  }
  void disconnect(uint32_t peer) override { closed.insert(peer); }

  // Every message of type M sent to `peer` so far, decoded; the record of them is cleared.
  template <class M>
  std::vector<M> take(uint32_t peer) {
    std::vector<M> out;
    auto& list = sent[peer];
    for (auto it = list.begin(); it != list.end();) {
      if (!it->bytes.empty() && it->bytes[0] == static_cast<uint8_t>(M::kType)) {
        if (auto m = protocol::decode<M>(it->bytes)) out.push_back(*m);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

  std::map<uint32_t, std::vector<Sent>> sent;
  std::set<uint32_t> closed;
};

}  // namespace testsupport
