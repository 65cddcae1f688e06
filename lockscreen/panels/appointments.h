// The appointments panel.
#pragma once

#include "platform/platform.h"

int AppointmentsShown();
// The entry under y, -1 none.
int HitTestAppointment(int y);
void ToggleAppointmentView();
void DrawAppointments(BYTE opacity);

// ---- Used by the window procedure.
void GetAP();
