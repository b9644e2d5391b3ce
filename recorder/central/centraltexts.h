#pragma once

#include "recorder/central/centralreplication.h"

#include <QString>

class StorageTexts;

// The texts of the central archive (ids ID1500 … ID1504), from the translation lookup.
namespace CentralTexts {

// The status bar's text of the backlog: the entries waiting, and whether the server is
// reached.
QString status(const StorageTexts& texts, const CentralBacklog& backlog);
// The event of an outbox at half its bound.
QString nearLimitEvent(const StorageTexts& texts, qint64 entries, qint64 limit);
// The event of a central archive configured but not usable (its settings or its password).
QString unusableEvent(const StorageTexts& texts, const QString& problem);
// The accessible name of the status bar's panel.
QString panelName(const StorageTexts& texts);

} // namespace CentralTexts
