// Rewrites a transit list of 100,000 items the way a pass does and compares
// the time with a plain copy of the same file flushed to disk (cp, then sync
// of the copy), measured in the same run on the same disk.
//
// Usage: bench_list_rewrite [items [rounds]]
// With more than one round the best time of each kind is compared.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/drives.h"
#include "dos/fileops.h"
#include "lib/transit_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

faxgate::ListItem SampleItem(int number) {
  faxgate::ListItem item;
  item.set_item_number(static_cast<int16_t>(number));
  item.set_attempts_left(3);
  item.set_status(faxgate::kStatusPending);
  item.set_text(faxgate::kServiceField, "FAX");
  item.set_text(faxgate::kSenderField, "(Sender) sender@site");
  item.set_text(faxgate::kFaxNumberField, "+1 555 0100");
  item.set_text(faxgate::kRecipientField, "Recipient");
  item.set_text(faxgate::kFileListField, "C:\\MAIL\\ATTACH\\DOC.TXT");
  item.set_text(faxgate::kNoticeTextField, "Waiting to be sent");
  return item;
}

int WriteList(long items) {
  dos::StreamPtr list = faxgate::AppendList(faxgate::kOutList);
  if (!list) return -1;
  for (long i = 0; i < items; ++i) {
    if (faxgate::WriteList(*list, SampleItem(static_cast<int>(i % 30000) + 1)) != 0) return -1;
  }
  return faxgate::CloseList(std::move(list));
}

// One pass: every item read and written back, every tenth with a new status.
int RewriteList(long* count) {
  dos::StreamPtr in = faxgate::OpenList(faxgate::kOutList);
  dos::StreamPtr out = faxgate::OpenNewList(faxgate::kOutList);
  if (!in || !out) return -1;
  faxgate::ListItem item;
  *count = 0;
  while (faxgate::ReadList(*in, &item) == 0) {
    if (*count % 10 == 0) {
      item.set_status(faxgate::kStatusSubmitted);
      item.set_event_number(item.item_number());
    }
    if (faxgate::WriteList(*out, item) != 0) return -1;
    ++*count;
  }
  if (faxgate::CloseList(std::move(in)) != 0 || faxgate::CloseList(std::move(out)) != 0) return -1;
  return faxgate::ReplaceList(faxgate::kOutList);
}

int Run(long items, int rounds) {
  if (WriteList(items) != 0) {
    std::fprintf(stderr, "cannot write the list\n");
    return 1;
  }
  // The fresh list goes to the disk first, so neither measurement pays for it.
  if (std::system("sync TRANSITLIST/OUTLIST") != 0) {
    std::fprintf(stderr, "sync failed\n");
    return 1;
  }
  std::printf("list of %ld items, %lld bytes\n", items,
              static_cast<long long>(dos::FileLength(faxgate::kOutList)));

  double best_rewrite = 0;
  double best_copy = 0;
  for (int round = 0; round < rounds; ++round) {
    long count = 0;
    Clock::time_point start = Clock::now();
    int rc = RewriteList(&count);
    double rewrite = Seconds(start, Clock::now());
    if (rc != 0 || count != items) {
      std::fprintf(stderr, "rewrite failed (%ld items)\n", count);
      return 1;
    }

    start = Clock::now();
    rc = std::system("cp TRANSITLIST/OUTLIST TRANSITLIST/COPY && sync TRANSITLIST/COPY");
    double copy = Seconds(start, Clock::now());
    if (rc != 0 || std::system("rm TRANSITLIST/COPY && sync") != 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }

    std::printf("rewrite (OpenList/OpenNewList/ReadList/WriteList/ReplaceList): %.3f s\n",
                rewrite);
    std::printf("cp + sync of the copy: %.3f s\n", copy);
    if (round == 0 || rewrite < best_rewrite) best_rewrite = rewrite;
    if (round == 0 || copy < best_copy) best_copy = copy;
  }
  std::printf("list rewrite: %.2fx cp\n", best_copy > 0 ? best_rewrite / best_copy : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long items = argc > 1 ? std::atol(argv[1]) : 100000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  if (items <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [items [rounds]]\n", argv[0]);
    return 2;
  }
  std::string dir = (fs::temp_directory_path() / "faxgate-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::error_code ec;
  std::string old_cwd = fs::current_path(ec).string();
  bool made = fs::create_directories(dir + "/KVS/TRANSITLIST", ec);
  int rc = 1;
  if (made && setenv("FAXGATE_DRIVE_C", dir.c_str(), 1) == 0 && chdir((dir + "/KVS").c_str()) == 0) {
    dos::LoadDriveTable();
    rc = Run(items, rounds);
    if (chdir(old_cwd.c_str()) != 0) std::perror("chdir");
  } else {
    std::fprintf(stderr, "cannot set up %s\n", dir.c_str());
  }
  fs::remove_all(dir, ec);
  return rc;
}
