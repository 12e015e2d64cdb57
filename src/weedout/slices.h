// WEEDOUT: jobs run side by side on threads of their own, where they can be had.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace weedout {

// job(0) to job(n - 1), each on a thread of its own where `side_by_side`
// allows and the thread can be had, started at once; the others run at
// wait(), on the waiting thread, one after another in that order. With
// `first_here` job(0) always runs at wait(), so that the waiting thread
// takes a share. What a job throws is thrown again by wait() once every job
// has ended (the first job's first).
template <typename Job>
class Slices {
 public:
  Slices(std::size_t n, bool side_by_side, bool first_here, const Job& job)
      : n_(n), job_(job), threads_(new std::thread[n]), started_(new bool[n]()), thrown_(new std::exception_ptr[n]) {
    for (std::size_t s = first_here ? 1 : 0; side_by_side && s < n; ++s) {
      try {
        threads_[s] = std::thread([this, s] { run(s); });
        started_[s] = true;
      } catch (const std::exception&) {
        // Left for wait().
      }
    }
  }
  ~Slices() { join(); }
  Slices(const Slices&) = delete;
  Slices& operator=(const Slices&) = delete;

  void wait() {
    join();
    for (std::size_t s = 0; s < n_; ++s)
      if (thrown_[s]) std::rethrow_exception(std::exchange(thrown_[s], nullptr));
  }

 private:
  void run(std::size_t s) {
    try {
      job_(s);
    } catch (...) {
      thrown_[s] = std::current_exception();
    }
  }

  void join() {
    if (joined_) return;
    joined_ = true;
    for (std::size_t s = 0; s < n_; ++s)
      if (!started_[s]) run(s);
    for (std::size_t s = 0; s < n_; ++s)
      if (started_[s]) threads_[s].join();
  }

  std::size_t n_;
  const Job& job_;
  std::unique_ptr<std::thread[]> threads_;
  std::unique_ptr<bool[]> started_;
  std::unique_ptr<std::exception_ptr[]> thrown_;
  bool joined_ = false;
};

template <typename Job>
void run_slices(std::size_t n, bool side_by_side, const Job& job) {
  Slices<Job>(n, side_by_side, true, job).wait();
}

}  // namespace weedout
