#include "lockscreen/panels/appointments.h"

// Stand-in: no rows until the appointments panel is built.
int AppointmentsShown() { return 0; }

// Stand-in: no row under the pen until the appointments panel is built.
int HitTestAppointment(int) { return -1; }

// Stand-in: nothing to toggle until the appointments panel is built.
void ToggleAppointmentView() {}

// Stand-in: nothing drawn until the appointments panel is built.
void DrawAppointments(BYTE) {}

// Stand-in: no appointments read until the appointments panel is built.
void GetAP() {}
