// wexo-server over HTTPS on loopback: sync_many with 1,000 and 10,000 tasks
// per account, and posts per second, on SQLite and on PostgreSQL. The
// server is the real program, started like the tests start it; accounts are
// filled through the storage layer before it starts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench_tasks.h"
#include "server/account_service.h"
#include "server/storage.h"
#include "servertest/pg_cluster.h"
#include "servertest/server_process.h"
#include "servertest/test_ca.h"
#include "servertest/test_client.h"
#include "servertest/test_storage.h"
#include "testsupport/temp_dir.h"
#include "wire/record_writers.h"

namespace {

using namespace wexo;
using bench::Fill;
using bench::MakeTask;

// Everything one backend's running server needs, kept for all the benchmarks. Members are
// destroyed in reverse order of declaration, so the server process goes before the certificates
// and the temporary directory.
struct Environment {
    std::string sBackend;
    test::TempDir dir;
    test::TestCertificates certificates;
    test::StorageLocation location;
    std::unique_ptr<test::ServerProcess> server;
};

// Returns null with the reason in *why on any failure. The steps run in a fixed order:
// certificates, then the server's options, then Init, then the accounts written straight into
// storage, and only then Start.
std::unique_ptr<Environment> Start(const std::string& backend, std::string* why) {
    auto env = std::make_unique<Environment>();
    env->sBackend = backend;
    if (!test::MakeTestCertificates(env->dir.Path(), env->certificates, why)) return nullptr;
    const std::string dataDir = env->dir.File("server");
    env->server = std::make_unique<test::ServerProcess>(dataDir, env->certificates);
    // The PostgreSQL connection info is used twice: by the direct fill below and by the server,
    // whose options are set here, before Init runs.
    if (backend == "postgresql") {
        test::PgCluster* cluster = test::PgCluster::Shared(why, /*durable=*/true);
        if (!cluster) return nullptr;
        env->location.sBackend = backend;
        env->location.sPostgresInfo = cluster->CreateDatabase();
        env->server->vOptions = {"--storage", "postgresql", "--postgres",
                                 env->location.sPostgresInfo};
    }
    if (!env->server->Init(why)) return nullptr;
    // For SQLite the location is the database file inside the server's data folder, and it is set
    // only after Init.
    if (backend == "sqlite") {
        env->location.sBackend = backend;
        env->location.sSqlitePath = dataDir + "/wexo-server.db";
    }
    {
        // The storage handle lives in this block only, so it is released before the server starts.
        auto storage = test::OpenStorage(env->location, 2);
        if (!storage) {
            *why = "storage did not open";
            return nullptr;
        }
        // Fills user1000 with 1000 tasks and user10000 with 10000. The benchmarks find these
        // accounts by building the same name from the task count. The poster account starts empty
        // and only receives posts.
        for (int tasks : {1000, 10000}) {
            if (!Fill(*storage, "user" + std::to_string(tasks), tasks, why)) return nullptr;
        }
        if (!Fill(*storage, "poster", 0, why)) return nullptr;
    }
    // Room for the threads of the throughput runs.
    env->server->vOptions.insert(env->server->vOptions.end(), {"--log-level", "warning"});
    if (!env->server->Start(why)) return nullptr;
    return env;
}

// Every call makes a new client that trusts the test CA file and logs in with the fixed benchmark
// password.
std::unique_ptr<test::TestClient> Client(const Environment& env, const std::string& login) {
    auto client = std::make_unique<test::TestClient>(env.server->Port(), env.certificates.sCaFile);
    client->SetCredentials(login, "bench-password");
    return client;
}

// Each iteration fetches the whole sync answer with the given Accept-Encoding, and each thread of
// a run has its own client. bytes keeps the size of the last answer, so answer_bytes of the gzip
// run can be set against the identity run. Items count tasks: 50 iterations at 10,000 tasks report
// 500,000 items.
void SyncMany(benchmark::State& state, const Environment* env, int tasks, const char* encoding) {
    auto client = Client(*env, "user" + std::to_string(tasks));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto reply = client->Get("/v1/sync_many", {{"Accept-Encoding", encoding}});
        if (reply.status != 200) {
            state.SkipWithError(
                ("status " + std::to_string(reply.status) + " " + reply.error).c_str());
            break;
        }
        bytes = reply.body.size();
    }
    state.SetItemsProcessed(state.iterations() * tasks);
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Takes server_time from one full sync, then times only the query for changes after it. No
// benchmark posts to this account, which makes this the cost of an answer with nothing new.
void SyncNothingNew(benchmark::State& state, const Environment* env, int tasks) {
    auto client = Client(*env, "user" + std::to_string(tasks));
    auto first = client->Get("/v1/sync_many");
    Json::Value answer;
    ParseJson(first.body, answer);
    // The time value is percent-encoded before it goes into the query string.
    const std::string query = "/v1/sync_many?updated_after=" +
                              httplib::detail::encode_query_param(answer["server_time"].asString());
    for (auto _ : state) {
        auto reply = client->Get(query);
        if (reply.status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Shared by every PostTask thread and run, so each post builds its task from a distinct number,
// offset by 1000000.
std::atomic<int> g_nextPost{0};

void PostTask(benchmark::State& state, const Environment* env) {
    auto client = Client(*env, "poster");
    for (auto _ : state) {
        TaskRecord t = MakeTask(1000000 + g_nextPost++).record;
        auto reply = client->Post("/v1/tasks", TaskToJson(t));
        if (reply.status != 200) {
            state.SkipWithError("post failed");
            break;
        }
    }
    state.counters["posts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Every backend's server is started before any benchmark is registered, and a backend that fails
// to start ends the program with status 1. Names such as SyncMany/sqlite/tasks:1000 join the
// benchmark, the backend and the size. The vector keeps the servers alive until the runs are over.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<Environment>> environments;
    for (const std::string& backend : test::StorageBackends()) {
        std::string why;
        auto env = Start(backend, &why);
        if (!env) {
            std::fprintf(stderr, "%s: %s\n", backend.c_str(), why.c_str());
            return 1;
        }
        environments.push_back(std::move(env));
    }
    for (const auto& owned : environments) {
        const Environment* env = owned.get();
        const std::string& b = env->sBackend;
        for (int tasks : {1000, 10000}) {
            const std::string size = "/tasks:" + std::to_string(tasks);
            // ThreadRange(1, 4) runs this benchmark with 1, 2 and 4 threads.
            benchmark::RegisterBenchmark(("SyncMany/" + b + size).c_str(), SyncMany, env, tasks,
                                         "identity")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ThreadRange(1, 4);
            benchmark::RegisterBenchmark(("SyncManyGzip/" + b + size).c_str(), SyncMany, env, tasks,
                                         "gzip")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("SyncNothingNew/" + b + size).c_str(), SyncNothingNew,
                                         env, tasks)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("PostTask/" + b).c_str(), PostTask, env)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ThreadRange(1, 4);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
