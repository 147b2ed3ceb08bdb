// A thread that its owner joins on every path.
#pragma once

#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace scenetween {

// One thread, joined by join() or, at the latest, by the destructor, so no
// path (an exception after the start included) leaves it running. The
// function it runs is noexcept: it keeps its own failures for its owner,
// as nothing may leave a thread's function. The owner makes the function
// return before the join (a stop flag), and stands after every member the
// function uses, so that those outlive the thread.
class JoinedThread {
 public:
  JoinedThread() = default;
  ~JoinedThread() { join(); }
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;
  JoinedThread(JoinedThread&&) = default;
  JoinedThread& operator=(JoinedThread&&) = delete;

  // Starts f in the thread. Without a thread to be had (std::system_error)
  // or the memory to start one (std::bad_alloc) it throws, and nothing
  // runs; called once.
  template <class F>
  void start(F f) {
    static_assert(std::is_nothrow_invocable_v<F&>, "a thread's function lets nothing out");
    thread_ = std::thread(std::move(f));
  }
  bool started() const { return thread_.joinable(); }

  // Waits for the function to return. A join fails only where no thread
  // is left to wait for; the handle is let go then.
  void join() noexcept {
    if (!thread_.joinable()) return;
    try {
      thread_.join();
    } catch (const std::system_error&) {
      try {
        thread_.detach();
      } catch (const std::system_error&) {
      }
    }
  }

 private:
  std::thread thread_;
};

}  // namespace scenetween
