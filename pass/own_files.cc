#include "pass/own_files.h"

#include <optional>
#include <vector>

#include "dos/dospath.h"
#include "lib/fax_paths.h"
#include "lib/strutil.h"
#include "pass/admin_notes.h"

namespace faxgate::pass {

std::string NormalPath(std::string_view full_path) {
  std::vector<std::string> steps;
  std::string head;
  std::string step;
  auto take = [&] {
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    step.clear();
  };
  size_t i = 0;
  if (full_path.size() >= 2 && full_path[1] == ':') {
    head = std::string(full_path.substr(0, 2));
    i = 2;
  }
  for (; i < full_path.size(); ++i) {
    if (dos::IsSeparator(full_path[i])) {
      take();
    } else {
      step += ToUpperAscii(full_path[i]);
    }
  }
  take();
  std::string out;
  for (char& c : head) c = ToUpperAscii(c);
  out = head;
  for (const std::string& s : steps) out += "\\" + s;
  return out.empty() ? "\\" : out;
}

bool IsGatewayOwnFile(std::string_view path) {
  const std::optional<std::string> full = MakeFullPath(path);
  const std::string root = CurrentGatewayRoot();
  if (!full || root.empty()) return false;
  const std::string file = NormalPath(*full);
  const std::string base = NormalPath(root);
  for (const char* dir : {"TRANSITLIST", "SETUP", "LOG"}) {
    const std::string inside = base + "\\" + dir + "\\";
    if (file.compare(0, inside.size(), inside) == 0) return true;
  }
  return false;
}

}  // namespace faxgate::pass
