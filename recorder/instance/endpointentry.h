#pragma once

#include "recorder/instance/instanceplace.h"

#include <QString>
#include <optional>

// The entry store of the guard, in the private folder of an InstancePlace: a key is a folder
// "<folderKey>/<IDApp>/" (the program folder's own folder for an empty IDApp), a value is a
// file in it that holds one endpoint name. Opening a key creates its folder. Every write is
// whole or not at all, so a reader never sees half a value. Failures throw std::runtime_error.
class EndpointEntry
{
public:
    EndpointEntry(const InstancePlace& place, const QString& idApp);

    // The endpoint stored in `valueName`, when there is one that names an endpoint.
    std::optional<QString> read(const QString& valueName) const;
    bool exists(const QString& valueName) const;
    // Stores `endpoint` in `valueName` only when that value does not exist, as one step that a
    // second writer cannot interleave: true when this call stored it.
    bool writeIfMissing(const QString& valueName, const QString& endpoint) const;
    // Stores `endpoint` in `valueName`, replacing what is there.
    void write(const QString& valueName, const QString& endpoint) const;
    // Deletes `valueName` while it still holds `endpoint`; a value that names another endpoint
    // (written by a later recorder) stays.
    void removeIfHolds(const QString& valueName, const QString& endpoint) const;

    QString keyFolder() const { return m_keyFolder; }
    QString valuePath(const QString& valueName) const;

private:
    QString m_keyFolder;
};

// Whether `name` can be an endpoint of the private folder: 1 to 64 letters, digits, '-', '_'
// or '.', not starting with '.' (never a path).
bool isEndpointName(const QString& name);
