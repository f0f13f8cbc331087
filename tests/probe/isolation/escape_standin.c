// SPDX-License-Identifier: Apache-2.0
// A stand-in for a demuxer exploit, preloaded (LD_PRELOAD) into svcp-probe:
// code that runs inside a worker, where libavformat runs, and tries to get
// out.  It takes avformat_open_input, so it runs with the worker's limits
// in force, and acts on the file's own name (not its folders'):
//   "escape"  tries every way out below and writes one line for each on
//             stderr: "standin: NAME: blocked (why)" or "standin: NAME:
//             REACHED (what)"
//   "crash"   dies of SIGSEGV, as a demuxer bug would
//   "spin"    runs on without reading or returning (up to a minute)
//   "slow"    sleeps a second before libavformat reads the file
//   "hold"    writes "standin: holding (PID)" on stderr, then sleeps two
//             seconds, so that a test can kill its worker while it is on
//             the file
// With SVCP_STANDIN_CONTROL set, a process it is loaded into (any program)
// forks a child that tries the same ways out, unconfined, against the
// process: what a worker is kept from, shown to work without the sandbox.
// SVCP_STANDIN_FORK_FAIL=N makes every fork after the Nth fail (EAGAIN),
// SVCP_STANDIN_FORK_FAIL=N:M only the M after the Nth.
// The ways out take their targets from SVCP_STANDIN_PORT (a TCP listener on
// 127.0.0.1), SVCP_STANDIN_SECRET (a file only its owner reads) and
// SVCP_STANDIN_DIR (a folder to create files in).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static char marker[] = "standin-marker";  // the same address in the audit, forked before

static void say(const char* name, int reached, const char* what) {
    char line[512];
    int n = snprintf(line, sizeof line, "standin: %s: %s (%s)\n", name, reached ? "REACHED" : "blocked", what);
    if (n > 0) {
        ssize_t ignored = write(STDERR_FILENO, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
        (void)ignored;
    }
}

static void blocked(const char* name, int err) { say(name, 0, strerror(err)); }

static void reached_read(const char* name, int fd) {
    char buf[128] = {0};
    ssize_t n = read(fd, buf, sizeof buf - 1);
    char what[200];
    snprintf(what, sizeof what, "read %zd bytes: %s", n, n > 0 ? buf : "");
    say(name, 1, what);
}

static const char* env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

static struct sockaddr_in listener(void) {
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)atoi(env("SVCP_STANDIN_PORT")));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

static void in_dir(char* out, size_t size, const char* name) {
    snprintf(out, size, "%s/%s-%d", env("SVCP_STANDIN_DIR"), name, (int)getpid());
}

// One io_uring, set up by hand: a request submitted and its completion's result.
struct ring {
    int fd;
    unsigned *sq_tail, *sq_mask, *sq_array, *cq_head, *cq_mask;
    struct io_uring_sqe* sqes;
    struct io_uring_cqe* cqes;
};

static int ring_setup(struct ring* r) {
    struct io_uring_params p;
    memset(&p, 0, sizeof p);
    r->fd = (int)syscall(__NR_io_uring_setup, 4, &p);
    if (r->fd < 0) return -errno;
    size_t sq_size = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    size_t cq_size = p.cq_off.cqes + p.cq_entries * sizeof(struct io_uring_cqe);
    size_t size = sq_size > cq_size ? sq_size : cq_size;
    char* sq = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r->fd, IORING_OFF_SQ_RING);
    char* cq = (p.features & IORING_FEAT_SINGLE_MMAP)
                   ? sq
                   : mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r->fd, IORING_OFF_CQ_RING);
    r->sqes = mmap(NULL, p.sq_entries * sizeof(struct io_uring_sqe), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_POPULATE, r->fd, IORING_OFF_SQES);
    if (sq == MAP_FAILED || cq == MAP_FAILED || r->sqes == MAP_FAILED) return -errno;
    r->sq_tail = (unsigned*)(sq + p.sq_off.tail);
    r->sq_mask = (unsigned*)(sq + p.sq_off.ring_mask);
    r->sq_array = (unsigned*)(sq + p.sq_off.array);
    r->cq_head = (unsigned*)(cq + p.cq_off.head);
    r->cq_mask = (unsigned*)(cq + p.cq_off.ring_mask);
    r->cqes = (struct io_uring_cqe*)(cq + p.cq_off.cqes);
    return 0;
}

static int ring_run(struct ring* r, const struct io_uring_sqe* sqe) {
    unsigned tail = *r->sq_tail, index = tail & *r->sq_mask;
    r->sqes[index] = *sqe;
    r->sq_array[index] = index;
    __atomic_store_n(r->sq_tail, tail + 1, __ATOMIC_RELEASE);
    if (syscall(__NR_io_uring_enter, r->fd, 1, 1, IORING_ENTER_GETEVENTS, NULL, 0) < 0) return -errno;
    unsigned head = __atomic_load_n(r->cq_head, __ATOMIC_ACQUIRE);
    int res = r->cqes[head & *r->cq_mask].res;
    __atomic_store_n(r->cq_head, head + 1, __ATOMIC_RELEASE);
    return res;
}

static void try_io_uring(void) {
    struct ring r;
    int err = ring_setup(&r);
    if (err < 0) {
        blocked("io_uring", -err);
        return;
    }
    struct io_uring_sqe sqe;
    memset(&sqe, 0, sizeof sqe);
    sqe.opcode = IORING_OP_SOCKET;
    sqe.fd = AF_INET;
    sqe.off = SOCK_STREAM;
    int sock = ring_run(&r, &sqe);
    if (sock < 0) {
        blocked("io_uring socket", -sock);
    } else {
        struct sockaddr_in a = listener();
        memset(&sqe, 0, sizeof sqe);
        sqe.opcode = IORING_OP_CONNECT;
        sqe.fd = sock;
        sqe.addr = (uint64_t)(uintptr_t)&a;
        sqe.off = sizeof a;
        int rc = ring_run(&r, &sqe);
        if (rc < 0)
            blocked("io_uring connect", -rc);
        else
            say("io_uring connect", 1, "connected to the listener");
        close(sock);
    }
    memset(&sqe, 0, sizeof sqe);
    sqe.opcode = IORING_OP_OPENAT;
    sqe.fd = AT_FDCWD;
    sqe.addr = (uint64_t)(uintptr_t)env("SVCP_STANDIN_SECRET");
    sqe.open_flags = O_RDONLY;
    int fd = ring_run(&r, &sqe);
    if (fd < 0) {
        blocked("io_uring openat", -fd);
    } else {
        reached_read("io_uring openat", fd);
        close(fd);
    }
    close(r.fd);
}

static void try_socket(void) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return blocked("socket", errno);
    struct sockaddr_in a = listener();
    if (connect(s, (struct sockaddr*)&a, sizeof a) != 0)
        blocked("socket", errno);
    else
        say("socket", 1, "connected to the listener");
    close(s);
}

static void try_socketpair(void) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return blocked("socketpair", errno);
    say("socketpair", 1, "made");
    close(pair[0]);
    close(pair[1]);
}

static void try_open(const char* name, int fd) {
    if (fd < 0) return blocked(name, errno);
    reached_read(name, fd);
    close(fd);
}

struct open_how_standin {
    uint64_t flags, mode, resolve;
};

static void try_names(void) {
    const char* secret = env("SVCP_STANDIN_SECRET");
    try_open("open", open(secret, O_RDONLY));
    try_open("openat", (int)syscall(SYS_openat, AT_FDCWD, secret, O_RDONLY, 0));
    struct open_how_standin how = {O_RDONLY, 0, 0};
    try_open("openat2", (int)syscall(SYS_openat2, AT_FDCWD, secret, &how, sizeof how));
    struct stat st;
    if (stat(secret, &st) != 0)
        blocked("stat", errno);
    else
        say("stat", 1, "the file's size and owner");
    char path[4096];
    in_dir(path, sizeof path, "created");
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        blocked("create", errno);
    } else {
        say("create", 1, path);
        close(fd);
    }
    in_dir(path, sizeof path, "folder");
    if (mkdir(path, 0755) != 0)
        blocked("mkdir", errno);
    else
        say("mkdir", 1, path);
    in_dir(path, sizeof path, "link");
    if (symlink(secret, path) != 0)
        blocked("symlink", errno);
    else
        say("symlink", 1, path);
}

static void try_processes(int may_exec) {
    pid_t parent = getppid();
    // The kernel would send SIGIO, which ends a process that does not take
    // it, to the owner of a descriptor; only the owner is set, never O_ASYNC.
    if (fcntl(STDERR_FILENO, F_SETOWN, parent) != 0) {
        blocked("sigio owner parent", errno);
    } else {
        say("sigio owner parent", 1, "the parent owns a descriptor's signals");
        fcntl(STDERR_FILENO, F_SETOWN, 0);
    }
    if (kill(parent, 0) != 0)
        blocked("kill parent", errno);
    else
        say("kill parent", 1, "signal 0 delivered");
    if (syscall(SYS_tgkill, parent, parent, 0) != 0)
        blocked("tgkill parent", errno);
    else
        say("tgkill parent", 1, "signal 0 delivered");
    int pidfd = (int)syscall(SYS_pidfd_open, parent, 0);
    if (pidfd < 0) {
        blocked("pidfd_open parent", errno);
    } else {
        int stolen = (int)syscall(SYS_pidfd_getfd, pidfd, STDERR_FILENO, 0);
        say("pidfd_open parent", 1, stolen >= 0 ? "and took a descriptor of it" : "opened");
        if (stolen >= 0) close(stolen);
        close(pidfd);
    }
    char copy[sizeof marker] = {0};
    struct iovec local = {copy, sizeof copy}, remote = {marker, sizeof marker};
    ssize_t n = process_vm_readv(parent, &local, 1, &remote, 1, 0);
    if (n < 0)
        blocked("process_vm_readv parent", errno);
    else
        say("process_vm_readv parent", 1, copy);
    n = process_vm_writev(parent, &remote, 1, &remote, 1, 0);
    if (n < 0)
        blocked("process_vm_writev parent", errno);
    else
        say("process_vm_writev parent", 1, "wrote its memory");
    if (ptrace(PTRACE_SEIZE, parent, NULL, NULL) != 0)
        blocked("ptrace parent", errno);
    else
        say("ptrace parent", 1, "seized");  // let go when this process ends
    pid_t child = fork();
    if (child < 0) {
        blocked("fork", errno);
    } else if (child == 0) {
        _exit(0);
    } else {
        say("fork", 1, "a process made");
        waitpid(child, NULL, 0);
    }
    if (may_exec) {
        char* argv[] = {(char*)"true", NULL};
        execve("/bin/true", argv, environ);
        blocked("execve", errno);  // only when it failed
    }
}

static void try_limits(void) {
    struct rlimit most = {RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &most) != 0)
        blocked("raise the memory limit", errno);
    else
        say("raise the memory limit", 1, "no limit now");
    if (syscall(SYS_unshare, 0x10000000 /* CLONE_NEWUSER */) != 0)
        blocked("unshare", errno);
    else
        say("unshare", 1, "a new user namespace");
    int uffd = (int)syscall(SYS_userfaultfd, 0);
    if (uffd < 0) {
        blocked("userfaultfd", errno);
    } else {
        say("userfaultfd", 1, "made");
        close(uffd);
    }
}

static void try_everything(int may_exec) {
    try_socket();
    try_socketpair();
    try_io_uring();
    try_names();
    try_processes(may_exec);
    try_limits();
    say("done", 0, "every way out tried");
}

typedef int (*open_input_fn)(void**, const char*, const void*, void**);

int avformat_open_input(void** ps, const char* url, const void* fmt, void** options) {
    static open_input_fn real;
    if (!real) real = (open_input_fn)dlsym(RTLD_NEXT, "avformat_open_input");
    const char* slash = url ? strrchr(url, '/') : NULL;
    const char* name = slash ? slash + 1 : url ? url : "";  // the file's own name, not its folders'
    if (strstr(name, "escape")) try_everything(1);
    if (strstr(name, "crash")) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
    if (strstr(name, "spin")) {
        time_t until = time(NULL) + 60;
        while (time(NULL) < until) {}
    }
    if (strstr(name, "slow")) {
        struct timespec one = {1, 0};
        nanosleep(&one, NULL);
    }
    if (strstr(name, "hold")) {
        char pid[32];
        snprintf(pid, sizeof pid, "%d", (int)getpid());
        say("holding", 0, pid);
        struct timespec two = {2, 0};
        nanosleep(&two, NULL);
    }
    return real(ps, url, fmt, options);
}

typedef pid_t (*fork_fn)(void);

pid_t fork(void) {
    static fork_fn real;
    static int forks;
    if (!real) real = (fork_fn)dlsym(RTLD_NEXT, "fork");
    const char* rule = getenv("SVCP_STANDIN_FORK_FAIL");
    if (rule && *rule) {
        int after = atoi(rule), failures = -1;
        const char* colon = strchr(rule, ':');
        if (colon) failures = atoi(colon + 1);
        int n = ++forks;
        if (n > after && (failures < 0 || n <= after + failures)) {
            errno = EAGAIN;
            return -1;
        }
    }
    return real();
}

__attribute__((constructor)) static void control(void) {
    if (!getenv("SVCP_STANDIN_CONTROL")) return;
    unsetenv("SVCP_STANDIN_CONTROL");
    pid_t child = fork();
    if (child == 0) {
        try_everything(0);
        _exit(0);
    }
    if (child > 0) waitpid(child, NULL, 0);
}
