#include "dos/platform.h"

#include "dos/drives.h"

namespace dos {

int InitPlatform(std::string_view program) {
  LoadDriveTable();
  return CheckWorkingDirectory(program);
}

}  // namespace dos
