#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Writes a file through QSaveFile: `write` fills a temporary file beside the
// target, which replaces the target only once it is complete and on the
// disk; the folder is synced after. Throws "Cannot create file %1: reason"
// when the file cannot be created, written out or put in place; the old
// file is then left as it was. A replaced file keeps its permissions; a new
// one gets the default ones, or only its owner's when `ownerOnly`.
void SaveFileAtomically(
    const QString& path, const std::function<void(QIODevice&)>& write, bool ownerOnly = false);
