#include "recorder/instance/tappdubluclient.h"

TAppDubluClient::TAppDubluClient(const InstancePlace& place, QObject* parent)
    : QObject(parent), m_endpoint(place)
{
    connect(&m_endpoint, &MessageEndpoint::received, this, &TAppDubluClient::answer);
    connect(&m_endpoint, &MessageEndpoint::targetUnreachable, this, [this](const QString& target) {
        if (target == RemAppHandle)
            RemoteGone = true;
    });
}

void TAppDubluClient::Start(const QString& RHApp, const QString& HApp)
{
    ServerAppHandle = HApp;
    RemAppHandle = RHApp;
    RemoteGone = false;
    if (!RHApp.isEmpty())
        m_endpoint.post(RemAppHandle, {GuardMessage::kNumber, GuardMessage::Probe, AppHandle()});
    FPornit = true;
}

void TAppDubluClient::Restart()
{
    RemoteGone = false;
    if (!RemAppHandle.isEmpty())
        m_endpoint.post(RemAppHandle, {GuardMessage::kNumber, GuardMessage::Probe, AppHandle()});
}

void TAppDubluClient::answer(const GuardMessage& message)
{
    // Answers are taken only while there is an endpoint being probed: an answer nobody asked
    // for must not make this process a duplicate.
    if (message.number != GuardMessage::kNumber || RemAppHandle.isEmpty())
        return;
    switch (message.code) {
    case GuardMessage::ProbeAnswer:
        m_endpoint.post(RemAppHandle, {GuardMessage::kNumber, GuardMessage::Confirm, AppHandle()});
        break;
    case GuardMessage::ConfirmAnswer:
        // A second answer (to a repeated probe) does not ask the other recorder again.
        if (RemAppHandle != ServerAppHandle && !dublat) {
            m_endpoint.post(RemAppHandle,
                            {GuardMessage::kNumber, GuardMessage::BringToFront, AppHandle()});
            dublat = true;
            Q_EMIT OnDublura(this);
        }
        AppRaspuns = true;
        break;
    default:
        break;
    }
}
