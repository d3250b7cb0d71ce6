// What the CFAX gateway programs rely on of the board's own software in
// \CFAX\: the programs they start, the files they share with it, and the
// completion words the programs answer with.
//
// Every completion word carries the program's exit code in its low byte and
// the termination kind in its high byte, so kStoppedByBreak is a program the
// operator stopped with the break key.
#ifndef FAXGATE_CFAX_BOARD_TOOLSET_H_
#define FAXGATE_CFAX_BOARD_TOOLSET_H_

namespace faxgate::cfax {

// The board's directory; CONVERT and the print program run in it.
inline constexpr const char kBoardDir[] = "\\CFAX";

// The board programs, in the order the pass checks them at start-up.
inline constexpr const char kSendProgram[] = "\\CFAX\\CFAXSEND.EXE";
inline constexpr const char kViewProgram[] = "\\CFAX\\CFAXVIEW.EXE";  // only its presence counts
inline constexpr const char kPrintProgram[] = "\\CFAX\\SHEETOUT.EXE";
inline constexpr const char kConvertProgram[] = "\\CFAX\\CONVERT.EXE";
// Our own DCX <-> CFAX converter, installed in the gateway root.
inline constexpr const char kFlipsetProgram[] = "\\KVS\\FLIPSET.EXE";

// Work files of a conversion: the document while CONVERT reads it, and the
// file set CONVERT (or FLIPSET) leaves, named without extension.
inline constexpr const char kConvertInput[] = "\\CFAX\\TMP~FILE.$$$";
inline constexpr const char kConvertSet[] = "\\CFAX\\TMP~FILE";
inline constexpr const char kConvertFirstPage[] = "\\CFAX\\TMP~FILE.001";
inline constexpr const char kConvertWorkFiles[] = "\\CFAX\\TMP~FILE.???";

// The send program's log, deleted before each send and never read.
inline constexpr const char kSendLog[] = "\\CFAX\\OUTLOG.CFX";
// The receive logs the resident receiver keeps between runs.
inline constexpr const char kReceiveLog[] = "\\CFAX\\INCOMING.CFX";
inline constexpr const char kReceiveInLog[] = "\\CFAX\\INLOG.CFX";

// Completion words.
inline constexpr int kStoppedByBreak = 256;
inline constexpr int kNotStarted = -1;  // the program could not be started at all

// CONVERT.
inline constexpr int kConvertOk = 0;
inline constexpr int kConvertNoFonts = 1;
inline constexpr int kConvertBadFormat = 4;
inline constexpr int kConvertAborted = 6;

// CFAXSEND.
inline constexpr int kSendOk = 0;
inline constexpr int kSendNoAnswer = 1;
inline constexpr int kSendBusy = 6;
inline constexpr int kSendNoDialTone = 7;
inline constexpr int kSendBadFileName = 9;
inline constexpr int kSendAborted = 10;

// The print program: 0 printed, anything else a printer problem.
inline constexpr int kPrintOk = 0;

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_BOARD_TOOLSET_H_
