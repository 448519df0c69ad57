// tamboro-cli import-kit: a Hydrogen drumkit (folder, drumkit.xml or .h2drumkit) becomes a
// Tamboro kit; prints which instrument each pad got.

#include <iostream>
#include <optional>

#include "Arguments.h"
#include "Commands.h"
#include "commands/KitImport.h"
#include "commands/KitTarget.h"
#include "commands/Locations.h"

namespace tamboro::cli {

namespace {

// PAD=INSTRUMENT,... into the request; false on a usage error.
bool ParseMap(const std::string& text, KitImportRequest& request) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    const size_t equals = item.find('=');
    if (equals != 1 || item[0] < '1' || item[0] > '9') return false;
    request.overrides[item[0] - '1'] = item.substr(2);
    start = end + 1;
  }
  return true;
}

// SOURCE [--to DIR] [--name NAME] [--map PAD=INSTRUMENT,...] [--force]; nothing on a usage
// error.
std::optional<KitImportRequest> ParseImportArguments(const std::vector<std::string>& args) {
  KitImportRequest request;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--force") {
      request.force = true;
    } else if (arg == "--to" && hasValue) {
      request.targetFolder = args[++i];
    } else if (arg == "--name" && hasValue) {
      request.name = args[++i];
    } else if (arg == "--map" && hasValue) {
      if (!ParseMap(args[++i], request)) return std::nullopt;
    } else if ((arg.size() > 1 && arg[0] == '-') || !request.source.empty()) {
      return std::nullopt;
    } else {
      request.source = arg;
    }
  }
  if (request.source.empty()) return std::nullopt;
  return request;
}

}  // namespace

int RunImportKit(const std::vector<std::string>& args) {
  auto request = ParseImportArguments(args);
  if (!request) return UsageError();
  // Without --to: the first sounds folder, the user's own kits when installed.
  if (request->targetFolder.empty())
    request->targetFolder = FindLocations(ExecutableFolder()).soundsFolders.front();
  const KitImportResult result = [&] {
    try {
      return ImportKit(*request);
    } catch (const KitExistsError& error) {
      throw TamboroError(std::string(error.what()) + " (--force replaces it)");
    }
  }();
  for (const std::string& line : result.mapping) std::cout << line << '\n';
  if (!result.emptyPads.empty()) {
    std::cout << "Pads left empty:";
    for (const int pad : result.emptyPads) std::cout << ' ' << pad;
    std::cout << '\n';
  }
  std::cout << "Imported " << result.logLine << " as " << result.kitFile << '\n';
  return 0;
}

}  // namespace tamboro::cli
