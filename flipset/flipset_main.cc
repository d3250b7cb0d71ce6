// flipset <infile> <outfile>: DCX file to CFAX file set, or back.
#include "flipset/converter.h"

int main(int argc, char** argv) { flipset::errexit(flipset::RunFlipset(argc, argv)); }
