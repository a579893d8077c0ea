#pragma once

// The byte pipe between the services client and its server. EnetLink is the real one: ENet on
// a thread of its own, so the game's frame never waits on the network; events are queued and
// taken on the main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ServicesLink {
 public:
  struct Event {
    enum class Kind { Connected, Failed, Disconnected, Packet };
    Kind kind = Kind::Packet;
    uint8_t channel = 0;
    std::vector<uint8_t> bytes;
  };
  virtual ~ServicesLink() = default;
  // Starts connecting (again); Connected or Failed follows. Does nothing while connected.
  virtual void connect() = 0;
  virtual void send(uint8_t channel, std::vector<uint8_t> bytes) = 0;
  // Everything that happened since the last call, oldest first.
  virtual std::vector<Event> takeEvents() = 0;
};

struct EnetLinkSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 7777;
  // When the server does not answer: start `serverProgram` on host:port in the background
  // with its database at `serverDatabase`, stopping itself after idleExitSeconds without
  // players, and try again. Only for an address the player did not choose.
  bool autoStart = false;
  std::filesystem::path serverProgram;
  std::filesystem::path serverDatabase;
  int idleExitSeconds = 600;
  int connectTimeoutMs = 1500;
};

std::unique_ptr<ServicesLink> makeEnetLink(const EnetLinkSettings& settings);

// trelvan-services beside the running program, else the bare name (found on PATH).
std::filesystem::path defaultServerProgram();

}  // namespace platform
