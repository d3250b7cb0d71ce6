/*
 * Hands the command line to RunBatchLoop and returns its exit status.
 */
#include "tools/run_loop.h"

int main(int argc, char** argv) { return faxgate::tools::RunBatchLoop(argc, argv); }
