#pragma once

#include "recorder/instance/instanceplace.h"
#include "recorder/instance/messageendpoint.h"

#include <QObject>
#include <QString>

// The guard's server, owned by the main window: it keeps the entry that names its endpoint and
// answers the probes of a recorder started after it. Entry failures throw std::runtime_error.
class TAppDubluServer : public QObject
{
    Q_OBJECT

public:
    explicit TAppDubluServer(const InstancePlace& place, QObject* parent = nullptr);
    // With FPornit set, deletes the value NumeApp while it still names this server; then the
    // endpoint is released.
    ~TAppDubluServer() override;

    QString NumeApp;
    QString IDApp;

    // Its own endpoint; empty when it could not be created.
    QString AppHandle() const { return m_endpoint.name(); }
    QString endpointError() const { return m_endpoint.listenError(); }
    bool FPornit() const { return m_started; }
    const InstancePlace& place() const { return m_place; }

    // The endpoint stored in the value NumeApp; when the value is missing (and NumeApp is not
    // empty) its own, after storing it. Empty for none.
    QString Verifica();
    // Stores its own endpoint in the value NumeApp, replacing what is there; once.
    void Start();

Q_SIGNALS:
    // A later recorder asked this one to be restored and brought to the front (code 14).
    void restoreRequested();

private:
    void answer(const GuardMessage& message);

    InstancePlace m_place;
    MessageEndpoint m_endpoint;
    bool m_started = false;
};
