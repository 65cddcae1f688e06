// Pocket Outlook's appointments and tasks in the phone's database. Loop thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ipc/protocol.h"

namespace calstore {

bool Open();  // false when the database cannot hold them

std::vector<ipc::Appointment> Appointments();  // in the order they were made
std::vector<ipc::Task> Tasks();
uint32_t AddAppointment(const ipc::Appointment& appointment);  // its oid; 0 on failure
uint32_t AddTask(const ipc::Task& task);
bool RemoveAppointment(uint32_t oid);
bool RemoveTask(uint32_t oid);
bool CompleteTask(uint32_t oid);

}  // namespace calstore
