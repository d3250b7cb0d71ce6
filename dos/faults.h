// Fault injection at the platform seam, for tests: the next calls of one kind
// fail with a chosen error, as a full disk or a failing device would.
#ifndef FAXGATE_DOS_FAULTS_H_
#define FAXGATE_DOS_FAULTS_H_

namespace dos {

enum class FaultOp { kRead, kWrite, kSync, kRename, kOpen, kCount };

// After `skip` successful calls of op, the next `count` calls fail with
// error (for kWrite with ENOSPC the call writes nothing and reports it, as a
// full disk does). count < 0 means every call from then on.
void InjectFault(FaultOp op, int error, int count = 1, int skip = 0);

// Removes every injected fault.
void ClearFaults();

// Used by the file services: 0 when the call may proceed, otherwise the
// errno value it must fail with.
int TakeFault(FaultOp op);

// Disk faults met since ClearDiskFaults: a write, flush or length change of
// a file that failed with EIO, ENOSPC, EDQUOT or EFBIG. A caller whose work
// failed tells a passing fault of the disk (the work waits for a later run)
// from bad input (the work is refused) by it.
void NoteDiskFault(int error);
bool DiskFaultSeen();
void ClearDiskFaults();

}  // namespace dos

#endif  // FAXGATE_DOS_FAULTS_H_
