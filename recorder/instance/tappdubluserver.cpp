#include "recorder/instance/tappdubluserver.h"

#include "recorder/instance/endpointentry.h"
#include "shared/guarded.h"

TAppDubluServer::TAppDubluServer(const InstancePlace& place, QObject* parent)
    : QObject(parent), m_place(place), m_endpoint(place)
{
    connect(&m_endpoint, &MessageEndpoint::received, this, &TAppDubluServer::answer);
}

TAppDubluServer::~TAppDubluServer()
{
    if (m_started)
        guarded("removing the single-instance entry",
                [this] { EndpointEntry(m_place, IDApp).removeIfHolds(NumeApp, AppHandle()); });
}

QString TAppDubluServer::Verifica()
{
    const EndpointEntry key(m_place, IDApp);
    if (!NumeApp.isEmpty() && !AppHandle().isEmpty() && key.writeIfMissing(NumeApp, AppHandle()))
        return AppHandle();
    // The value exists (or this server has no endpoint to store): what it names.
    return key.read(NumeApp).value_or(QString());
}

void TAppDubluServer::Start()
{
    if (m_started || AppHandle().isEmpty())
        return;
    EndpointEntry(m_place, IDApp).write(NumeApp, AppHandle());
    m_started = true;
}

void TAppDubluServer::answer(const GuardMessage& message)
{
    if (message.number != GuardMessage::kNumber)
        return;
    switch (message.code) {
    case GuardMessage::Probe:
        m_endpoint.post(message.firstParameter,
                        {GuardMessage::kNumber, GuardMessage::ProbeAnswer, {}});
        break;
    case GuardMessage::Confirm:
        m_endpoint.post(message.firstParameter,
                        {GuardMessage::kNumber, GuardMessage::ConfirmAnswer, {}});
        break;
    case GuardMessage::BringToFront:
        Q_EMIT restoreRequested();
        break;
    default:
        break;
    }
}
