// Writing request bodies and reading a sync answer, the two JSON halves of
// a sync cycle.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "wire/answer_stream.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"

namespace {

// The task holds raw pointers to the reminder and the assign item, so all three live in one struct
// on the heap, and their addresses stay fixed as long as the returned pointer lives.
struct SampleTask {
    TaskRecord task;
    ReminderRecord reminder;
    AssignItem item;
};

// The id and the times are offset by i so the tasks of one answer differ, and the priority cycles
// through 0 to 3.
std::unique_ptr<SampleTask> MakeTask(int i) {
    auto s = std::make_unique<SampleTask>();
    TaskRecord& t = s->task;
    t.sId = "q83vEjRWeJCrze8SNF" + std::to_string(100000 + i);
    t.sTitle = "Task number " + std::to_string(i) + " with a title of ordinary length";
    t.sNotes = "Some notes, two lines\nof them";
    t.sContext = "Office";
    t.sProject = "Home";
    t.sAttribute = "next";
    t.nPriority = i % 4;
    t.tCreated = 1300000000 + i;
    t.tUpdated = 1300000100 + i;
    t.tStartAt = 1300003600 + i;
    t.sMode = "weekly";
    t.nCycle = 1;
    t.sWeek = "1,3,5";
    t.sAssignmentAttribute = "assign";
    s->item.sContact = "ann@example.com";
    s->item.sStatus = "waiting";
    t.vAssignItems = {&s->item};
    s->reminder.sMode = "popup";
    s->reminder.sView = "absolute";
    s->reminder.tTime = 1300002000 + i;
    t.vReminders = {&s->reminder};
    t.vTags = {"work", "home"};
    return s;
}

void BM_TaskToJson(benchmark::State& state) {
    const auto sample = MakeTask(1);
    for (auto _ : state) benchmark::DoNotOptimize(wexo::TaskToJson(sample->task));
}
BENCHMARK(BM_TaskToJson);

// Builds a sync answer with the tasks under resources.tasks.entries, in the answer wire form, and
// writes it to text once so the benchmarks time only the reading.
std::string SyncAnswerText(int tasks) {
    Json::Value answer(Json::objectValue);
    answer["server_time"] = "2011-03-13 15:06:40 +0800";
    Json::Value& entries = answer["resources"]["tasks"]["entries"];
    // Set as an empty array so that zero tasks still give an array rather than a null value.
    entries = Json::Value(Json::arrayValue);
    for (int i = 0; i < tasks; ++i) {
        // The temporary SampleTask lives until the end of this statement, which keeps the task's
        // pointers valid while it is converted.
        entries.append(wexo::TaskToValue(MakeTask(i)->task, wexo::WireForm::Answer));
    }
    return wexo::WriteBody(answer);
}

// Parse one sync answer and read every task entry of it.
void BM_ReadSyncAnswer(benchmark::State& state) {
    const std::string text = SyncAnswerText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Json::Value answer;
        if (!wexo::ParseJson(text, answer)) state.SkipWithError("not JSON");
        for (const Json::Value& entry : wexo::SyncEntries(answer, "tasks")) {
            benchmark::DoNotOptimize(wexo::ReadTaskEntry(entry));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Throughput counts the full text once per round, since each round parses all of it.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadSyncAnswer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same answer read in place: checked once, then every entry read.
class NoMerge : public wexo::SyncAnswerVisitor {
public:
    bool Project(ProjectRecord&) override { return true; }
    bool Context(ContextRecord&) override { return true; }
    bool Tag(TagRecord&) override { return true; }
    bool Contact(ContactRecord&) override { return true; }
    // DoNotOptimize keeps the read task from being optimized away; every other kind of record is
    // accepted and dropped.
    bool Task(wexo::WireTask& task, std::int64_t) override {
        benchmark::DoNotOptimize(task);
        return true;
    }
    bool CollectionDone(const char*, std::size_t) override { return true; }
};

// Because the answer is read in place, each round first takes a fresh copy of the original and
// readies it with ReserveForStream, both untimed; only the construction, Check and Read are
// measured.
void BM_StreamSyncAnswer(benchmark::State& state) {
    const std::string original = SyncAnswerText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = original;
        wexo::ReserveForStream(text, text.size());
        state.ResumeTiming();
        wexo::SyncAnswerStream stream(text);
        NoMerge visitor;
        // Read runs only if Check passes, and either one failing marks the run skipped.
        if (!stream.Check() || !stream.Read(visitor)) state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(original.size()));
}
BENCHMARK(BM_StreamSyncAnswer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
