// The signals a user or a site sends to stop a program (the break key,
// SIGTERM, a hang-up) as a request the program looks at, instead of an end
// at once: a program that writes files removes what it left half-made and
// ends with its own status.
#ifndef FAXGATE_DOS_STOP_SIGNALS_H_
#define FAXGATE_DOS_STOP_SIGNALS_H_

namespace dos {

// While it lives, SIGINT, SIGTERM and SIGHUP set the stop request. A signal
// ignored when it starts stays ignored (a batch started with nohup keeps
// running on a hang-up). The first signal takes the request; a second one
// ends the program as it would have without the catcher. The actions
// before are back once it goes.
class StopSignalCatcher {
 public:
  StopSignalCatcher();
  ~StopSignalCatcher();
  StopSignalCatcher(const StopSignalCatcher&) = delete;
  StopSignalCatcher& operator=(const StopSignalCatcher&) = delete;
};

// True once a stop signal came while a catcher lived; a new catcher clears
// it.
[[nodiscard]] bool StopRequested();
// The signal that asked for the stop, 0 when none did.
[[nodiscard]] int StopSignal();

}  // namespace dos

#endif  // FAXGATE_DOS_STOP_SIGNALS_H_
