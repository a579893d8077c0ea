// The room relay under load on 127.0.0.1: N two-player rooms, each player sending 120
// unreliable 13-byte race messages a second, through trelvan-services' logic on an ENet host
// polled by one thread (one core). In the same run, the same clients against a raw ENet echo
// (each packet straight back to its sender) give the yardstick. Prints delivered messages per
// second, p50/p99 latency from send to receipt, and the server thread's CPU per message.
//   build/bench/bench_relay [--rooms N] [--seconds S] [--client-threads T]

#include <enet/enet.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/services/device_key.h"
#include "protocol/messages.h"
#include "services/enet_host.h"
#include "services/running_server.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/sqlite_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 120;  // messages a second per player
constexpr size_t kRaceMessage = 13;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double threadCpuSeconds(pthread_t t) {
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(t, &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Client {
  ENetPeer* peer = nullptr;  // on its thread's host; peer->data points back here
  // Written by the client's thread, read by the main thread while it waits.
  std::atomic<bool> connected{false};
  bool signedIn = false;
  std::atomic<bool> inRoom{false};
  bool sentRegister = false, sentMatch = false;
  std::optional<protocol::Nonce> nonce;  // the server's challenge, signed by the sign-up
  int64_t nextSendNs = 0;
};

// The 13-byte race message with the send time in it: 'P', then 8 bytes of steady-clock
// nanoseconds and 4 spare bytes, where a position's three floats would be.
void raceMessage(uint8_t* out) {
  const int64_t t = nowNs();
  out[0] = 'P';
  std::memcpy(out + 1, &t, 8);
  std::memset(out + 9, 0, 4);
}

struct Load {
  std::vector<Client> clients;
  bool relay = true;  // RoomMessage framing and RelayedMessage answers; else raw echo
  std::atomic<bool> sending{false}, stop{false};
  // Receipts between these steady-clock times (ns) are measured.
  std::atomic<int64_t> measureFrom{INT64_MAX}, measureTo{INT64_MAX};
  std::vector<std::vector<double>> latencyUs;  // per client thread
  std::vector<uint64_t> received;
};

// Services a slice of the clients, all peers of one ENet host (one socket per client thread,
// so the clients' own polling stays small next to what is measured): sends when due, takes
// what arrived.
void clientLoop(Load& load, ENetHost* host, size_t first, size_t last, size_t slot) {
  const int64_t period = static_cast<int64_t>(1e9 / kRate);
  std::vector<uint8_t> packet(1 + kRaceMessage);
  while (!load.stop) {
    const bool send = load.sending;
    const int64_t now = nowNs();
    for (size_t i = first; i < last; ++i) {
      Client& c = load.clients[i];
      // Sign-in and matchmaking, each client on the thread that owns its host.
      if (load.relay && c.connected && c.nonce && !c.sentRegister) {
        c.sentRegister = true;
        protocol::Secret secret{};
        std::memcpy(secret.data(), &i, sizeof i);
        protocol::Register reg{1, "Bench" + std::to_string(i), platform::devicePublicKey(secret),
                               platform::signSignIn(secret, *c.nonce, 0)};
        const auto b = protocol::encode(reg);
        enet_peer_send(c.peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      if (load.relay && c.signedIn && !c.sentMatch) {
        c.sentMatch = true;
        const auto b = protocol::encode(protocol::QuickMatch{2, 1, 1, 0});
        enet_peer_send(c.peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      if (send && c.inRoom && now >= c.nextSendNs) {
        c.nextSendNs = std::max(c.nextSendNs + period, now - period);
        size_t n;
        if (load.relay) {
          packet[0] = static_cast<uint8_t>(protocol::MsgType::RoomMessage);
          raceMessage(packet.data() + 1);
          n = 1 + kRaceMessage;
        } else {
          raceMessage(packet.data());
          n = kRaceMessage;
        }
        enet_peer_send(c.peer, protocol::kUnreliableChannel, enet_packet_create(packet.data(), n, 0));
      }
    }
    ENetEvent ev;
    int rc = enet_host_service(host, &ev, 0);
    while (rc > 0) {
      Client* c = static_cast<Client*>(ev.peer->data);
      if (ev.type == ENET_EVENT_TYPE_CONNECT && c) c->connected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE && c) {
        const uint8_t* d = ev.packet->data;
        const size_t len = ev.packet->dataLength;
        const size_t at = load.relay ? 9 : 0;  // the race message inside the packet
        if (load.relay && len > 0 && d[0] == static_cast<uint8_t>(protocol::MsgType::SignInResult)) c->signedIn = true;
        if (load.relay && len > 0 && d[0] == static_cast<uint8_t>(protocol::MsgType::Challenge) && !c->nonce)
          if (auto ch = protocol::decode<protocol::Challenge>({d, len})) c->nonce = ch->nonce;
        if (load.relay && len > 0 && d[0] == static_cast<uint8_t>(protocol::MsgType::RoomEvent)) {
          if (auto e = protocol::decode<protocol::RoomEvent>({d, len});
              e && e->kind == protocol::RoomEventKind::Connected && e->success)
            c->inRoom = true;
        }
        const bool race = load.relay ? len == at + kRaceMessage && d[0] == 0x89 : len == kRaceMessage;
        const int64_t t = nowNs();
        if (race && d[at] == 'P' && t >= load.measureFrom && t < load.measureTo) {
          int64_t sent;
          std::memcpy(&sent, d + at + 1, 8);
          load.latencyUs[slot].push_back(static_cast<double>(t - sent) / 1000.0);
          ++load.received[slot];
        }
        enet_packet_destroy(ev.packet);
      }
      rc = enet_host_check_events(host, &ev);
    }
    enet_host_flush(host);
    if (!send) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

struct Result {
  double msgsPerSecond = 0, p50 = 0, p99 = 0, serverCpuUsPerMsg = 0;
  size_t rooms = 0;
};

// Runs one load against whatever listens on `port`; `server` is its polling thread.
Result runLoad(uint16_t port, size_t players, bool relay, double seconds, size_t threads, pthread_t server) {
  Load load;
  load.relay = relay;
  load.clients = std::vector<Client>(players);
  if (!relay)
    for (auto& c : load.clients) c.inRoom = true;  // the echo has no rooms
  load.latencyUs.resize(threads);
  load.received.assign(threads, 0);
  ENetAddress addr{};
  enet_address_set_host_ip(&addr, "127.0.0.1");
  addr.port = port;
  std::vector<ENetHost*> hosts;
  std::vector<std::thread> pool;
  const size_t per = (players + threads - 1) / threads;
  for (size_t t = 0; t < threads; ++t) {
    const size_t first = std::min(players, t * per), last = std::min(players, (t + 1) * per);
    ENetHost* h = enet_host_create(nullptr, last - first + 1, protocol::kChannelCount, 0, 0);
    for (size_t i = first; i < last; ++i) {
      load.clients[i].peer = enet_host_connect(h, &addr, protocol::kChannelCount, 0);
      load.clients[i].peer->data = &load.clients[i];
    }
    hosts.push_back(h);
    pool.emplace_back(clientLoop, std::ref(load), h, first, last, t);
  }
  auto waitAll = [&](auto pred, const char* what) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      if (std::all_of(load.clients.begin(), load.clients.end(), pred)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "bench_relay: not every client %s within 30 s\n", what);
    return false;
  };
  Result r;
  bool ready = waitAll([](const Client& c) { return c.connected.load(); }, "connected");
  if (ready && relay) {
    ready = waitAll([](const Client& c) { return c.inRoom.load(); }, "in a room");
  }
  if (ready) {
    r.rooms = players / 2;
    load.sending = true;
    // A second of warm-up, then the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuStart = threadCpuSeconds(server);
    const int64_t from = nowNs();
    load.measureFrom = from;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int64_t to = nowNs();
    load.measureTo = to;
    const double cpuEnd = threadCpuSeconds(server);
    const double elapsed = static_cast<double>(to - from) * 1e-9;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    load.sending = false;
    load.stop = true;
    for (auto& t : pool) t.join();
    pool.clear();
    std::vector<double> all;
    uint64_t got = 0;
    for (size_t t = 0; t < threads; ++t) {
      all.insert(all.end(), load.latencyUs[t].begin(), load.latencyUs[t].end());
      got += load.received[t];
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
      r.p50 = all[all.size() / 2];
      r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    r.msgsPerSecond = static_cast<double>(got) / elapsed;
    r.serverCpuUsPerMsg = got ? (cpuEnd - cpuStart) * 1e6 / static_cast<double>(got) : 0;
  }
  load.stop = true;
  for (auto& t : pool) t.join();
  for (auto& c : load.clients)
    if (c.peer) enet_peer_disconnect_now(c.peer, protocol::kCleanDisconnect);
  for (ENetHost* h : hosts) {
    enet_host_flush(h);
    enet_host_destroy(h);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  size_t rooms = 500, threads = 2;
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rooms")) rooms = static_cast<size_t>(std::atol(argv[i + 1]));
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--client-threads")) threads = static_cast<size_t>(std::atol(argv[i + 1]));
  }
  if (rooms < 1 || rooms > 1900 || seconds <= 0 || seconds > 600 || threads < 1) {
    std::fprintf(stderr, "usage: bench_relay [--rooms 1..1900] [--seconds S] [--client-threads T]\n");
    return 2;
  }
  enet_initialize();
  services::initSecrets();
  const size_t players = rooms * 2;
  const uint16_t port = testsupport::loopbackPort(40);

  // The services server: its logic on one ENet host, polled by one thread.
  Result relayed;
  {
    std::string error;
    auto store = services::SqliteStore::open(":memory:", error);
    // Every client comes from 127.0.0.1 here, so the per-address limits are the host's size.
    services::HostLimits limits;
    limits.maxPeers = limits.peersPerAddress = players + 16;
    limits.connectsPerSecond = 1e6;
    auto host = services::EnetHost::listen("127.0.0.1", port, limits, error);
    if (!host) {
      std::fprintf(stderr, "bench_relay: %s\n", error.c_str());
      return 1;
    }
    services::ServerSettings settings;
    settings.maxUnsigned = players + 16;
    services::Server server(*store, *host, settings);
    std::atomic<bool> stop{false};
    std::thread poll([&] {
      while (!stop) host->poll(server, 1);
    });
    relayed = runLoad(port, players, true, seconds, threads, poll.native_handle());
    stop = true;
    poll.join();
    if (server.drops().total())
      std::printf("server dropped %llu packets (rate limited %llu)\n",
                  static_cast<unsigned long long>(server.drops().total()),
                  static_cast<unsigned long long>(server.drops().rateLimited));
  }

  // The raw ENet echo on the next port: every packet straight back to its sender.
  Result raw;
  {
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = static_cast<uint16_t>(port + 1);
    ENetHost* echo = enet_host_create(&addr, players + 16, protocol::kChannelCount, 0, 0);
    if (!echo) {
      std::fprintf(stderr, "bench_relay: cannot listen for the echo\n");
      return 1;
    }
    std::atomic<bool> stop{false};
    std::thread poll([&] {
      ENetEvent ev;
      while (!stop) {
        int rc = enet_host_service(echo, &ev, 1);
        while (rc > 0) {
          if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_peer_send(ev.peer, ev.channelID,
                           enet_packet_create(ev.packet->data, ev.packet->dataLength, ev.packet->flags));
            enet_packet_destroy(ev.packet);
          }
          rc = enet_host_check_events(echo, &ev);
        }
        enet_host_flush(echo);
      }
    });
    raw = runLoad(static_cast<uint16_t>(port + 1), players, false, seconds, threads, poll.native_handle());
    stop = true;
    poll.join();
    enet_host_destroy(echo);
  }
  enet_deinitialize();

  const double offered = static_cast<double>(players) * kRate;
  std::printf("%zu rooms, %zu players, %.0f messages/s offered, %.1f s measured, %zu client threads\n", rooms, players,
              offered, seconds, threads);
  std::printf("relay:    %9.0f msgs/s delivered   p50 %7.0f us   p99 %7.0f us   server CPU %.2f us/msg\n",
              relayed.msgsPerSecond, relayed.p50, relayed.p99, relayed.serverCpuUsPerMsg);
  std::printf("raw echo: %9.0f msgs/s delivered   p50 %7.0f us   p99 %7.0f us   server CPU %.2f us/msg\n",
              raw.msgsPerSecond, raw.p50, raw.p99, raw.serverCpuUsPerMsg);
  if (raw.msgsPerSecond > 0)
    std::printf("relay rate = %.0f %% of raw ENet (target >= 70 %%); p99 target < 5000 us\n",
                100.0 * relayed.msgsPerSecond / raw.msgsPerSecond);
  return relayed.rooms && raw.rooms ? 0 : 1;
}
