// faxgate-setup: writes the setup files from their text form and prints them.
#ifndef FAXGATE_TOOLS_SETUP_TOOL_H_
#define FAXGATE_TOOLS_SETUP_TOOL_H_

namespace faxgate::tools {

// The whole program; returns its exit status: 0 done, 1 failed, 2 bad usage.
int RunSetupTool(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_SETUP_TOOL_H_
