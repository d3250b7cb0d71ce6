// MAILHUB, the CFAX build of the gateway pass.
#include "cfax/gateway_pass.h"

int main(int argc, char** argv) { return faxgate::cfax::MailhubMain(argc, argv); }
