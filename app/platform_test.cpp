// The platform layer's CPU count, under a narrowed affinity mask.
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#endif

#include <gtest/gtest.h>

#include "app/platform.hpp"

namespace scenetween {
namespace {

#ifdef _WIN32

TEST(UsableCpus, FollowsTheAffinityMask) {
  HANDLE self = GetCurrentProcess();
  DWORD_PTR mask = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(self, &mask, &system));
  if ((mask & (mask - 1)) == 0) GTEST_SKIP() << "the process may use one CPU only";
  EXPECT_GT(platform::usable_cpus(), 1u);
  DWORD_PTR lowest = mask & (~mask + 1);
  if (!SetProcessAffinityMask(self, lowest))
    GTEST_SKIP() << "the affinity mask cannot be narrowed here";
  unsigned narrowed = platform::usable_cpus();
  SetProcessAffinityMask(self, mask);
  EXPECT_EQ(narrowed, 1u);
}

#else

// The count in a child whose mask holds the first n CPUs of this
// process's; -1 when the mask cannot be set. A child, so that this process
// (and the other tests' threads) keep every CPU.
int count_with_cpus(const cpu_set_t& allowed, int n) {
  pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    if (sched_setaffinity(0, sizeof narrow, &narrow) != 0) _exit(255);
    _exit(static_cast<int>(platform::usable_cpus()));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// A count of the machine's CPUs would start three workers on two allowed
// CPUs (taskset -c 0,1, a container's cpuset).
TEST(UsableCpus, FollowsTheAffinityMask) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpus = CPU_COUNT(&allowed);
  EXPECT_EQ(platform::usable_cpus(), static_cast<unsigned>(cpus));
  if (cpus < 2) GTEST_SKIP() << "the process may use one CPU only";
  for (int n : {1, 2}) {
    if (n >= cpus) break;  // no narrower mask to show
    int got = count_with_cpus(allowed, n);
    if (got < 0) GTEST_SKIP() << "the affinity mask cannot be narrowed here";
    EXPECT_EQ(got, n) << "a mask of " << n << " CPUs";
  }
}

// The exit status of body() run in a child, so that this process keeps
// its threads' stacks and its limits; -1 when it did not end normally.
template <class Body>
int in_child(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#ifdef __GLIBC__
// A thread started after fit_thread_stacks() has a small stack, which the
// count of workers that fit a limit reckons with: under 64 MiB more than
// the process holds, three workers fit (with 8 MiB stacks, two).
TEST(ThreadStacks, SmallAndCounted) {
  int status = in_child([] {
    platform::fit_thread_stacks();
    std::size_t size = 0;
    std::thread([&size] {
      pthread_attr_t attr;
      if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }).join();
    if (size == 0 || size > (1u << 20)) return 1;
    std::size_t pages = 0;
    if (!(std::ifstream("/proc/self/statm") >> pages)) return 2;
    rlimit r;
    r.rlim_cur = r.rlim_max = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    if (setrlimit(RLIMIT_AS, &r) != 0) return 3;
    return platform::workers_that_fit(3) == 3 ? 0 : 4;
  });
  if (status == 3) GTEST_SKIP() << "no address-space limit here";
  EXPECT_NE(status, 1) << "a thread's stack is not the small one";
  EXPECT_NE(status, 4) << "the workers' stacks are not counted as the small ones";
  EXPECT_EQ(status, 0);
}
#endif

#endif

}  // namespace
}  // namespace scenetween
