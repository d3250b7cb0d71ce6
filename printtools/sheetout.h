// SHEETOUT, the CFAX board's print-queue tool: prints the received faxes
// queued in OUTTRAY\ with the board's print program, one after another,
// and removes each from the queue once it has printed.
#ifndef FAXGATE_PRINTTOOLS_SHEETOUT_H_
#define FAXGATE_PRINTTOOLS_SHEETOUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace faxgate::printtools {

inline constexpr int kDefaultPrintCount = 32767;

// The whole program; returns its exit status.
int SheetoutMain(int argc, char** argv);

// The print count of the joined arguments: the number after the last "-P"
// or "-p" (0 without digits), 32767 without any.
int ParsePrintCount(std::string_view joined);

// Prints and removes queued faxes until the queue is empty, count faxes
// are printed, or one does not print. Returns the number printed.
int PrintFaxQueue(int count);

// Starts a program and waits: the completion word, or -1 when it cannot be
// started (after "MAILHUB  - ERROR: " and the system's error text on the
// standard error stream).
int RunPrintProgram(std::string_view program, const std::vector<std::string>& args);

}  // namespace faxgate::printtools

#endif  // FAXGATE_PRINTTOOLS_SHEETOUT_H_
