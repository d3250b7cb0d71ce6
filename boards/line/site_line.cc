/*
 * Reads the site's settings and builds the one line they name. When the settings cannot be read,
 * it returns before touching *line, so the caller's pointer keeps what it held.
 */
#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"
#include "boards/line/lines.h"

namespace faxgate::boards {

Result OpenSiteLine(const std::string& drive_root, std::unique_ptr<FaxLine>* line) {
  BoardSettings settings;
  Result r = ReadBoardSettings(drive_root, &settings);
  if (!r.ok()) return r;
  switch (settings.line) {
    case LineKind::kRules: *line = MakeRulesLine(drive_root, settings); break;
    case LineKind::kModem: *line = MakeModemLine(settings); break;
    case LineKind::kSimulated: *line = MakeSimulatedLine(drive_root, settings); break;
  }
  return Result::Ok();
}

}  // namespace faxgate::boards
