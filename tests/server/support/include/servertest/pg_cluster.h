#pragma once

#include <memory>
#include <string>

#include "servertest/process.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

// A throw-away PostgreSQL cluster from the system's packages, listening on a
// Unix socket in its own temporary folder only (no TCP port to collide on).
// Under root it runs as the "postgres" system user, which initdb requires.
class PgCluster {
public:
    // The cluster of this program, started on first use. Null, with the
    // reason in *why, when PostgreSQL cannot be started here. Tests run it
    // without fsync (nothing they check needs it to survive a crash of the
    // machine); benchmarks ask for a durable one, as deployed.
    static PgCluster* Shared(std::string* why, bool durable = false);

    ~PgCluster();

    // A new, empty database; returns its libpq connection string.
    std::string CreateDatabase();

    // The connection string of the cluster's "postgres" database.
    std::string AdminConnInfo() const;

private:
    PgCluster() = default;
    bool Start(bool durable, std::string* why);

    TempDir m_dir;
    std::string m_socketDir;
    ChildProcess m_server;
    int m_databases = 0;
};

}  // namespace wexo::test
