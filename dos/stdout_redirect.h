// Duplication, replacement and restoration of the real standard output
// descriptor (1), so that a started program writes where the caller
// redirected it.
#ifndef FAXGATE_DOS_STDOUT_REDIRECT_H_
#define FAXGATE_DOS_STDOUT_REDIRECT_H_

namespace dos {

// dup: a new handle for the same file as handle, or -1.
int DuplicateHandle(int handle);

// dup2: makes target refer to the file of handle; 0 or -1. Flushes the C
// streams first when target is standard output.
int ForceDuplicateHandle(int handle, int target);

// Flushes stdout and returns a duplicate of descriptor 1 to restore later,
// -1 on failure.
int SaveStdout();

// Makes handle the standard output (stdout is flushed first); 0 or -1.
int RedirectStdout(int handle);

// Puts a handle from SaveStdout back as standard output and closes it; 0 or -1.
int RestoreStdout(int saved);

}  // namespace dos

#endif  // FAXGATE_DOS_STDOUT_REDIRECT_H_
