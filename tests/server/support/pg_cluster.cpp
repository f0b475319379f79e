/*
 * Finds the newest PostgreSQL server binaries, creates a cluster with initdb in a temporary
 * folder, and runs postgres there. The server listens only on a Unix socket in that folder, and
 * the code polls it with PQping until it answers. Shared builds the cluster once per program
 * behind a once_flag and keeps the failure text for later callers. Under root, initdb and postgres
 * run as the postgres user through ProcessOptions, after the folder is handed to that user. The
 * destructor asks for a fast shutdown and falls back to SIGKILL.
 */
#include "servertest/pg_cluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace wexo::test {

namespace {

// A non-empty WEXO_PG_BINDIR wins. Otherwise each folder name under /usr/lib/postgresql is read as
// a version by atoi ("16" gives 16, a non-numeric name gives 0), and the highest one whose bin
// holds initdb is chosen. A missing folder sets ec, so the loop runs zero times and the result is
// empty.
std::string FindBinDir() {
    if (const char* dir = std::getenv("WEXO_PG_BINDIR"); dir && *dir) return dir;
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        int version = std::atoi(entry.path().filename().c_str());
        std::string bin = entry.path().string() + "/bin";
        if (version > bestVersion && std::filesystem::exists(bin + "/initdb", ec)) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

// Keeps failure messages bounded: 5000 characters of output give their last 2000.
std::string Tail(const std::string& text) {
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

PgCluster* PgCluster::Shared(std::string* why, bool durable) {
    static std::unique_ptr<PgCluster> cluster;
    static std::string failure;
    static std::once_flag once;
    // The first call's durable flag decides the cluster for the whole program. A failed start is
    // never retried: every later call gets null and the same failure text.
    std::call_once(once, [durable] {
        std::unique_ptr<PgCluster> c(new PgCluster());
        if (c->Start(durable, &failure)) cluster = std::move(c);
    });
    if (!cluster && why) *why = failure;
    return cluster.get();
}

bool PgCluster::Start(bool durable, std::string* why) {
    std::string bin = FindBinDir();
    if (bin.empty()) {
        *why = "no PostgreSQL server binaries under /usr/lib/postgresql (package postgresql)";
        return false;
    }
    ProcessOptions as;
    // Empty options keep the current user; under root they are filled so that initdb and postgres
    // both run as postgres.
    if (geteuid() == 0) {
        passwd* pw = getpwnam("postgres");
        if (!pw) {
            *why = "running as root and there is no \"postgres\" user to run PostgreSQL as";
            return false;
        }
        as.uid = pw->pw_uid;
        as.gid = pw->pw_gid;
        std::error_code ec;
        // The folder was made by root; handing it over lets the postgres user create the data
        // folder and the socket inside it.
        if (chown(m_dir.Path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            *why = "cannot hand the cluster folder to the postgres user";
            return false;
        }
    }
    std::string data = m_dir.Path() + "/data";
    m_socketDir = m_dir.Path();
    std::string output;
    // Trust authentication and the superuser wexo match the connection strings built below, which
    // carry no password.
    int rc = RunProgram({bin + "/initdb", "-D", data, "-A", "trust", "-U", "wexo", "-E", "UTF8",
                         "--locale=C", "--no-sync", "--no-instructions"},
                        &output, as);
    if (rc != 0) {
        *why = "initdb failed: " + Tail(output);
        return false;
    }
    ProcessOptions serverOptions = as;
    serverOptions.outputFile = m_dir.Path() + "/server.log";
    std::string startError;
    std::vector<std::string> argv = {
        bin + "/postgres",   "-D", data,   "-k", m_socketDir,          "-c",
        "listen_addresses=", "-p", "5432", "-c", "max_connections=300"};
    // With durable set, postgres keeps its default fsync and full-page writes.
    if (!durable) argv.insert(argv.end(), {"-c", "fsync=off", "-c", "full_page_writes=off"});
    if (!m_server.Start(argv, serverOptions, &startError)) {
        *why = "postgres did not start: " + startError;
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each round waits 20 ms in WaitFor. A status from it means the server process ended, so the
    // log tail explains why.
    while (PQping(AdminConnInfo().c_str()) != PQPING_OK) {
        if (auto status = m_server.WaitFor(20)) {
            *why = "postgres ended at start: " + Tail(ReadFile(serverOptions.outputFile));
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *why = "postgres did not accept connections within 60 s: " +
                   Tail(ReadFile(serverOptions.outputFile));
            return false;
        }
    }
    return true;
}

PgCluster::~PgCluster() {
    if (m_server.Running()) {
        m_server.Signal(SIGINT);  // fast shutdown
        // Gives the SIGINT shutdown up to 20 s before SIGKILL; Wait reaps the process in either
        // case.
        if (!m_server.WaitFor(20000)) m_server.Signal(SIGKILL);
        m_server.Wait();
    }
}

std::string PgCluster::AdminConnInfo() const {
    return "host=" + m_socketDir + " port=5432 user=wexo dbname=postgres";
}

std::string PgCluster::CreateDatabase() {
    // Names run wexo_test_1, wexo_test_2 and so on from a per-cluster counter. A failed CREATE, a
    // failed connection included, returns an empty string, and the counter has still advanced.
    std::string name = "wexo_test_" + std::to_string(++m_databases);
    PGconn* conn = PQconnectdb(AdminConnInfo().c_str());
    PGresult* res = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    PQfinish(conn);
    if (!ok) return "";
    return "host=" + m_socketDir + " port=5432 user=wexo dbname=" + name;
}

}  // namespace wexo::test
