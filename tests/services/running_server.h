#pragma once

// trelvan-services' logic on an ENet host on 127.0.0.1, polled on a thread of its own, with
// an in-memory store; for the loopback tests of the server and of the game's client.

#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "services/enet_host.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/sqlite_store.h"

namespace testsupport {

// A port for this test process and purpose, away from the default 7777 so that a server
// running on the machine is never hit.
inline uint16_t loopbackPort(int offset) { return static_cast<uint16_t>(20000 + (getpid() * 7 + offset) % 20000); }

// Runs the in-process server on its own thread until destroyed.
struct RunningServer {
  explicit RunningServer(uint16_t port, services::HostLimits limits = small()) {
    services::initSecrets();
    std::string error;
    store = services::SqliteStore::open(":memory:", error);
    host = services::EnetHost::listen("127.0.0.1", port, limits, error);
    EXPECT_TRUE(host) << error;
    services::ServerSettings settings;
    server = std::make_unique<services::Server>(*store, *host, settings);
    thread = std::thread([this] {
      while (!stop) host->poll(*server, 5);
    });
  }
  static services::HostLimits small() {
    services::HostLimits limits;
    limits.maxPeers = 64;
    return limits;
  }
  ~RunningServer() {
    stop = true;
    thread.join();
  }
  std::unique_ptr<services::SqliteStore> store;
  std::unique_ptr<services::EnetHost> host;
  std::unique_ptr<services::Server> server;
  std::atomic<bool> stop{false};
  std::thread thread;
};

}  // namespace testsupport
