// Where no thread can be started, the work of the threads is done in the
// caller's: the read-ahead, the writers and the merge workers fall back to
// it, with the same result, never an abort.
#include <pthread.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "morph/test_run.hpp"
#include "scene/line_reader.hpp"
#include "scene/writer.hpp"

namespace scenetween {
namespace {

// Makes every thread started from here on ask for a stack larger than any
// address space, which pthread_create refuses, and puts the default back.
class WithoutThreads : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef __GLIBC__
    ASSERT_EQ(pthread_getattr_default_np(&saved_), 0);
    pthread_attr_t huge;
    ASSERT_EQ(pthread_attr_init(&huge), 0);
    int set = pthread_attr_setstacksize(&huge, std::size_t(1) << 50);
    if (set == 0) set = pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
    if (set != 0) GTEST_SKIP() << "the threads' default stack cannot be set here";
    changed_ = true;
    try {
      std::thread([] {}).join();
      GTEST_SKIP() << "a thread with a stack of a PiB starts here";
    } catch (const std::system_error&) {
    }
#else
    GTEST_SKIP() << "the threads' default stack is set through glibc";
#endif
  }
  void TearDown() override {
#ifdef __GLIBC__
    if (changed_) pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
#endif
  }

 private:
  pthread_attr_t saved_;
  bool changed_ = false;
};

// Many lines, a few buffers' worth, every one differing between the two.
std::string scene(int third) {
  std::string s;
  for (int i = 0; i < 5000; ++i)
    s += "sphere { <" + std::to_string(i) + ", 1, " + std::to_string(third) + ">, 0.5 }\n";
  return s;
}

TEST_F(WithoutThreads, ReadAheadReadsInTheCaller) {
  const std::string text = scene(2);
  StringSource source(text);
  SceneInput in(source, 4096);
  in.read_in_background();
  SceneLine line;
  std::string got;
  for (;;) {
    read_scene_line(in, line);
    got += line.text;
    if (in.ended()) break;
  }
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(got, text);
}

TEST_F(WithoutThreads, WriterWritesInTheCaller) {
  std::FILE* f = std::tmpfile();
  if (!f) GTEST_SKIP() << "no temporary file";
  const std::string text = scene(3);
  {
    Writer w(f);
    w.write_in_background();
    w.put(text.substr(0, 1000));
    std::string taken = text.substr(1000);
    w.take(taken);
    EXPECT_TRUE(w.flush());
  }
  std::rewind(f);
  std::string back;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) back.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(back, text);
}

TEST_F(WithoutThreads, MergesInTheCaller) {
  const std::string a = scene(2), b = scene(3);
  MorphRun without = run_texts(0, a, b), with = run_texts(3, a, b);
  EXPECT_EQ(with.output, without.output);
  EXPECT_EQ(with.console, without.console);
  EXPECT_EQ(with.tally.interpolated, without.tally.interpolated);
  EXPECT_EQ(with.tally.interpolated, 5000u);
}

}  // namespace
}  // namespace scenetween
