// A hostile client against the built trelvan-services on loopback: the floods an attacker can
// afford, one after another, while an honest pair races (two players in a quick-match room
// sending 60 unreliable race messages a second each way) and an honest newcomer signs in every
// half second. For each flood it prints the honest pair's loss and p99 relay latency, the
// honest sign-ins that worked, and the server's peak and after resident memory.
//
// The server runs as its own process with a fresh database in a temporary folder. The honest
// clients come from 127.0.0.1 and 127.0.0.3, the attacker from 127.0.0.2 (all loopback).
//   build/bench/hostile_client --server build/trelvan-services [--seconds S] [--only NAME,...]
// --quick runs each flood for 2 s and waits 3 s before the "after" figure (for CI). Exit status 1 when the server died or an honest
// sign-in was impossible after a flood; the figures themselves are for reading.

#include <arpa/inet.h>
#include <enet/enet.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/messages.h"
#include "services/enet_test_client.h"
#include "services/running_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::EnetTestClient;
namespace pr = protocol;

constexpr const char* kHonest = "127.0.0.1";
constexpr const char* kAttacker = "127.0.0.2";
constexpr const char* kNewcomer = "127.0.0.3";
constexpr double kRaceRate = 60;  // race messages a second, each way

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- the server process ------------------------------------------------------------------

struct ServerProcess {
  pid_t pid = -1;
  std::string dir, db, log;
  uint16_t port = 0;

  bool start(const std::string& binary) {
    char tmpl[] = "/tmp/trelvan-hostile-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir = tmpl;
    db = dir + "/services.sqlite3";
    log = dir + "/server.log";
    port = testsupport::loopbackPort(77);
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with this program, however it ends
      const std::string listen = std::string(kHonest) + ":" + std::to_string(port);
      FILE* out = std::fopen(log.c_str(), "w");
      if (out) dup2(fileno(out), 2);
      execl(binary.c_str(), binary.c_str(), "--listen", listen.c_str(), "--db", db.c_str(), "--config",
            "/dev/null", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(log);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text.find("listening on") != std::string::npos) return true;
      if (!alive()) return false;
      sleepMs(25);
    }
    return false;
  }
  bool alive() const { return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  // Resident memory in MB, from /proc.
  double rssMb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
      if (key == "VmRSS:") {
        double kb = 0;
        in >> kb;
        return kb / 1024.0;
      }
    }
    return 0;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// ---- accounts ------------------------------------------------------------------------------

struct Account {
  uint64_t id = 0;
  pr::Secret secret{};
};

pr::Secret randomSecret() {
  static std::mt19937_64 rng{std::random_device{}()};
  pr::Secret s;
  for (auto& b : s) b = static_cast<uint8_t>(rng());
  return s;
}

// Registers a new account under `name` (empty: the server names it); the status of the answer,
// or nullopt when none came.
std::optional<pr::Status> signUp(EnetTestClient& c, const std::string& name, Account& out, int timeoutMs = 3000) {
  out.secret = randomSecret();
  const auto res = c.registerAs(name, out.secret, timeoutMs);
  if (!res) return std::nullopt;
  out.id = res->playerId;
  return res->status;
}

bool signIn(EnetTestClient& c, const Account& a, int timeoutMs = 3000) {
  const auto res = c.signInAs(a.id, a.secret, timeoutMs);
  return res && res->status == pr::Status::Ok;
}

bool connectAndSignIn(EnetTestClient& c, uint16_t port, const Account& a, int timeoutMs = 3000) {
  return c.connect(port, timeoutMs) && signIn(c, a, timeoutMs);
}

// ---- the honest pair -------------------------------------------------------------------------

// Two players in one room, each sending kRaceRate 13-byte race messages a second to the other:
// 'P', u32 sequence, i64 send time in ns. Loss and latency are counted between mark() calls.
class HonestPair {
 public:
  bool start(uint16_t port, const Account& a, const Account& b) {
    port_ = port;
    accounts_ = {a, b};
    if (!join()) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  ~HonestPair() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  struct Window {
    uint64_t sent = 0, received = 0;
    std::vector<double> latencyMs;
    int reconnects = 0;
  };
  // Starts a new window and returns the last one.
  Window mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    Window w = std::move(window_);
    window_ = {};
    return w;
  }

 private:
  bool join() {
    for (auto& c : clients_) c = std::make_unique<EnetTestClient>(kHonest);
    for (int i = 0; i < 2; ++i)
      if (!connectAndSignIn(*clients_[i], port_, accounts_[i])) return false;
    clients_[0]->send(pr::QuickMatch{11, 1, 1, 4242});
    clients_[1]->send(pr::QuickMatch{12, 1, 1, 4242});
    for (auto& c : clients_) {
      bool connected = false;
      for (int i = 0; i < 4 && !connected; ++i) {
        const auto e = c->waitFor<pr::RoomEvent>(3000);
        if (!e) return false;
        connected = e->kind == pr::RoomEventKind::Connected && e->success;
      }
      if (!connected) return false;
    }
    return true;
  }
  void run() {
    const int64_t period = static_cast<int64_t>(1e9 / kRaceRate);
    int64_t next = nowNs();
    uint32_t seq = 0;
    while (!stop_) {
      const int64_t now = nowNs();
      if (now >= next) {
        next += period;
        for (auto& c : clients_) {
          std::vector<uint8_t> m(14, 0);
          m[0] = static_cast<uint8_t>(pr::MsgType::RoomMessage);
          m[1] = 'P';
          std::memcpy(&m[2], &seq, 4);
          std::memcpy(&m[6], &now, 8);
          c->sendRaw(m, pr::kUnreliableChannel);
          std::lock_guard<std::mutex> lock(mutex_);
          ++window_.sent;
        }
        ++seq;
      }
      bool lost = false;
      for (auto& c : clients_) {
        if (!c->pump(0)) lost = true;
        auto& inbox = c->inbox();
        while (!inbox.empty()) {
          const auto& p = inbox.front().bytes;
          if (p.size() == 9 + 13 && p[0] == static_cast<uint8_t>(pr::MsgType::RelayedMessage) && p[9] == 'P') {
            int64_t sent;
            std::memcpy(&sent, &p[14], 8);
            std::lock_guard<std::mutex> lock(mutex_);
            ++window_.received;
            window_.latencyMs.push_back(static_cast<double>(nowNs() - sent) / 1e6);
          }
          inbox.pop_front();
        }
      }
      if (lost) {
        // The server closed or lost the pair: sign in again, the loss counts.
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++window_.reconnects;
        }
        while (!stop_ && !join()) sleepMs(200);
        next = nowNs();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  uint16_t port_ = 0;
  std::array<Account, 2> accounts_;
  std::array<std::unique_ptr<EnetTestClient>, 2> clients_;
  std::mutex mutex_;
  Window window_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An honest newcomer from another address: connects and signs in every half second.
class SignInProbe {
 public:
  void start(uint16_t port, const Account& a) {
    thread_ = std::thread([this, port, a] {
      while (!stop_) {
        EnetTestClient c(kNewcomer);
        const bool ok = connectAndSignIn(c, port, a, 2000);
        (ok ? ok_ : failed_)++;
        sleepMs(500);
      }
    });
  }
  ~SignInProbe() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::pair<int, int> mark() { return {ok_.exchange(0), failed_.exchange(0)}; }

 private:
  std::atomic<int> ok_{0}, failed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- the floods --------------------------------------------------------------------------------

struct FloodContext {
  uint16_t port = 0;
  std::string db;
  std::atomic<bool>* stop = nullptr;
  std::vector<Account> attackers;  // accounts signed up from the attacker's address
  std::string note;                // what the flood itself saw, for the table
};

// ENet CONNECT commands from one socket, 820 a second, never answering the server's reply.
void floodHalfOpen(FloodContext& f) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, kAttacker, &from.sin_addr);
  inet_pton(AF_INET, kHonest, &to.sin_addr);
  to.sin_port = htons(f.port);
  bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  std::mt19937 rng{1};
  uint64_t sent = 0;
  const auto begin = Clock::now();
  while (!*f.stop) {
    struct __attribute__((packed)) {
      ENetProtocolHeader header;
      ENetProtocolConnect connect;
    } d{};
    d.header.peerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(static_cast<unsigned>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                                                                static_cast<unsigned>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    d.header.sentTime = ENET_HOST_TO_NET_16(static_cast<uint16_t>(sent));
    d.connect.header.command = static_cast<uint8_t>(static_cast<unsigned>(ENET_PROTOCOL_COMMAND_CONNECT) |
                                                    static_cast<unsigned>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    d.connect.header.channelID = 0xFF;
    d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    d.connect.outgoingPeerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(sent % 4096));
    d.connect.incomingSessionID = d.connect.outgoingSessionID = 0xFF;
    d.connect.mtu = ENET_HOST_TO_NET_32(1400);
    d.connect.windowSize = ENET_HOST_TO_NET_32(32768);
    d.connect.channelCount = ENET_HOST_TO_NET_32(2);
    d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
    d.connect.packetThrottleAcceleration = d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
    d.connect.connectID = rng();
    sendto(fd, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ++sent;
    // 820 a second, evenly.
    const auto due = begin + std::chrono::microseconds(static_cast<int64_t>(sent * 1e6 / 820));
    std::this_thread::sleep_until(due);
  }
  close(fd);
  f.note = std::to_string(sent) + " CONNECTs";
}

// Many ENet hosts from the attacker's address holding as many connections as they can get,
// never signing in, connecting again whenever the server closes one.
void floodIdle(FloodContext& f) {
  constexpr size_t kHosts = 60, kPerHost = 64;  // 3840 connections wanted
  ENetAddress bind{}, to{};
  enet_address_set_host_ip(&bind, kAttacker);
  enet_address_set_host_ip(&to, kHonest);
  to.port = f.port;
  std::vector<ENetHost*> hosts;
  for (size_t i = 0; i < kHosts; ++i)
    if (ENetHost* h = enet_host_create(&bind, kPerHost, pr::kChannelCount, 0, 0)) hosts.push_back(h);
  size_t most = 0;
  while (!*f.stop) {
    size_t connected = 0;
    for (ENetHost* h : hosts) {
      for (size_t p = 0; p < h->peerCount; ++p)
        if (h->peers[p].state == ENET_PEER_STATE_DISCONNECTED) enet_host_connect(h, &to, pr::kChannelCount, 0);
      ENetEvent ev;
      while (enet_host_service(h, &ev, 0) > 0)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      for (size_t p = 0; p < h->peerCount; ++p) connected += h->peers[p].state == ENET_PEER_STATE_CONNECTED;
    }
    most = std::max(most, connected);
    sleepMs(20);
  }
  for (ENetHost* h : hosts) enet_host_destroy(h);
  f.note = "held at most " + std::to_string(most) + " of " + std::to_string(kHosts * kPerHost);
}

// One signed-in attacker with 20,000 friends asks for its friend list 380 times a second,
// signing in again whenever the server closes it.
void floodFriendList(FloodContext& f) {
  std::unique_ptr<EnetTestClient> c;
  uint64_t asked = 0, answered = 0, bytes = 0, closed = 0;
  const auto begin = Clock::now();
  while (!*f.stop) {
    if (!c) {
      c = std::make_unique<EnetTestClient>(kAttacker);
      if (!connectAndSignIn(*c, f.port, f.attackers.at(0), 1000)) {
        c.reset();
        continue;
      }
    }
    c->send(pr::ListFriends{static_cast<uint32_t>(asked), static_cast<uint16_t>(asked * 40 % 1000)});
    ++asked;
    if (!c->pump(0)) {
      c.reset();
      ++closed;
      continue;
    }
    for (auto& p : c->inbox()) {
      if (!p.bytes.empty() && p.bytes[0] == static_cast<uint8_t>(pr::MsgType::FriendList)) {
        ++answered;
        bytes += p.bytes.size();
      }
    }
    c->inbox().clear();
    std::this_thread::sleep_until(begin + std::chrono::microseconds(static_cast<int64_t>(asked * 1e6 / 380)));
  }
  f.note = std::to_string(answered) + " of " + std::to_string(asked) + " answered, " +
           std::to_string(answered ? bytes / answered : 0) + " B each, closed " + std::to_string(closed) + " times";
}

// Sixteen connections each sending one 33 MB packet, again whenever the last one is gone.
void floodBigPackets(FloodContext& f) {
  std::vector<std::unique_ptr<EnetTestClient>> cs;
  const std::vector<uint8_t> big(33u << 20, 0x0C);
  uint64_t sent = 0;
  while (!*f.stop) {
    for (size_t i = cs.size(); i < 16; ++i) {
      auto c = std::make_unique<EnetTestClient>(kAttacker);
      if (c->connect(f.port, 500)) cs.push_back(std::move(c));
    }
    for (auto it = cs.begin(); it != cs.end();) {
      ENetPeer* peer = &(*it)->host()->peers[0];
      if (peer->state == ENET_PEER_STATE_CONNECTED && enet_list_empty(&peer->sentReliableCommands) &&
          enet_list_empty(&peer->outgoingCommands)) {
        (*it)->sendRaw(big);
        ++sent;
      }
      if (!(*it)->pump(0)) {
        it = cs.erase(it);
      } else {
        (*it)->inbox().clear();
        ++it;
      }
    }
    sleepMs(5);
  }
  f.note = std::to_string(sent) + " packets of 33 MB";
}

// Four connections outside any room sending junk control messages as fast as they can,
// signing in again when the server closes them.
void floodJunk(FloodContext& f) {
  std::vector<std::unique_ptr<EnetTestClient>> cs(4);
  uint64_t sent = 0, closed = 0;
  std::vector<uint8_t> junk = {static_cast<uint8_t>(pr::MsgType::ListFriends), 1, 2, 3, 4, 5, 6, 7};
  while (!*f.stop) {
    for (size_t i = 0; i < cs.size(); ++i) {
      if (!cs[i]) {
        cs[i] = std::make_unique<EnetTestClient>(kAttacker);
        if (!cs[i]->connect(f.port, 300) || !signIn(*cs[i], f.attackers.at(1 + i), 1000)) {
          cs[i].reset();
          continue;
        }
      }
      for (int k = 0; k < 50; ++k) {
        junk[1] = static_cast<uint8_t>(sent++);
        enet_peer_send(&cs[i]->host()->peers[0], pr::kReliableChannel,
                       enet_packet_create(junk.data(), junk.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      enet_host_flush(cs[i]->host());
      if (!cs[i]->pump(0)) {
        cs[i].reset();
        ++closed;
      } else {
        cs[i]->inbox().clear();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  f.note = std::to_string(sent) + " junk messages, closed " + std::to_string(closed) + " times";
}

// 10,000 sign-ups from ten connections on the attacker's address; then a new installation on
// another address signs up as the game does.
void floodSignUp(FloodContext& f) {
  std::vector<std::unique_ptr<EnetTestClient>> cs;
  for (int i = 0; i < 10; ++i) {
    auto c = std::make_unique<EnetTestClient>(kAttacker);
    if (c->connect(f.port)) cs.push_back(std::move(c));
  }
  int ok = 0, refused = 0, other = 0, tried = 0;
  std::vector<uint8_t> statuses;
  while (!*f.stop && tried < 10000 && !cs.empty()) {
    for (auto& c : cs) {
      Account a;
      const auto st = signUp(*c, "", a, 2000);
      ++tried;
      if (!st) {  // closed by the server: connect again
        c = std::make_unique<EnetTestClient>(kAttacker);
        c->connect(f.port, 500);
      }
      if (st == pr::Status::Ok)
        ++ok;
      else if (st == pr::Status::TooManySignUps)
        ++refused;
      else
        ++other;
    }
  }
  EnetTestClient fresh(kNewcomer);
  Account a;
  const bool newcomer = fresh.connect(f.port) && signUp(fresh, "", a) == pr::Status::Ok;
  f.note = std::to_string(tried) + " sign-ups: " + std::to_string(ok) + " ok, " + std::to_string(refused) +
           " refused (too many), " + std::to_string(other) + " other; new installation " +
           (newcomer ? "signed up" : "FAILED");
  if (!newcomer) f.note += " !";
}

// One client waits for 7 opponents on variant 0 while two others ask for a one-to-one.
void floodQuickMatch(FloodContext& f) {
  EnetTestClient blocker(kAttacker), x(kAttacker), y(kAttacker);
  if (!connectAndSignIn(blocker, f.port, f.attackers.at(5)) || !connectAndSignIn(x, f.port, f.attackers.at(6)) ||
      !connectAndSignIn(y, f.port, f.attackers.at(7))) {
    f.note = "could not sign in";
    return;
  }
  blocker.send(pr::QuickMatch{1, 7, 7, 0});
  sleepMs(100);
  const auto begin = Clock::now();
  x.send(pr::QuickMatch{2, 1, 1, 0});
  y.send(pr::QuickMatch{3, 1, 1, 0});
  bool matched = false;
  while (!matched && Clock::now() - begin < std::chrono::seconds(10)) {
    const auto e = x.waitFor<pr::RoomEvent>(100);
    matched = e && e->kind == pr::RoomEventKind::Connected && e->success;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  f.note = matched ? "1-vs-1 matched in " + std::to_string(static_cast<int>(ms)) + " ms beside a 7-waiter"
                   : "1-vs-1 NOT matched in 10 s !";
  while (!*f.stop) sleepMs(20);
}

// Gives the attacker's first account 20,000 friends, written straight into the database.
bool seedFriends(const std::string& db, uint64_t owner) {
  sqlite3* h = nullptr;
  if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) return false;
  sqlite3_busy_timeout(h, 5000);
  bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* acc = nullptr;
  sqlite3_stmt* fr = nullptr;
  ok = ok && sqlite3_prepare_v2(h, "INSERT INTO accounts(name, salt, hash, pubkey) VALUES(?1, x'', x'', zeroblob(32))",
                                -1, &acc, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_prepare_v2(h, "INSERT INTO friends(owner, friend, recent) VALUES(?1, ?2, 0)", -1, &fr,
                                nullptr) == SQLITE_OK;
  for (int i = 0; ok && i < 20000; ++i) {
    const std::string name = "Friend" + std::to_string(i);
    sqlite3_bind_text(acc, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(acc) == SQLITE_DONE;
    sqlite3_reset(acc);
    sqlite3_bind_int64(fr, 1, static_cast<sqlite3_int64>(owner));
    sqlite3_bind_int64(fr, 2, sqlite3_last_insert_rowid(h));
    ok = ok && sqlite3_step(fr) == SQLITE_DONE;
    sqlite3_reset(fr);
  }
  sqlite3_finalize(acc);
  sqlite3_finalize(fr);
  ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "hostile_client: seeding friends: %s\n", sqlite3_errmsg(h));
  sqlite3_close(h);
  return ok;
}

struct Flood {
  const char* name;
  const char* what;
  std::function<void(FloodContext&)> run;
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = "build/trelvan-services", only;
  double seconds = 8, settle = 6;  // each flood's length; the wait before "after"
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--server" && i + 1 < argc) binary = argv[++i];
    else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--quick") seconds = 2, settle = 3;
    else {
      std::fprintf(stderr, "usage: hostile_client [--server PATH] [--seconds S | --quick] [--only NAME,...]\n");
      return 2;
    }
  }
  enet_initialize();
  ServerProcess server;
  if (!server.start(binary)) {
    std::fprintf(stderr, "hostile_client: %s did not start\n", binary.c_str());
    return 1;
  }

  // The honest players sign up first, from their own addresses; the attacker's accounts come
  // from its address before any flood.
  FloodContext ctx;
  ctx.port = server.port;
  ctx.db = server.db;
  Account honestA, honestB, newcomer;
  {
    EnetTestClient a(kHonest), b(kHonest), n(kNewcomer);
    if (!a.connect(ctx.port) || signUp(a, "", honestA) != pr::Status::Ok || !b.connect(ctx.port) ||
        signUp(b, "", honestB) != pr::Status::Ok || !n.connect(ctx.port) || signUp(n, "", newcomer) != pr::Status::Ok) {
      std::fprintf(stderr, "hostile_client: the honest players cannot sign up\n");
      server.stop();
      return 1;
    }
    EnetTestClient m(kAttacker);
    m.connect(ctx.port);
    for (int i = 0; i < 8; ++i) {
      Account x;
      if (signUp(m, "", x) == pr::Status::Ok) ctx.attackers.push_back(x);
    }
  }
  if (ctx.attackers.size() < 8 || !seedFriends(ctx.db, ctx.attackers[0].id)) {
    std::fprintf(stderr, "hostile_client: the attacker's accounts cannot be made\n");
    server.stop();
    return 1;
  }

  HonestPair pair;
  if (!pair.start(ctx.port, honestA, honestB)) {
    std::fprintf(stderr, "hostile_client: the honest pair cannot race\n");
    server.stop();
    return 1;
  }
  SignInProbe probe;
  probe.start(ctx.port, newcomer);

  const std::vector<Flood> floods = {
      {"none", "no attack", [](FloodContext& f) { while (!*f.stop) sleepMs(20); }},
      {"half-open", "820 ENet CONNECTs a second, none completed", floodHalfOpen},
      {"idle", "3840 connections held without signing in", floodIdle},
      {"friend-list", "20,000-friend list asked 380 times a second", floodFriendList},
      {"big-packets", "16 connections sending 33 MB packets", floodBigPackets},
      {"junk", "4 connections sending junk control messages", floodJunk},
      {"quick-match", "a client waiting for 7 opponents", floodQuickMatch},
      {"sign-up", "10,000 sign-ups from one address", floodSignUp},
  };
  std::printf("%-12s %-46s %7s %9s %8s %9s %9s  %s\n", "flood", "what", "loss %", "p99 ms", "sign-ins", "peak MB",
              "after MB", "seen by the attacker");
  bool failed = false;
  sleepMs(500);
  pair.mark();
  probe.mark();
  for (const auto& flood : floods) {
    if (!only.empty() && ("," + only + ",").find("," + std::string(flood.name) + ",") == std::string::npos) continue;
    std::atomic<bool> stop{false};
    ctx.stop = &stop;
    ctx.note.clear();
    pair.mark();
    probe.mark();
    double peak = server.rssMb();
    std::thread attacker([&] { flood.run(ctx); });
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && server.alive()) {
      peak = std::max(peak, server.rssMb());
      sleepMs(50);
    }
    stop = true;
    attacker.join();
    sleepMs(200);  // the last race messages in flight
    const auto w = pair.mark();
    const auto [ok, bad] = probe.mark();
    // Memory once the attack is over and the server has dropped what it held (the sign-in
    // deadline and the handshake limit are a few seconds).
    for (int i = 0; i < settle * 10 && server.alive(); ++i) {
      peak = std::max(peak, server.rssMb());
      sleepMs(100);
    }
    const double after = server.rssMb();
    const double loss = w.sent ? 100.0 * (1.0 - static_cast<double>(w.received) / static_cast<double>(w.sent)) : 100;
    std::printf("%-12s %-46s %7.2f %9.2f %4d/%-3d %9.1f %9.1f  %s%s\n", flood.name, flood.what, std::max(0.0, loss),
                percentile(w.latencyMs, 0.99), ok, ok + bad, peak, after, ctx.note.c_str(),
                w.reconnects ? (" (honest pair reconnected " + std::to_string(w.reconnects) + "x)").c_str() : "");
    std::fflush(stdout);
    if (!server.alive()) {
      std::printf("the server died\n");
      failed = true;
      break;
    }
    if (ok == 0 || ctx.note.find('!') != std::string::npos) failed = true;
  }
  server.stop();
  return failed ? 1 : 0;
}
