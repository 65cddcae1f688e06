// SQLite over the device's files: a database that a program names by a device path
// ("\Application Data\x.db", "Windows\y") is the device's file, as on the phone. Host paths (those
// starting with "/") stay SQLite's own.
#pragma once

// Makes the device's files SQLite's default; every program's main does it before WinMain. True
// once it holds.
bool UseDeviceFilesInSqlite();
