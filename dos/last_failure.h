// What failed last in the platform layer: a file that could not be opened,
// renamed or made, or a program that could not be started or ended with a
// status other than 0, with the system's error text.
//
// A caller that reports a failure by a bare code ("File conversion error
// 30002") clears the note before the work and shows the note after the
// code's line, so that the console also names the file or the step.
#ifndef FAXGATE_DOS_LAST_FAILURE_H_
#define FAXGATE_DOS_LAST_FAILURE_H_

#include <string>
#include <string_view>

namespace dos {

void ClearLastFailure();

// "cannot open OUTGOING\F001P001.TIF for writing: No such file or
// directory"; empty when nothing failed since the last clear.
std::string LastFailureText();

// Notes a failure of the layer: what was done, on what, and the current
// system error (empty for none). The system error is left as it was.
void NoteFailure(std::string_view what, std::string_view path, bool with_system_error = true);

}  // namespace dos

#endif  // FAXGATE_DOS_LAST_FAILURE_H_
