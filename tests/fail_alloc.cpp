// Loaded into the tool by the low-memory tests (LD_PRELOAD, glibc): makes
// allocations and thread starts fail where the environment says, so that
// every place that can run out of memory is reached whatever the code
// layout, which moves the places an address-space limit hits.
//
//   FAIL_ALLOC_AT=n     the n-th allocation (from 1) fails,
//   FAIL_ALLOC_RUN=k    and the k - 1 after it too (k 0: all after it),
//   FAIL_THREAD_AT=n    the n-th pthread_create fails (EAGAIN),
//   FAIL_COUNT_FILE=f   at the end, "allocations threads" is written to f.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t align, std::size_t n);
}

namespace {

std::atomic<long> allocations{0}, threads{0};
long fail_at = 0, fail_run = 1, thread_at = 0;
bool ready = false;  // the settings are read: nothing fails before

long setting(const char* name, long otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : otherwise;
}

[[gnu::constructor]] void read_settings() {
  fail_at = setting("FAIL_ALLOC_AT", 0);
  fail_run = setting("FAIL_ALLOC_RUN", 1);
  thread_at = setting("FAIL_THREAD_AT", 0);
  ready = true;
}

[[gnu::destructor]] void write_counts() {
  const char* name = std::getenv("FAIL_COUNT_FILE");
  if (!name || !*name) return;
  if (std::FILE* f = std::fopen(name, "w")) {
    std::fprintf(f, "%ld %ld\n", allocations.load(), threads.load());
    std::fclose(f);
  }
}

// Whether this allocation fails.
bool fails() {
  if (!ready) return false;
  long n = ++allocations;
  return fail_at > 0 && n >= fail_at && (fail_run == 0 || n < fail_at + fail_run);
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) noexcept {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(n);
}

void* calloc(std::size_t n, std::size_t size) noexcept {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t n) noexcept {
  if (n > 0 && fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(p, n);
}

void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(align, n);
}

void* memalign(std::size_t align, std::size_t n) noexcept { return aligned_alloc(align, n); }

int posix_memalign(void** p, std::size_t align, std::size_t n) noexcept {
  if (fails()) return ENOMEM;
  *p = __libc_memalign(align, n);
  return *p ? 0 : ENOMEM;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (++threads == thread_at) return EAGAIN;
  return next(thread, attr, start, arg);
}

}  // extern "C"
