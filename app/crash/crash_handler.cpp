/*
 * Catches the fatal signals, writes a one-line summary to standard error and a fuller dump to
 * user.dmp, then re-raises the signal with its default action. InstallCrashHandler loads
 * backtrace's support ahead of time, records the program's load address, gives the calling thread
 * an alternate stack and registers CrashFilter for each signal in kCrashSignals with SA_ONSTACK.
 * Threads started later get their own alternate stack from PrepareThreadForCrashes. CrashFilter
 * lets one thread at a time write, through an atomic holding that thread's id, and parks the
 * others. All text goes through Line, a fixed buffer flushed with write(2), so the handler never
 * allocates.
 */
#include "crash/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace wexo {

namespace {

// The signals InstallCrashHandler registers; SignalName has a name for each of them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Deeper frames are not recorded; the frame array lives on the handler's stack.
constexpr int kMaxFrames = 64;

// The load address of the program's own file, the "module" of the one-line
// report; found once at install, since the handler may not look it up.
std::uintptr_t g_moduleBase = 0;
// The thread that is writing a dump (its kernel id), 0 while none is.
std::atomic<long> g_dumpingThread{0};

// Text put together without allocating, then written with write(2).
class Line {
public:
    // A negative fd makes Flush drop the text instead of writing it.
    explicit Line(int fd) : m_fd(fd) {}
    // Flushing on destruction lets a temporary Line write out at the end of its statement.
    ~Line() { Flush(); }

    Line& Text(const char* text) {
        while (*text) Put(*text++);
        return *this;
    }
    // Digits are collected lowest first and put out in reverse: 0x1a3 collects 3, a, 1 and prints
    // "1a3". The do-while prints "0" for zero, and 16 digits are enough for 64 bits.
    Line& Hex(std::uintptr_t value, bool prefix = true) {
        if (prefix) Text("0x");
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    // -42 puts '-', collects 2 then 4, and prints "42" after it.
    Line& Decimal(long value) {
        if (value < 0) {
            Put('-');
            value = -value;
        }
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    // Retries after EINTR, gives up on any other error or a zero-byte write, and empties the
    // buffer in every case so a broken fd cannot stall the handler.
    void Flush() {
        std::size_t done = 0;
        while (done < m_used && m_fd >= 0) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        m_used = 0;
    }

private:
    // A full buffer is written before the next character, so longer text goes out in 512-byte
    // writes.
    void Put(char c) {
        if (m_used == sizeof m_buffer) Flush();
        m_buffer[m_used++] = c;
    }

    int m_fd;
    char m_buffer[512];
    std::size_t m_used = 0;
};

// Names the signals of kCrashSignals; any other prints as "signal".
const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// The kernel's thread id, never 0, which is why 0 in g_dumpingThread can mean no thread is
// dumping.
long ThreadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

// The program counter saved in the signal context; 0 without a context or on other processors.
std::uintptr_t InstructionPointer(const void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// The faulting address for a fault the processor raised; for a signal sent
// by a process (abort) there is none, and the instruction stands in.
std::uintptr_t FaultAddress(int signal, const siginfo_t* info, const void* context) {
    // A positive si_code marks a signal the kernel raised for a fault; kill, raise and abort give
    // a code of zero or below.
    const bool fault =
        info && info->si_code > 0 &&
        (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE);
    return fault ? reinterpret_cast<std::uintptr_t>(info->si_addr) : InstructionPointer(context);
}

void WriteRegisters(Line& out, const void* context) {
    if (!context) return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    // 21 registers, four to a line: five full lines and one left over, so the closing newline
    // below is needed.
    static const struct {
        const char* name;
        int index;
    } registers[] = {{"rax", REG_RAX}, {"rbx", REG_RBX},       {"rcx", REG_RCX},
                     {"rdx", REG_RDX}, {"rsi", REG_RSI},       {"rdi", REG_RDI},
                     {"rbp", REG_RBP}, {"rsp", REG_RSP},       {"r8", REG_R8},
                     {"r9", REG_R9},   {"r10", REG_R10},       {"r11", REG_R11},
                     {"r12", REG_R12}, {"r13", REG_R13},       {"r14", REG_R14},
                     {"r15", REG_R15}, {"rip", REG_RIP},       {"eflags", REG_EFL},
                     {"err", REG_ERR}, {"trapno", REG_TRAPNO}, {"cr2", REG_CR2}};
    int column = 0;
    for (const auto& r : registers) {
        out.Text(r.name).Text(" ").Hex(static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[r.index]));
        out.Text(++column % 4 == 0 ? "\n" : "  ");
    }
    if (column % 4 != 0) out.Text("\n");
#elif defined(__aarch64__)
    // x0 to x30, four to a line; x28 to x30 share the last line with sp, pc and pstate.
    for (int i = 0; i < 31; ++i) {
        out.Text("x").Decimal(i).Text(" ").Hex(uc->uc_mcontext.regs[i]);
        out.Text((i + 1) % 4 == 0 ? "\n" : "  ");
    }
    out.Text("sp ").Hex(uc->uc_mcontext.sp).Text("  pc ").Hex(uc->uc_mcontext.pc);
    out.Text("  pstate ").Hex(uc->uc_mcontext.pstate).Text("\n");
#else
    (void)uc;
    out.Text("(not recorded on this processor)\n");
#endif
}

// Copies in 4 KiB chunks, retrying after EINTR; a file that cannot be opened adds nothing.
void CopyFile(const char* path, int fd) {
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
    }
    ::close(in);
}

// Returning 1 stops dl_iterate_phdr after the first object, the main program, whose dlpi_addr is
// its load bias.
int FirstModule(dl_phdr_info* info, std::size_t, void* data) {
    *static_cast<std::uintptr_t*>(data) = static_cast<std::uintptr_t>(info->dlpi_addr);
    return 1;  // the first one is the program itself
}

// The alternate stack of one thread, with a guard page below it so an
// overflow of the handler itself faults instead of writing elsewhere.
class AltStack {
public:
    AltStack() {
        const long page = ::sysconf(_SC_PAGESIZE);
        const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
        // The larger of 128 KiB and four times the system minimum: with a minimum of 8192 that is
        // 32768, so 128 KiB is used.
        m_size = static_cast<std::size_t>(std::max(128L * 1024, minimum > 0 ? 4 * minimum : 0L));
        m_guard = static_cast<std::size_t>(page > 0 ? page : 4096);
        stack_t current{};
        // A thread that already has an enabled alternate stack keeps it; m_memory stays null, so
        // the destructor leaves it alone.
        if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
        void* memory = ::mmap(nullptr, m_size + m_guard, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return;
        ::mprotect(memory, m_guard, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(memory) + m_guard;
        stack.ss_size = m_size;
        // If the kernel refuses the stack, the mapping is released and m_memory stays null.
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, m_size + m_guard);
            return;
        }
        m_memory = memory;
    }
    ~AltStack() {
        if (!m_memory) return;
        // The stack is disabled before it is unmapped, so no signal can be delivered onto freed
        // memory.
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(m_memory, m_size + m_guard);
    }
    AltStack(const AltStack&) = delete;
    AltStack& operator=(const AltStack&) = delete;

private:
    void* m_memory = nullptr;
    std::size_t m_size = 0;
    std::size_t m_guard = 0;
};

// Restores the default action before raising, so the second delivery ends the process instead of
// coming back here.
void DieOfSignal(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs: delivered, with its default action,
    // as soon as the handler returns.
    ::raise(signal);
}

}  // namespace

void WriteCrashDump(int fd, int signal, const siginfo_t* info, const void* context) {
    {
        Line out(fd);
        out.Text("Wexo crash dump\n");
        out.Text("Signal: ").Decimal(signal).Text(" ").Text(SignalName(signal));
        out.Text(", code ").Decimal(info ? info->si_code : 0).Text("\n");
        out.Text("Fault address: ").Hex(FaultAddress(signal, info, context)).Text("\n");
        out.Text("Instruction: ").Hex(InstructionPointer(context)).Text("\n");
        out.Text("Module: ").Hex(g_moduleBase).Text("\n");
        out.Text("Process: ").Decimal(static_cast<long>(::getpid()));
        out.Text("  Thread: ").Decimal(ThreadId()).Text("\n\nRegisters:\n");
        WriteRegisters(out, context);
        out.Text("\nBacktrace:\n");
    }
    // The Line above was flushed at its closing brace, so its text comes before the frames
    // backtrace_symbols_fd writes straight to fd.
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    // The temporary flushes at the end of this statement, before the memory map is copied after
    // it.
    Line(fd).Text("\nMemory map:\n");
    CopyFile("/proc/self/maps", fd);
}

void CrashFilter(int signal, siginfo_t* info, void* context) {
    const long self = ThreadId();
    // On failure compare_exchange_strong stores the current owner's id here, which the branch
    // below compares with this thread's id.
    long none = 0;
    if (!g_dumpingThread.compare_exchange_strong(none, self)) {
        // A fault inside the handler ends the process at once; a crash of
        // another thread waits until the dump being written is done and
        // the process ends with it.
        if (none == self) {
            DieOfSignal(signal);
            return;
        }
        while (true) ::pause();
    }
    // The summary line, in hex without the "0x" prefix.
    Line(STDERR_FILENO)
        .Text("Code: ")
        .Hex(static_cast<std::uintptr_t>(signal), false)
        .Text(" Address: ")
        .Hex(FaultAddress(signal, info, context), false)
        .Text(" EIP: ")
        .Hex(InstructionPointer(context), false)
        .Text(" Module: ")
        .Hex(g_moduleBase, false)
        .Text("\n");
    // In the current folder; O_TRUNC replaces an earlier dump and O_NOFOLLOW refuses a symbolic
    // link of that name. If open fails, only the dump is skipped.
    const int fd = ::open("user.dmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        WriteCrashDump(fd, signal, info, context);
        ::close(fd);
    }
    DieOfSignal(signal);
}

void PrepareThreadForCrashes() {
    // Built on a thread's first call and destroyed when that thread ends, so later calls do
    // nothing.
    thread_local AltStack stack;
    (void)stack;
}

void InstallCrashHandler() {
    // backtrace() loads libgcc on its first call, which a signal handler must
    // not be the one to do.
    void* frame[1];
    ::backtrace(frame, 1);
    ::dl_iterate_phdr(FirstModule, &g_moduleBase);
    // Gives the thread that installs the handler its alternate stack.
    PrepareThreadForCrashes();
    struct sigaction action {};
    action.sa_sigaction = CrashFilter;
    // SA_ONSTACK runs the handler on the alternate stack; without SA_NODEFER the signal itself
    // stays blocked while it runs, which DieOfSignal depends on.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace wexo
