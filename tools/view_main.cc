/*
 * Hands the command line to RunViewTool and returns its exit status.
 */
#include "tools/view_tool.h"

int main(int argc, char** argv) { return faxgate::tools::RunViewTool(argc, argv); }
