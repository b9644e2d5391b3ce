#include "recorder/core/annotationactions.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/base/captions.h"
#include "recorder/browser/annotationmarks.h"
#include "recorder/core/auditobjects.h"
#include "recorder/core/callannotations.h"
#include "recorder/core/tnota.h"
#include "shared/guarded.h"
#include "shared/translationstore.h"

#include <QAction>

AnnotationActions::AnnotationActions(CallAnnotations& annotations, const StorageTexts& texts,
                                     CurrentRow currentRow, TNota& dialog, QObject* parent)
    : QObject(parent), m_annotations(annotations), m_texts(texts),
      m_currentRow(std::move(currentRow)), m_dialog(dialog)
{
    using AnnotationMarks::Picture;
    ActionNote = new QAction(AnnotationMarks::icon(Picture::Note), QStringLiteral("Notă"), this);
    ActionHold = new QAction(AnnotationMarks::icon(Picture::Hold), QStringLiteral("Probă"), this);
    ActionLiftHold = new QAction(AnnotationMarks::icon(Picture::LiftedHold),
                                 QStringLiteral("Ridică proba"), this);
    ActionNote->setObjectName(QStringLiteral("ActionNote"));
    ActionHold->setObjectName(QStringLiteral("ActionHold"));
    ActionLiftHold->setObjectName(QStringLiteral("ActionLiftHold"));
    connect(ActionNote, &QAction::triggered, this,
            [this] { guarded("ActionNoteExecute", [this] { writeNote(); }); });
    connect(ActionHold, &QAction::triggered, this, [this] {
        guarded("ActionHoldExecute", [this] {
            if (const auto row = m_currentRow())
                m_annotations.setHold(*row);
        });
    });
    connect(ActionLiftHold, &QAction::triggered, this, [this] {
        guarded("ActionLiftHoldExecute", [this] {
            if (const auto row = m_currentRow())
                m_annotations.liftHold(*row);
        });
    });
    rightsApplied();
}

void AnnotationActions::rightsApplied()
{
    ActionNote->setEnabled(m_annotations.mayWriteNote());
    ActionHold->setEnabled(m_annotations.mayHold());
    ActionLiftHold->setEnabled(m_annotations.mayLift());
}

void AnnotationActions::applyTexts(const TranslationStore& tr)
{
    const std::pair<QAction*, const char*> actions[] = {
        {ActionNote, "ID1400"}, {ActionHold, "ID1401"}, {ActionLiftHold, "ID1402"}};
    for (const auto& [action, id] : actions) {
        const QString caption = tr.GetTranslation(QString::fromLatin1(id));
        if (!caption.isEmpty())
            setCaption(action, caption);
    }
    m_dialog.applyTexts(tr);
}

void AnnotationActions::writeNote()
{
    const auto row = m_currentRow();
    if (!row || row->cnp.isEmpty())
        return;
    const RowAnnotations now = m_annotations.of(*row);
    const auto text =
        m_dialog.ask(AuditObjects::call(m_texts, *row), now.note ? now.note->text : QString());
    if (text)
        m_annotations.writeNote(*row, *text);
}
