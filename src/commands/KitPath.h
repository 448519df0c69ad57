#pragma once
// Where a sample named by a kit line lies. Kits made on Windows name their samples with
// backslashes and without regard to case; both are mapped onto the files that exist here.

#include <string>

namespace tamboro {

// `folder` (ending in '/') + `name` with '\' read as '/'. A component that does not exist
// under its exact name is replaced by the single entry of its folder whose name matches it
// without regard to (ASCII) case; with none or several such entries the exact name stays,
// so the open fails and names what the kit asked for.
std::string ResolveKitPath(const std::string& folder, const std::string& name);

}  // namespace tamboro
