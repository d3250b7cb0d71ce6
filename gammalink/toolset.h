// The GammaLink board's programs in \GAMMA\ and the files they leave in the
// gateway root. The gateway never drives the board itself: it starts these
// programs and reads what they write.
#ifndef FAXGATE_GAMMALINK_TOOLSET_H_
#define FAXGATE_GAMMALINK_TOOLSET_H_

namespace faxgate::gammalink {

// The command-language interpreter: script file, then ">" "GCLTALK.LOG".
inline constexpr const char kGclProgram[] = "\\GAMMA\\GCL.EXE";
// Converters: switches, input file, output file. An output path ending in
// P001.TIF gets page n as the same name with n in place of 001.
inline constexpr const char kFaxcProgram[] = "\\GAMMA\\FAXC.EXE";
inline constexpr const char kFaxwProgram[] = "\\GAMMA\\FAXW.EXE";
inline constexpr const char kFaxpclProgram[] = "\\GAMMA\\FAXPCL.EXE";
inline constexpr const char kFaxpsProgram[] = "\\GAMMA\\FAXPS.EXE";
inline constexpr const char kFaxeProgram[] = "\\GAMMA\\FAXE.EXE";
inline constexpr const char kFaxaProgram[] = "\\GAMMA\\FAXA.EXE";
inline constexpr const char kFaxvProgram[] = "\\GAMMA\\FAXV.EXE";
// The print program of the print-queue tool.
inline constexpr const char kFaxpProgram[] = "\\GAMMA\\FAXP.EXE";
// The queue copier: [-p1] [-u"USER"] queue output-file.
inline constexpr const char kGfqflushProgram[] = "\\GAMMA\\GFQFLUSH.EXE";

// The board's queue numbers.
inline constexpr int kQueuePending = 1;
inline constexpr int kQueueReceived = 2;
inline constexpr int kQueueSent = 3;
inline constexpr int kQueueConversion = 4;
inline constexpr int kQueueControl = 5;
inline constexpr int kQueueControlDone = 6;

// Output of started programs, the interpreter's own output, and the board
// status that a job script's LOG command leaves.
inline constexpr const char kConsoleFile[] = "CONFILE.LOG";
inline constexpr const char kGclTalkFile[] = "GCLTALK.LOG";
inline constexpr const char kErrorCodeFile[] = "ERRCODE.LOG";
inline constexpr const char kErrorCodeKey[] = "Current status:";

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_TOOLSET_H_
