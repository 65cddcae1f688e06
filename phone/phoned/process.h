// The process family's interface to the rest of phoned (on its loop thread).
#pragma once

#include <cstdint>
#include <string>

namespace families {

// Starts a device program as CreateProcess would; returns the error (0 on success) and the
// process id.
uint32_t StartProgram(const std::u16string& device_path, const std::u16string& command_line,
                      uint32_t show, uint32_t parent, uint32_t* process_id);

}  // namespace families
