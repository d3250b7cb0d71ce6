// A few threads that convert pages while the program reads and writes
// files: the conversions of a page touch no file and no program-wide
// state, so any number of them can run side by side, and the program takes
// their results back in page order.
#ifndef FAXGATE_FLIPSET_PAGE_WORKERS_H_
#define FAXGATE_FLIPSET_PAGE_WORKERS_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace flipset {

class PageWorkers {
 public:
  // Starts up to `threads` threads (fewer when the system refuses more);
  // with none, Post runs the work itself before it returns.
  explicit PageWorkers(int threads);
  // Drops the work not started yet and waits for the work running.
  ~PageWorkers();
  PageWorkers(const PageWorkers&) = delete;
  PageWorkers& operator=(const PageWorkers&) = delete;

  int threads() const { return static_cast<int>(threads_.size()); }

  // Queues the work and returns its ticket.
  uint64_t Post(std::function<void()> work);
  // Returns once the work of that ticket has run: the caller runs it
  // itself when no thread has taken it yet.
  void Wait(uint64_t ticket);

 private:
  void Serve();

  std::mutex mu_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::pair<uint64_t, std::function<void()>>> queue_;
  std::unordered_set<uint64_t> done_;
  uint64_t next_ticket_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Threads worth starting for a run of `pages` pages: one for each
// processor the program may use (the program's own thread mostly waits on
// files and on them), at most 8, none for a single page.
[[nodiscard]] int PageWorkerThreads(int pages);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PAGE_WORKERS_H_
