/*
 * Hands the arguments to RunWebTool, whose result becomes the exit status.
 */
#include "tools/web_tool.h"

int main(int argc, char** argv) { return faxgate::tools::RunWebTool(argc, argv); }
