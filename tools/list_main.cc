/*
 * Passes the command line to RunListTool and exits with its status.
 */
#include "tools/list_tool.h"

int main(int argc, char** argv) { return faxgate::tools::RunListTool(argc, argv); }
