#include "recorder/instance/guardmessage.h"

#include "recorder/instance/endpointentry.h"

#include <QList>

QByteArray GuardMessage::encode() const
{
    const QByteArray parameter =
        firstParameter.isEmpty() ? QByteArray("0") : firstParameter.toUtf8();
    return QByteArray::number(number) + ' ' + QByteArray::number(code) + ' ' + parameter + '\n';
}

std::optional<GuardMessage> GuardMessage::decode(const QByteArray& line)
{
    if (line.size() > kMaxBytes)
        return std::nullopt;
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(1);
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    bool numberOk = false;
    bool codeOk = false;
    GuardMessage m;
    m.number = fields[0].toInt(&numberOk);
    m.code = fields[1].toInt(&codeOk);
    if (!numberOk || !codeOk)
        return std::nullopt;
    const QString parameter = QString::fromUtf8(fields[2]);
    if (parameter != u"0") {
        if (!isEndpointName(parameter))
            return std::nullopt;
        m.firstParameter = parameter;
    }
    return m;
}
