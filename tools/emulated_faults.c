/* Loaded (LD_PRELOAD) into the 32-bit Wine processes that QEMU's user-mode
 * emulator runs. The emulator hands a SIGSEGV handler no x86 trap number, and
 * Wine's handler chooses the exception by that number alone: every access
 * violation, even one that Wine resolves itself (a stack growing into its
 * guard page, a write watch), would be raised as an illegal instruction, and
 * the program would crash. Wine's handler is given the number the kernel
 * gives on a real processor: a page fault where the signal names an address
 * that was not mapped or not allowed, a general protection fault otherwise. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <ucontext.h>

enum { TRAP_GENERAL_PROTECTION = 13, TRAP_PAGE_FAULT = 14 };

typedef void (*Handler)(int, siginfo_t*, void*);
typedef int (*Sigaction)(int, const struct sigaction*, struct sigaction*);

/* A process has one handler for SIGSEGV, so one pointer holds it. */
static volatile Handler wine_handler;

static void Mend(int signal, siginfo_t* info, void* context) {
    const int page_fault = info->si_code == SEGV_MAPERR || info->si_code == SEGV_ACCERR;
    ((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO] =
        page_fault ? TRAP_PAGE_FAULT : TRAP_GENERAL_PROTECTION;
    wine_handler(signal, info, context);
}

int sigaction(int signal, const struct sigaction* act, struct sigaction* old) {
    static Sigaction next;
    if (!next) {
        next = (Sigaction)dlsym(RTLD_NEXT, "sigaction");
    }
    if (signal != SIGSEGV) {
        return next(signal, act, old);
    }
    const Handler before = wine_handler;
    struct sigaction mended;
    if (act && (act->sa_flags & SA_SIGINFO)) {
        wine_handler = act->sa_sigaction;
        mended = *act;
        mended.sa_sigaction = Mend;
        act = &mended;
    }
    const int result = next(signal, act, old);
    /* Whoever asks sees the handler that was set, not the mending. */
    if (result == 0 && old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == Mend) {
        old->sa_sigaction = before;
    }
    if (result != 0 && act == &mended) {
        wine_handler = before;
    }
    return result;
}
