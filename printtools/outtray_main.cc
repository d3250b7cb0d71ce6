// OUTTRAY: the GammaLink board's print-queue tool.
#include "printtools/outtray_printing.h"

int main(int argc, char** argv) { return faxgate::printtools::RunOuttray(argc, argv); }
