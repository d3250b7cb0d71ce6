/*
 * Passes the arguments to RunSiteMaker and makes its result the exit status.
 */
#include "tools/site_maker.h"

int main(int argc, char** argv) { return faxgate::tools::RunSiteMaker(argc, argv); }
