#pragma once

#include "recorder/instance/instanceplace.h"
#include "recorder/instance/messageendpoint.h"

#include <QObject>
#include <QString>

// The guard's client, owned by the wait window: it probes the registered endpoint and, when
// another recorder answers there, asks that one to come to the front and marks this process a
// duplicate.
class TAppDubluClient : public QObject
{
    Q_OBJECT

public:
    explicit TAppDubluClient(const InstancePlace& place, QObject* parent = nullptr);

    QString NumeApp;
    QString IDApp;

    QString AppHandle() const { return m_endpoint.name(); }
    QString RemAppHandle;
    QString ServerAppHandle;
    // Another recorder answered: this process is a duplicate.
    bool dublat = false;
    // The probe exchange was completed.
    bool AppRaspuns = false;
    bool FPornit = false;
    // The last probe found nobody listening at RemAppHandle (refused or gone); a new probe
    // clears it.
    bool RemoteGone = false;

    // Probes `RHApp` (none: empty); `HApp` is the endpoint of this process's own server.
    void Start(const QString& RHApp, const QString& HApp);
    // Probes the registered endpoint again.
    void Restart();

Q_SIGNALS:
    void OnDublura(TAppDubluClient* client);

private:
    void answer(const GuardMessage& message);

    MessageEndpoint m_endpoint;
};
