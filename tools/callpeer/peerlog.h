#pragma once

#include <QByteArray>

// The peer's two report channels, one line each, flushed at once so that a test reading the
// pipe sees every line as soon as it happened. Standard output carries the listener's state
// ("listening ADDRESS:PORT", "closed"), standard error everything else ("sent: LINE", clients,
// errors).
void printState(const QByteArray& line);
void printError(const QByteArray& line);
