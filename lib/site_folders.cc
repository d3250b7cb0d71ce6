/*
 * Checks and completes the site relative to the working directory. CheckGatewayRoot can end a run
 * through its Result; PrepareSite only reports, so a folder that cannot be made or an absent setup
 * file does not stop the caller.
 */
#include "lib/site_folders.h"

#include <string>

#include "dos/drives.h"
#include "dos/fileops.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/front_door.h"

namespace faxgate {

namespace {

// True when the working directory is the root of its drive.
bool InDriveRoot() {
  // An empty path stands for the root. A failed query gives false, so CheckGatewayRoot refuses
  // only when the root is certain.
  std::string dir;
  return dos::CurrentDirectory(dos::CurrentDrive(), &dir) && dir.empty();
}

}  // namespace

Result CheckGatewayRoot(std::string_view program) {
  const std::string name(program);
  if (InDriveRoot()) {
    // Drives count from 0 for A, so drive 2 prints as C.
    ShowErrorLinef("%s: this is the root of drive %c:, not the gateway root; run the program in "
                   "the gateway root KVS (cd $FAXGATE_DRIVE_C/KVS); nothing was changed",
                   name.c_str(), 'A' + dos::CurrentDrive());
    return Result::Error(kExitNoSite, "started in the drive root");
  }
  return Result::Ok();
}

void PrepareSite(std::string_view program, std::initializer_list<const char*> folders,
                 std::initializer_list<const char*> setup_files) {
  const std::string name(program);
  for (const char* folder : folders) {
    if (dos::IsDirectory(folder)) continue;
    // The error text is read only after a failure, and the loop goes on to the next folder.
    if (dos::MakeDirectory(folder) == 0) {
      ShowErrorLinef("%s: made the missing folder %s\\ of the gateway root", name.c_str(), folder);
    } else {
      ShowErrorLinef("%s: the missing folder %s\\ cannot be made: %s", name.c_str(), folder,
                     dos::LastErrorText().c_str());
    }
  }
  for (const char* file : setup_files) {
    if (dos::PathExists(file)) continue;
    ShowErrorLinef("%s: %s is missing; write it with faxgate-setup write (faxgate-setup --help "
                   "shows the form)",
                   name.c_str(), file);
  }
}

}  // namespace faxgate
