#pragma once

#include <memory>

class QSettings;

// The user's settings for the program: recent files, the main window's
// place. In the user's configuration folder ("Vema/Yazmira.conf" there),
// named here rather than through the application's names, which other
// parts of the program (the message boxes' titles) show.
std::unique_ptr<QSettings> UserSettings();

// Writes `settings` out, readable by the user alone: the recent files name
// protected documents.
void SyncPrivately(QSettings& settings);
