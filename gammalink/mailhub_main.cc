// MAILHUB, GammaLink build.
#include "gammalink/pass_driver.h"

int main(int argc, char** argv) { return faxgate::gammalink::RunMailhub(argc, argv); }
