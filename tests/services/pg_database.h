#pragma once

// A database of its own for one test on the throwaway PostgreSQL cluster that CTest starts
// (tests/services/postgresql.sh, fixture "postgresql"): created empty, dropped at the end.
// available() is false where no cluster runs (PostgreSQL not installed): those tests skip.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

namespace testsupport {

class PgDatabase {
 public:
  PgDatabase() {
    std::ifstream in(std::string(TRELVAN_PG_STATE_DIR) + "/conninfo");
    std::getline(in, admin_);
    if (admin_.empty()) return;
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    ok_ = exec("DROP DATABASE IF EXISTS " + name_) && exec("CREATE DATABASE " + name_);
  }
  ~PgDatabase() {
    if (ok_) exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  bool available() const { return ok_; }
  // The connection string of this test's database.
  std::string conninfo() const { return admin_ + " dbname=" + name_; }
  // Runs SQL in this test's database as the cluster's owner; false on an error.
  bool execHere(const std::string& sql) const { return run(conninfo(), sql); }
  // Ends every other connection to this test's database, as a restarted server would.
  bool dropConnections() const {
    return exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'");
  }

 private:
  bool exec(const std::string& sql) const { return run(admin_, sql); }
  static bool run(const std::string& conninfo, const std::string& sql) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      PQclear(r);
    }
    PQfinish(c);
    return ok;
  }

  std::string admin_, name_;
  bool ok_ = false;
};

}  // namespace testsupport
