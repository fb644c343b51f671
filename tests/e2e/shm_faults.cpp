// shm_faults.cpp -- preloaded into the game by the Wayland tests: the system calls that make one of
// its shared-memory frame buffers fail as a full file table, a file size limit or a lack of
// memory would make them fail, or hand the compositor a file shorter than the buffer.
//
// CRATERDUEL_SHM_FAULT=<call>:<n> picks the n-th frame buffer the game makes (the first at
// start-up, the second at the next frame) and what goes wrong with it:
//   memfd_create  fails with EMFILE       ftruncate  fails with EFBIG
//   mmap          fails with ENOMEM       short      the file stays one page long, while the game
//                                                    draws into memory of its own
// Everything else goes straight to the kernel.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = {};
    int buffer = 0;
};

const Fault& fault() {
    static const Fault chosen = [] {
        Fault f;
        const char* spec = std::getenv("CRATERDUEL_SHM_FAULT");
        const char* colon = spec ? std::strchr(spec, ':') : nullptr;
        if (colon && std::size_t(colon - spec) < sizeof f.call) {
            std::memcpy(f.call, spec, std::size_t(colon - spec));
            f.buffer = std::atoi(colon + 1);
        }
        return f;
    }();
    return chosen;
}

bool faulting(const char* call) { return std::strcmp(fault().call, call) == 0; }

int buffersMade = 0;
int faultyFd = -1;  // the chosen buffer's file, until it is closed

}  // namespace

extern "C" int memfd_create(const char* name, unsigned int flags) {
    const bool frame = std::strcmp(name, "craterduel-frame") == 0;
    const bool chosen = frame && ++buffersMade == fault().buffer;
    if (chosen && faulting("memfd_create")) {
        errno = EMFILE;
        return -1;
    }
    const int fd = int(syscall(SYS_memfd_create, name, flags));
    if (chosen) faultyFd = fd;
    return fd;
}

extern "C" int ftruncate(int fd, off_t length) {
    if (fd >= 0 && fd == faultyFd) {
        if (faulting("ftruncate")) {
            errno = EFBIG;
            return -1;
        }
        if (faulting("short")) length = 4096;
    }
    return int(syscall(SYS_ftruncate, fd, length));
}

extern "C" int close(int fd) {
    if (fd == faultyFd) faultyFd = -1;
    return int(syscall(SYS_close, fd));
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (fd >= 0 && fd == faultyFd) {
        if (faulting("mmap")) {
            errno = ENOMEM;
            return MAP_FAILED;
        }
        if (faulting("short")) {
            fd = -1;
            flags = MAP_SHARED | MAP_ANONYMOUS;
            offset = 0;
        }
    }
    // The system call gives the address back as a number.
    const long mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*>(mapped);  // NOLINT(performance-no-int-to-ptr)
}
