/*
 * Hands the command line to RunSetupTool and returns its result as the exit status.
 */
#include "tools/setup_tool.h"

int main(int argc, char** argv) { return faxgate::tools::RunSetupTool(argc, argv); }
