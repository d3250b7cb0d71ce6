// SHEETOUT, the CFAX print-queue tool.
#include "printtools/sheetout.h"

int main(int argc, char** argv) { return faxgate::printtools::SheetoutMain(argc, argv); }
