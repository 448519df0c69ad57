// File -> "Import kit...": a Hydrogen drumkit becomes a kit of the user's kit folder, ready on
// the digit key a message names; the kit being played stays in play. The import and the
// loading of every kit run on the GUI thread while the sound plays on; the loaded kits are
// swapped in with one short change.

#include <memory>
#include <string>
#include <vector>

#include "app/Tmainform.h"
#include "commands/KitImport.h"
#include "commands/KitTarget.h"
#include "commands/Kits.h"

namespace tamboro {
namespace {

// Loading the kits again logs its warnings instead of showing them: each was shown when the
// kit was first loaded.
class LogOnlyHost : public SilentHost {
 public:
  explicit LogOnlyHost(EngineHost& window) : window_(window) {}
  void LogLine(const std::string& line) override { window_.LogLine(line); }
  void ShowWarning(const std::string& text) override { window_.LogLine(text); }

 private:
  EngineHost& window_;
};

// Which digit key the kit got, or why it has none.
std::string KeyLine(const std::string& name, int place) {
  if (place < 0) return "The kit \"" + name + "\" is not among the kits that are read";
  if (place < kMaxKits)
    return "The kit \"" + name + "\" plays on digit key " + std::to_string((place + 1) % 10);
  return "The kit \"" + name + "\" is kit " + std::to_string(place + 1) +
         " in file-name order, beyond the tenth: only ten kits are loaded, so it has no digit "
         "key. Rename its .kit file to sort earlier, or move another kit away.";
}

}  // namespace

void Tmainform::ImportKit1Click() {
  EngineState& s = state();
  const std::optional<std::string> source =
      AskOpenFileName({"Import Kit", "",
                       "Hydrogen drumkits (*.h2drumkit;drumkit.xml)|*.h2drumkit;drumkit.xml", ""});
  if (!source || s.soundsFolders.empty()) return;
  KitImportRequest request;
  request.source = *source;
  request.targetFolder = s.soundsFolders.front();
  const KitImportResult result = [&] {
    try {
      return ImportKit(request);
    } catch (const KitExistsError& error) {
      // The window replaces nothing: the user moves the old kit away.
      throw TamboroError(std::string(error.what()) +
                         "; move its kit file and folder elsewhere to import this drumkit again");
    }
  }();
  LogLine("Imported " + result.logLine + " as " + result.kitFile);
  for (const std::string& line : result.mapping) LogLine(line);
  LogOnlyHost host(*this);
  std::unique_ptr<KitBank> loaded = LoadKitBank(s.soundsFolders, s.sampleRate, host);
  Change([&] { SwapKits(s, loaded); });
  loaded.reset();  // the old kits, freed off the sound's path
  RefreshDisplay(true, false);
  const std::string keyLine = KeyLine(result.kitName, KitPlace(s.soundsFolders, result.kitFile));
  LogLine(keyLine);
  ShowMessage(keyLine);
}

}  // namespace tamboro
