#include "tools/demofolder/demoannotations.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/audittrail.h"
#include "recorder/core/auditobjects.h"
#include "recorder/core/recordercore.h"
#include "shared/clock.h"

#include <stdexcept>

namespace DemoAnnotations {

void add(RecorderCore& core, const QString& supervisor)
{
    Database& main = core.connections().main;
    const auto newest = main.select(QStringLiteral("SELECT ") +
                                    CallRecordRow::columns().join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM \"Records\" ORDER BY CNP DESC LIMIT 2"));
    if (newest.size() < 2)
        throw std::runtime_error("the demo rows for the notes are missing");
    AnnotationArchive annotations(core.paths(), main.key());
    const QDateTime now = core.clock().now();
    const CallRecordRow noted = CallRecordRow::fromValues(newest[0]);
    const QString text = QStringLiteral("Apelantul revine în 10 minute; adresa: str. Lalelelor 4");
    annotations.writeNote(AnnotationArchive::dayOf(noted), noted.cnp, {text, supervisor, now});
    core.audit().append(supervisor, AuditAction::Note,
                        AuditObjects::call(core.storageTexts(), noted) + QStringLiteral(": ") +
                            text);
    const CallRecordRow held = CallRecordRow::fromValues(newest[1]);
    annotations.setHold(AnnotationArchive::dayOf(held), held.cnp, {supervisor, now});
    core.audit().append(supervisor, AuditAction::EvidenceHold,
                        AuditObjects::call(core.storageTexts(), held));
}

} // namespace DemoAnnotations
