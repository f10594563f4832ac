/*
 * Replaces the allocation functions and operator new for the whole process, so that each request
 * passes through count() before glibc serves it. While counting is on, count() looks up the
 * caller's address in a table of loaded code and adds one to that owner's counter, unwinding the
 * stack when the caller is the runtime. Starting rebuilds the table and clears the counters,
 * stopping reads them, and the recorded stacks stay printable until the next start.
 */
#include "tests/allocation/allocation_counter.h"

#include <execinfo.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

// glibc's own allocator under its internal names: the replacements below
// count, then hand over to it, so memory from either side frees alike.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void __libc_free(void* pointer);
}

namespace {

enum class Owner { PROGRAM, RUNTIME, RENDERER, LIBRARY };

// The executable code of each loaded object, taken when counting starts.
struct Region {
    uintptr_t start, end;
    Owner owner;
};
constexpr int MAX_REGIONS = 256;
Region regions[MAX_REGIONS];
int regionCount = 0;

constexpr int SITE_COUNT = 8;
constexpr int SITE_DEPTH = 32;
struct Site {
    void* frames[SITE_DEPTH];
    int depth;
    // Set last, once frames and depth are filled, so that a slot claimed but not yet written is
    // not printed.
    std::atomic<bool> ready;
};
Site sites[SITE_COUNT];
std::atomic<int> sitesTaken{0};

std::atomic<bool> counting{false};
std::atomic<int64_t> programCount{0};
std::atomic<int64_t> rendererCount{0};
std::atomic<int64_t> libraryCount{0};
std::atomic<int64_t> libraryThreadCount{0};
// Set while this thread unwinds: the unwinder must not count itself.
thread_local bool unwinding = false;

bool nameHasAny(const char* name, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (std::strstr(name, part)) return true;
    }
    return false;
}

// The loader reports the main executable with an empty name. The leading slash ties each part to
// the start of a file or directory name.
Owner ownerOfObject(const char* name) {
    if (name == nullptr || *name == '\0') return Owner::PROGRAM;
    if (nameHasAny(name, {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/libm.so", "/ld-linux"})) {
        return Owner::RUNTIME;
    }
    if (nameHasAny(name, {"/dri/", "/libGL", "/libglapi", "/libLLVM", "/libX", "/libxcb", "/libdrm",
                          "/libxshmfence"})) {
        return Owner::RENDERER;
    }
    return Owner::LIBRARY;
}

int addRegions(dl_phdr_info* info, size_t, void*) {
    const Owner owner = ownerOfObject(info->dlpi_name);
    for (int i = 0; i < info->dlpi_phnum && regionCount < MAX_REGIONS; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        regions[regionCount++] = {start, start + header.p_memsz, owner};
    }
    return 0;
}

// Code outside every object (the renderer's compiled shaders) counts as the
// program's, so that an allocation nobody can place fails the test.
Owner ownerOf(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < regionCount; ++i) {
        if (at >= regions[i].start && at < regions[i].end) return regions[i].owner;
    }
    return Owner::PROGRAM;
}

// The runtime works for whoever called it: the first frame of the stack
// below the runtime's own frames decides.
Owner ownerThroughRuntime(void** frames, int depth) {
    // The stack starts with the counter's own frames, which lie in the executable, so these are
    // passed first and then the runtime's. With count, malloc, strdup and a test on the stack, the
    // test's frame decides.
    int at = 0;
    while (at < depth && ownerOf(frames[at]) != Owner::RUNTIME) ++at;
    while (at < depth && ownerOf(frames[at]) == Owner::RUNTIME) ++at;
    return at < depth ? ownerOf(frames[at]) : Owner::PROGRAM;
}

void count(const void* caller) {
    if (!counting.load(std::memory_order_relaxed) || unwinding) return;
    // Unwinding can allocate and so come back here through malloc; the flag makes that inner call
    // return at once.
    unwinding = true;
    Owner owner = ownerOf(caller);
    void* frames[SITE_DEPTH];
    int depth = 0;
    if (owner == Owner::RUNTIME) {
        depth = backtrace(frames, SITE_DEPTH);
        owner = ownerThroughRuntime(frames, depth);
    }
    // On Linux the main thread's id equals the process id, which tells library calls on the main
    // thread from those on others.
    if (owner == Owner::RENDERER) {
        rendererCount.fetch_add(1);
    } else if (owner == Owner::LIBRARY && syscall(SYS_gettid) != getpid()) {
        libraryThreadCount.fetch_add(1);
    } else {
        (owner == Owner::LIBRARY ? libraryCount : programCount).fetch_add(1);
        const int slot = sitesTaken.fetch_add(1);
        if (slot < SITE_COUNT) {
            if (depth == 0) depth = backtrace(frames, SITE_DEPTH);
            std::memcpy(sites[slot].frames, frames, sizeof frames);
            sites[slot].depth = depth;
            sites[slot].ready = true;
        }
    }
    unwinding = false;
}

// A macro, because it must be expanded in the replacement itself: inside a helper, the return
// address would lie in the replacement, and so in the program, whoever had called.
#define CALLER __builtin_extract_return_addr(__builtin_return_address(0))

// A size of 0 asks for one byte, since new must not return null, which malloc may do for 0. Going
// straight to glibc keeps the request from being counted again in malloc.
void* newOrThrow(size_t size, const void* caller) {
    count(caller);
    if (void* pointer = __libc_malloc(size ? size : 1)) return pointer;
    throw std::bad_alloc();
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    count(CALLER);
    return __libc_malloc(size);
}

void* calloc(size_t count_, size_t size) {
    count(CALLER);
    return __libc_calloc(count_, size);
}

void* realloc(void* pointer, size_t size) {
    count(CALLER);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size) {
    count(CALLER);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count(CALLER);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    count(CALLER);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc(size_t size) {
    count(CALLER);
    return __libc_valloc(size);
}

}  // extern "C"

void* operator new(size_t size) { return newOrThrow(size, CALLER); }
void* operator new[](size_t size) { return newOrThrow(size, CALLER); }
void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { __libc_free(pointer); }

void startCountingAllocations() {
    // The first backtrace loads the unwinder, which allocates: not counted.
    void* warmUp[1];
    backtrace(warmUp, 1);
    // The table is rebuilt each time, as objects may have been loaded since the last count. Code
    // loaded later on is in no region and so counts as the program's.
    regionCount = 0;
    dl_iterate_phdr(addRegions, nullptr);
    programCount = 0;
    rendererCount = 0;
    libraryCount = 0;
    libraryThreadCount = 0;
    sitesTaken = 0;
    for (Site& site : sites) site.ready = false;
    // Turned on last, when the table and the zeroed counters are ready for other threads.
    counting = true;
}

AllocationTally stopCountingAllocations() {
    counting = false;
    return {programCount.load(), rendererCount.load(), libraryCount.load(),
            libraryThreadCount.load()};
}

void printAllocationSites() {
    // sitesTaken keeps rising after the eight slots are used up, so the array's size must bound
    // the loop too.
    for (int i = 0; i < SITE_COUNT && i < sitesTaken.load(); ++i) {
        if (!sites[i].ready) continue;
        fprintf(stderr, "allocation %d:\n", i + 1);
        backtrace_symbols_fd(sites[i].frames, sites[i].depth, STDERR_FILENO);
    }
}
