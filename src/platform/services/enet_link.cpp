#include <enet/enet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/services/services_link.h"
#include "protocol/messages.h"
#include "platform/log/log.h"

extern char** environ;

namespace platform {
namespace {

// A started server needs a moment to open its database and bind; connection attempts repeat
// for this long after starting it (milliseconds).
constexpr int kStartGraceMs = 5000;
// At quit: how long the last reliable packets may take to reach the server (a loopback or
// LAN round trip is far less; a server gone away costs the quit no more than this).
constexpr int kCloseGraceMs = 500;

class EnetLink final : public ServicesLink {
 public:
  explicit EnetLink(EnetLinkSettings s) : settings_(std::move(s)) {
    thread_ = std::thread([this] { run(); });
  }
  ~EnetLink() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (serverPid_ > 0) waitpid(serverPid_, nullptr, WNOHANG);  // it lives on, by design
  }

  void connect() override {
    {
      std::lock_guard lock(mutex_);
      wantConnect_ = true;
    }
    wake_.notify_all();
  }
  void send(uint8_t channel, std::vector<uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    outbox_.push_back({ServicesLink::Event::Kind::Packet, channel, std::move(bytes)});
  }
  std::vector<Event> takeEvents() override {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    out.swap(inbox_);
    return out;
  }

 private:
  void post(Event e) {
    std::lock_guard lock(mutex_);
    inbox_.push_back(std::move(e));
  }

  bool tryConnect(ENetHost* host, ENetPeer*& peer, int timeoutMs) {
    ENetAddress addr{};
    if (enet_address_set_host_ip(&addr, settings_.host.c_str()) != 0 &&
        enet_address_set_host(&addr, settings_.host.c_str()) != 0)
      return false;
    addr.port = settings_.port;
    peer = enet_host_connect(host, &addr, protocol::kChannelCount, 0);
    if (!peer) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent ev;
    while (std::chrono::steady_clock::now() < end) {
      if (enet_host_service(host, &ev, 20) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) return true;
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) break;
      }
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    enet_peer_reset(peer);
    peer = nullptr;
    return false;
  }

  void startServer() {
    const std::string program = settings_.serverProgram.string();
    const std::string listen = settings_.host + ":" + std::to_string(settings_.port);
    const std::string db = settings_.serverDatabase.string();
    const std::string idle = std::to_string(settings_.idleExitSeconds);
    std::vector<std::string> args = {program, "--listen", listen, "--db", db, "--idle-exit", idle};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp: the program path comes from the game's own settings, never from the
    // network; the arguments go as a vector, not through a shell.
    // Its own process group: a Ctrl-C in the game's terminal does not stop a server that other
    // games on this machine may be using.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // It outlives the game by up to its idle time: it must not hold the game's terminal or
    // output pipes open for that long, nor mix its log into the game's. Its log goes beside
    // its database.
    std::filesystem::path log = settings_.serverDatabase;
    log.replace_extension(".log");
    const std::string logPath = log.string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Nor anything else the game was handed by whoever started it (a lock a script holds
    // while the game runs would stay taken for the server's whole life).
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    if (posix_spawnp(&serverPid_, program.c_str(), &files, &attr, argv.data(), environ) != 0) serverPid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    platform::log::info("services", "no server at %s; %s %s in the background (log %s)", listen.c_str(),
                 serverPid_ > 0 ? "started" : "could not start", program.c_str(), logPath.c_str());
  }

  void run() {
    if (enet_initialize() != 0) return;
    ENetHost* host = enet_host_create(nullptr, 1, protocol::kChannelCount, 0, 0);
    ENetPeer* peer = nullptr;
    bool started = false;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        if (!peer) wake_.wait(lock, [this] { return stop_ || wantConnect_; });
        if (stop_) break;
        if (!peer && wantConnect_) {
          wantConnect_ = false;
          lock.unlock();
          bool ok = host && tryConnect(host, peer, settings_.connectTimeoutMs);
          if (!ok && settings_.autoStart && !started) {
            started = true;
            startServer();
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartGraceMs);
            while (!ok && std::chrono::steady_clock::now() < end) ok = tryConnect(host, peer, 250);
          }
          post({ok ? Event::Kind::Connected : Event::Kind::Failed, 0, {}});
          continue;
        }
      }
      sendQueued(peer);
      ENetEvent ev;
      // 2 ms keeps a relayed message's extra delay well under a 60 Hz frame.
      int rc = enet_host_service(host, &ev, 2);
      while (rc > 0) {
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          post({Event::Kind::Packet, ev.channelID, {ev.packet->data, ev.packet->data + ev.packet->dataLength}});
          enet_packet_destroy(ev.packet);
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
          peer = nullptr;
          post({Event::Kind::Disconnected, 0, {}});
          break;
        }
        rc = enet_host_check_events(host, &ev);
      }
    }
    if (peer) {
      // What the game sent last (a time reported at the finish just before the player quit)
      // still goes out: the rest of the outbox, then a disconnect that waits for the server to
      // have every reliable packet, for at most kCloseGraceMs.
      sendQueued(peer);
      enet_peer_disconnect_later(peer, protocol::kCleanDisconnect);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseGraceMs);
      ENetEvent ev;
      while (peer && std::chrono::steady_clock::now() < end) {
        const int rc = enet_host_service(host, &ev, 10);
        if (rc < 0) break;
        if (rc == 0) continue;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) peer = nullptr;
      }
      if (peer) {
        enet_peer_disconnect_now(peer, protocol::kCleanDisconnect);
        enet_host_flush(host);
      }
    }
    if (host) enet_host_destroy(host);
    enet_deinitialize();
  }

  // Hands everything the game queued since the last call to ENet for `peer`, in order;
  // reliable-channel packets as reliable.
  void sendQueued(ENetPeer* peer) {
    std::vector<Event> out;
    {
      std::lock_guard lock(mutex_);
      out.swap(outbox_);
    }
    for (auto& e : out) {
      const enet_uint32 flags = e.channel == protocol::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
      ENetPacket* p = enet_packet_create(e.bytes.data(), e.bytes.size(), flags);
      if (enet_peer_send(peer, e.channel, p) != 0) enet_packet_destroy(p);
    }
  }

  EnetLinkSettings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool wantConnect_ = false;
  std::vector<Event> outbox_;
  std::vector<Event> inbox_;
  pid_t serverPid_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ServicesLink> makeEnetLink(const EnetLinkSettings& settings) {
  return std::make_unique<EnetLink>(settings);
}

std::filesystem::path defaultServerProgram() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = self.parent_path() / "trelvan-services";
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return "trelvan-services";
}

}  // namespace platform
