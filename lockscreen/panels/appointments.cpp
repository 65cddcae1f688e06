// Until the appointments panel is built: no entries.
#include "lockscreen/panels/appointments.h"

int AppointmentsShown() { return 0; }
int HitTestAppointment(int) { return -1; }
void ToggleAppointmentView() {}
void DrawAppointments(BYTE) {}

void GetAP() {}
