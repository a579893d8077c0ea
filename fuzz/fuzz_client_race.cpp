// The game's side of the network: the services client's handling of server packets (answers,
// room events, invitations, relayed room messages) and the race-message decoding its room
// listener does on every relayed payload. Each input is a run of packets after a sign-in and
// a connected two-player room.

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "online/race_message.h"
#include "platform/services/services_client.h"
#include "protocol/messages.h"

namespace {

struct NullLink final : platform::ServicesLink {
  void connect() override { pending.push_back({Event::Kind::Connected, 0, {}}); }
  void send(uint8_t, std::vector<uint8_t>) override {}
  std::vector<Event> takeEvents() override { return std::move(pending); }
  std::vector<Event> pending;
};

// Applies race messages as the race scene's receiver would: pose of the remote body, flags.
struct RaceListener final : platform::RealTimeMultiplayerListener {
  void OnRoomSetupProgress(float) override {}
  void OnRoomConnected(bool) override {}
  void OnLeftRoom() override {}
  void OnParticipantLeft(const platform::Participant&) override {}
  void OnPeersConnected(const std::vector<std::string>&) override {}
  void OnPeersDisconnected(const std::vector<std::string>&) override {}
  void OnRealTimeMessageReceived(bool, const std::string& sender, std::span<const uint8_t> data) override {
    const auto m = online::readRaceMessage(data);
    if (!m) return;
    if (m->type == online::kPosition) position = m->values;
    if (m->type == online::kStart) started = !sender.empty();
  }
  platform::Vec3 position;
  bool started = false;
};

// One directory per fuzzing process for the account file, removed at exit. Held on the heap
// and never freed, so that the exit handler still finds it after static destructors ran.
const std::filesystem::path& dataDir() {
  static const std::filesystem::path* dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("trelvan-fuzz-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return d;
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ServicesClientSettings settings;
  settings.dataDir = dataDir();
  settings.port = 1;  // never contacted: the link is a stand-in
  auto link = std::make_unique<NullLink>();
  platform::ServicesClient client(settings, std::move(link));
  client.Activate();
  client.Authenticate({});
  client.pump();  // connected: the client registers (request 1)
  client.handlePacket(0, protocol::encode(protocol::SignInResult{1, protocol::Status::Ok, 5, "Me"}));
  auto listener = std::make_shared<RaceListener>();
  client.CreateQuickGame(1, 1, 0, listener);  // ticket 2
  protocol::RoomEvent connected;
  connected.ticket = 2;
  connected.kind = protocol::RoomEventKind::Connected;
  connected.success = true;
  connected.participants = {{5, "Me"}, {6, "Rival"}};
  client.handlePacket(0, protocol::encode(connected));

  // Framing of the input: [channel byte][u16 length][bytes]... until the input ends.
  while (size >= 3) {
    const uint8_t channel = data[0] & 1;
    size_t n = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    data += 3;
    size -= 3;
    if (n > size) n = size;
    client.handlePacket(channel, {data, n});
    data += n;
    size -= n;
  }
  return 0;
}
