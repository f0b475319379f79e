// A program that crashes on purpose leaves a readable "user.dmp" and still
// dies of its signal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "testsupport/process.h"
#include "testsupport/temp_dir.h"

namespace {

// Describes one crash to provoke and what the dump must then show; the table below has each mode
// once per thread.
struct CrashCase {
    const char* mode;
    const char* thread;
    // This is the signal the child must die of, compared with the process result and with the
    // dump's Signal and Code lines.
    int signal;
    const char* signalName;
    const char* function;  // named in the backtrace
    // Exact; "" when it is the instruction's; "stack" for an address next to
    // the stack pointer.
    const char* faultAddress;
};

// Lets gtest print a case as, for example, "segv on worker" in failure messages instead of raw
// bytes.
void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.mode << " on " << c.thread;
}

wexo::test::ProcessResult CrashIn(const std::string& folder, const std::string& mode,
                                  const std::string& thread) {
    // Runs the crash_child program at CRASH_CHILD with FOLDER, mode and thread as its three words.
    return wexo::test::RunProcess({CRASH_CHILD, folder, mode, thread});
}

// The value after "<label>: " on its line.
std::string Field(const std::string& dump, const std::string& label) {
    std::smatch m;
    // The label must begin a line, and a missing label gives an empty string.
    if (!std::regex_search(dump, m, std::regex("(^|\n)" + label + ": ([^\n]*)"))) return {};
    return m[2];
}

std::string Section(const std::string& dump, const std::string& title) {
    const std::size_t start = dump.find("\n" + title + ":\n");
    if (start == std::string::npos) return {};
    // Skips the newline, colon and newline around the title, so the body runs from the next line
    // up to the first blank line or the end of the dump.
    const std::size_t body = start + title.size() + 3;
    const std::size_t end = dump.find("\n\n", body);
    return dump.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

class CrashDump : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashDump, shouldLeaveADumpNamingTheFaultAndThenDieOfTheSignal) {
    const CrashCase& c = GetParam();
    wexo::test::TempDir dir;

    const wexo::test::ProcessResult run = CrashIn(dir.Path(), c.mode, c.thread);

    EXPECT_EQ(run.signal, c.signal) << run.err;
    const std::string dump = wexo::test::ReadFile(dir.File("user.dmp"));
    ASSERT_FALSE(dump.empty()) << run.err;
    EXPECT_EQ(dump.rfind("Wexo crash dump\n", 0), 0u);
    // The Signal line must start with the number, a space, the name and a comma.
    EXPECT_EQ(Field(dump, "Signal").rfind(std::to_string(c.signal) + " " + c.signalName + ",", 0),
              0u)
        << Field(dump, "Signal");
    const std::string fault = Field(dump, "Fault address");
    if (std::string(c.faultAddress) == "stack") {
        std::smatch sp;
        // The stack pointer is read from the dump's register listing as "sp" or "rsp", and the
        // stack fault must lie within 1 MiB of it.
        ASSERT_TRUE(std::regex_search(dump, sp, std::regex("(^|\\s)r?sp (0x[0-9a-f]+)")));
        const long long distance = std::stoll(fault, nullptr, 16) - std::stoll(sp[2], nullptr, 16);
        EXPECT_LT(std::llabs(distance), 1 << 20) << fault << " " << sp[2];
    } else if (*c.faultAddress) {
        EXPECT_EQ(fault, c.faultAddress);
    } else {
        // For abort and fpe, the fault address is the faulting instruction's own address.
        EXPECT_EQ(fault, Field(dump, "Instruction"));
    }
    EXPECT_NE(Field(dump, "Instruction"), "0x0");
    EXPECT_NE(Section(dump, "Registers").find(" 0x"), std::string::npos) << dump;
    const std::string backtrace = Section(dump, "Backtrace");
    EXPECT_NE(backtrace.find(c.function), std::string::npos) << backtrace;
    const std::string map = Section(dump, "Memory map");
    EXPECT_NE(map.find("crash_child"), std::string::npos);
    EXPECT_NE(map.find("[stack]"), std::string::npos);
    // The one line for the developer's console says the same.
    std::smatch line;
    // The console line gives each value in bare hex, so SIGSEGV's 11 shows as "b" and the
    // addresses lack the 0x that the dump uses.
    ASSERT_TRUE(std::regex_search(run.err, line,
                                  std::regex("Code: ([0-9a-f]+) Address: ([0-9a-f]+) EIP: "
                                             "([0-9a-f]+) Module: ([0-9a-f]+)\n")))
        << run.err;
    EXPECT_EQ(std::stoi(line[1], nullptr, 16), c.signal);
    EXPECT_EQ("0x" + line[2].str(), fault);
    EXPECT_EQ("0x" + line[3].str(), Field(dump, "Instruction"));
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashDump,
    testing::Values(
        CrashCase{"segv", "main", SIGSEGV, "SIGSEGV", "WexoCrashByNullWrite", "0x10"},
        CrashCase{"segv", "worker", SIGSEGV, "SIGSEGV", "WexoCrashByNullWrite", "0x10"},
        CrashCase{"abort", "main", SIGABRT, "SIGABRT", "WexoCrashByAbort", ""},
        CrashCase{"abort", "worker", SIGABRT, "SIGABRT", "WexoCrashByAbort", ""},
        CrashCase{"fpe", "main", SIGFPE, "SIGFPE", "WexoCrashByDivision", ""},
        CrashCase{"fpe", "worker", SIGFPE, "SIGFPE", "WexoCrashByDivision", ""},
        CrashCase{"overflow", "main", SIGSEGV, "SIGSEGV", "WexoCrashByRecursion", "stack"},
        CrashCase{"overflow", "worker", SIGSEGV, "SIGSEGV", "WexoCrashByRecursion", "stack"}),
    [](const testing::TestParamInfo<CrashCase>& p) {
        // Test names read, for example, "overflowOnWorker".
        return std::string(p.param.mode) + "On" + (p.param.thread[0] == 'm' ? "Main" : "Worker");
    });

// A 1 MiB file of 'x' and an earlier abort dump must both be gone after the second crash, so each
// dump replaces the file rather than adding to it.
TEST(CrashDumpFile, shouldHoldOnlyTheLastCrash) {
    wexo::test::TempDir dir;
    wexo::test::WriteFile(dir.File("user.dmp"), std::string(1 << 20, 'x'));
    EXPECT_EQ(CrashIn(dir.Path(), "abort", "main").signal, SIGABRT);
    EXPECT_EQ(CrashIn(dir.Path(), "segv", "worker").signal, SIGSEGV);
    const std::string dump = wexo::test::ReadFile(dir.File("user.dmp"));
    EXPECT_EQ(dump.rfind("Wexo crash dump\nSignal: 11 SIGSEGV", 0), 0u);
    EXPECT_EQ(dump.find("SIGABRT"), std::string::npos);
    EXPECT_EQ(dump.find("xxxx"), std::string::npos);
}

// With no dump possible, the process still dies of its signal and prints only the console line,
// showing the segv case's signal 11 and address 0x10 in hex.
TEST(CrashDumpFile, shouldBeSkippedSilentlyWhereTheFolderCannotBeWritten) {
    // Nobody, root included, creates files in /proc.
    const wexo::test::ProcessResult run = CrashIn("/proc", "segv", "main");
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists("/proc/user.dmp"));
    EXPECT_TRUE(std::regex_match(run.err, std::regex("Code: b Address: 10 EIP: [0-9a-f]+ "
                                                     "Module: [0-9a-f]+\n")))
        << run.err;
}

}  // namespace
