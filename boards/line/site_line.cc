#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"
#include "boards/line/lines.h"

namespace faxgate::boards {

Result OpenSiteLine(const std::string& drive_root, std::unique_ptr<FaxLine>* line) {
  BoardSettings settings;
  Result r = ReadBoardSettings(drive_root, &settings);
  if (!r.ok()) return r;
  *line = settings.line == LineKind::kRules ? MakeRulesLine(drive_root, settings)
                                            : MakeSimulatedLine(drive_root, settings);
  return Result::Ok();
}

}  // namespace faxgate::boards
