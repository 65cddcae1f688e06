// Device paths as phoned sees them: rooted backslash paths under root/ of the device folder,
// looked up without case. No path leaves root/.
#pragma once

#include <string>

namespace devpath {

// The host path of an existing device file or folder; false when it does not exist or would leave
// root/.
bool ToHost(const std::u16string& device_path, std::string* host_path);

}  // namespace devpath
