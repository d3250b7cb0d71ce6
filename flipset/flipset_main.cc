// flipset <infile> <outfile>: DCX file to CFAX file set, or back.
#include "flipset/converter.h"

// Every run ends here, with the table's message and exit code for its
// result.
int main(int argc, char** argv) { return flipset::errexit(flipset::RunFlipset(argc, argv)); }
