// Worker threads of the converter.
#include "flipset/page_workers.h"

#include <algorithm>
#include <system_error>

#include "dos/platform.h"

namespace flipset {

PageWorkers::PageWorkers(int threads) {
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;  // the threads started do the work
    }
  }
}

PageWorkers::~PageWorkers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the lock, so a worker between testing its condition and going to sleep cannot miss
    // the wake-up.
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& t : threads_) t.join();
}

uint64_t PageWorkers::Post(std::function<void()> work) {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ticket = next_ticket_++;
    if (!threads_.empty()) queue_.emplace_back(ticket, std::move(work));
  }
  if (threads_.empty()) {
    work();
    std::lock_guard<std::mutex> lock(mu_);
    // Marked done even though it ran here, so that a later Wait for this ticket returns at once.
    done_.insert(ticket);
    return ticket;
  }
  queued_.notify_one();
  return ticket;
}

void PageWorkers::Wait(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mu_);
  // Work awaited that no worker has taken yet is run by the waiting thread.
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->first != ticket) continue;
    std::function<void()> work = std::move(it->second);
    queue_.erase(it);
    lock.unlock();
    work();
    return;
  }
  finished_.wait(lock, [&] { return done_.count(ticket) != 0; });
  // A ticket can be waited for only once: its entry goes here, and a second Wait for it would
  // block forever.
  done_.erase(ticket);
}

void PageWorkers::Serve() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    auto [ticket, work] = std::move(queue_.front());
    queue_.pop_front();
    // Released while the work runs, so that Post, Wait and the other workers can go on.
    lock.unlock();
    work();
    lock.lock();
    done_.insert(ticket);
    // Waiters share this condition but look for different tickets, so waking just one could wake
    // the wrong one.
    finished_.notify_all();
  }
}

int PageWorkerThreads(int pages) {
  if (pages <= 1) return 0;
  // With 16 processors, 3 pages give 3 threads and 20 pages give 8.
  return std::clamp(dos::ProcessorsAvailable(), 1, std::min(8, pages));
}

}  // namespace flipset
