#include "dos/faults.h"

#include <errno.h>

#include <array>
#include <cstddef>

namespace dos {

namespace {

struct Fault {
  int skip = 0;   // calls that still succeed before the faults start
  int count = 0;  // faults left; < 0 for every call from then on
  int error = 0;
};

// Tests run one program per process and the programs are single-threaded,
// so plain counters are enough.
std::array<Fault, static_cast<size_t>(FaultOp::kCount)> g_faults;
bool g_disk_fault = false;

}  // namespace

void InjectFault(FaultOp op, int error, int count, int skip) {
  if (op >= FaultOp::kCount) return;
  Fault& f = g_faults[static_cast<size_t>(op)];
  f.skip = skip > 0 ? skip : 0;
  f.count = count;
  f.error = error;
}

void ClearFaults() { g_faults.fill(Fault{}); }

int TakeFault(FaultOp op) {
  if (op >= FaultOp::kCount) return 0;
  Fault& f = g_faults[static_cast<size_t>(op)];
  if (f.count == 0 || f.error == 0) return 0;
  if (f.skip > 0) {
    --f.skip;
    return 0;
  }
  if (f.count > 0) --f.count;
  return f.error;
}

void NoteDiskFault(int error) {
  if (error == EIO || error == ENOSPC || error == EDQUOT || error == EFBIG) g_disk_fault = true;
}

bool DiskFaultSeen() { return g_disk_fault; }

void ClearDiskFaults() { g_disk_fault = false; }

}  // namespace dos
